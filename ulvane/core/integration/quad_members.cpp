#include "ulvane/core/integration/quad_members.h"

#include "ulvane/core/serialization/archive.h"
#include "ulvane/core/serialization/value_records.h"

namespace ulvane::core::integration::members {

variable_t fresh_hidden(const variable_t& source) {
    variable_t fresh(source.name());
    fresh.set_visible(false);
    return fresh;
}

parameter_t fresh_hidden(const parameter_t& source) {
    if (source.empty()) return {};
    parameter_t fresh = parameter_t::make_from_name(source.getp()->get_name());
    fresh.getp()->set_visible(false);
    return fresh;
}

void set_abscissa(parameter_t& p, double x) { p.getp()->set_raw_value(x, true); }

template <class T>
void save(serialization::output_archive_t& ar, const functor_t<T>& f) {
    serialization::save_functor_t(ar, f);
}
void save(serialization::output_archive_t& ar, const parameter_t& p) { serialization::save_parameter_t(ar, p); }
void save(serialization::output_archive_t& ar, const variable_t& v) { serialization::save_variable_t(ar, v); }
void save(serialization::output_archive_t& ar, const setting_t& s) { serialization::save_setting_t(ar, s); }

template <class T>
void load(serialization::input_archive_t& ar, functor_t<T>& f) {
    serialization::load_functor_t(ar, f);
}
void load(serialization::input_archive_t& ar, parameter_t& p) { serialization::load_parameter_t(ar, p); }
void load(serialization::input_archive_t& ar, variable_t& v) { serialization::load_variable_t(ar, v); }
void load(serialization::input_archive_t& ar, setting_t& s) { serialization::load_setting_t(ar, s); }

template void save(serialization::output_archive_t&, const functor_t<double>&);
template void save(serialization::output_archive_t&, const functor_t<std::complex<double>>&);
template void load(serialization::input_archive_t&, functor_t<double>&);
template void load(serialization::input_archive_t&, functor_t<std::complex<double>>&);

}  // namespace ulvane::core::integration::members
