// Default instances: every registered class made by its factory, saved and loaded, shows the
// default state of its class; the classes that cannot be archived fail with "not implemented".
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <typeinfo>
#include <unordered_map>
#include <variant>
#include <vector>

#include "core/serialization/registered_names.h"
#include "support/archive_bytes.h"
#include "support/dynamic_type.h"
#include "support/handle_kinds.h"
#include "support/round_trip.h"
#include "ulvane/core/entities/abc_constraint_i.h"
#include "ulvane/core/entities/abc_parameter_i.h"
#include "ulvane/core/entities/abc_setting_i.h"
#include "ulvane/core/entities/constrained_entity_i.h"
#include "ulvane/core/entities/constraint_t.h"
#include "ulvane/core/entities/parameter_h.h"
#include "ulvane/core/entities/parameter_t.h"
#include "ulvane/core/entities/setting_t.h"
#include "ulvane/core/entities/ulvane_exc.h"
#include "ulvane/core/entities/variable_t.h"
#include "ulvane/core/functor/functor_t.h"
#include "ulvane/core/serialization/handlers.h"
#include "ulvane/registry/startup_registration.h"
#include "ulvane/scattering/geometry/vertex_t.h"
#include "ulvane/scattering/shape/abc_shape_i.h"
#include "ulvane/scattering/shape/shape_t.h"
#include "ulvane/scattering/source/source_t.h"

namespace {

namespace se = ulvane::core::serialization;
namespace sc = ulvane::scattering;
using ulvane::core::constraint_t;
using ulvane::core::parameter_t;
using ulvane::core::setting_t;
using ulvane::core::variable_t;
using dispatcher = ulvane::core::entities::event_dispatcher_i;
// The bound expected of an unused limit: minus this value for a minimum and plus this value for a
// maximum.
constexpr double inf = std::numeric_limits<double>::infinity();

// What a default instance shows, before and after a save and load.
enum class expect {
    // The handle an object ends up in decides which call is tried: evaluate() for functors and
    // constraints, get_value() for parameters. The checks for the remaining kinds make no such
    // call, and there the row asks for no more than a plain round trip.
    empty_operand,     // using it reaches an empty handle
    // Takes the same branches as empty_operand in the checks. The two settings are not looked at
    // one by one; they take part through the comparison of the bytes saved before and after the
    // load.
    empty_tolerances,  // as empty_operand; its two tolerance settings are empty too and load back empty
    // Compared in the type of the handle: T{} for a functor, 0.0 for a parameter and false for a
    // constraint. Unlike empty_operand, the call has to succeed.
    zero,              // its value is 0 (0.0, 0 + 0i, false)
    // Meant for the parameter class that has scale, factor and limits. The check casts to
    // parameter_h, so this value on a row of any other parameter class ends in a failed cast.
    free_parameter,    // value 0, scale and factor 1, not fixed, four inactive limits
    // The check for settings applies these rules to every setting, whatever its row says; this
    // value adds nothing to them.
    readonly_setting,  // read-only with the value 0, 0.0, false or "", so setting a value fails
    // Adds a look at the limits to the checks every setting gets. Both limits have to hold the
    // zero of their type.
    bound_setting,     // a read-only setting whose limits are both 0
    // Adds the check of the radiation kind. The empty settings are not read directly; they take
    // part in the byte comparison after the load.
    x_rays,            // a source of radiation kind 0 whose own settings are empty and load back empty
    // Adds no check of its own. What remains is whatever the overload for the handle checks
    // without condition, then the same dynamic class after a load and equal bytes on a second
    // save.
    entity,            // nothing to use: its state survives a save and load
    // The first save and the save after one load have to differ here, and the bytes have to stay
    // the same from then on. With plain entity the final comparison would fail for these classes.
    peaks_shown,       // as entity, but its internal peak variables are shown until a load hides
                       // them: the record settles after one load
    not_implemented,   // cannot be archived
};

// One row for each registered class, keyed by the exact string it is registered under. The test
// fails in both directions: a registered class on the module's list without a row is reported by
// name, and a row whose class is not registered makes the final count fall short. A class added to
// or removed from that list therefore needs the same change here. The order of rows has no effect,
// and a name entered twice would count once, with its first row kept.
const std::unordered_map<std::string, expect> defaults{
    {"setting_handler_double", expect::readonly_setting},
    {"setting_handler_int", expect::readonly_setting},
    {"setting_handler_string", expect::readonly_setting},
    {"setting_handler_bool", expect::readonly_setting},
    {"bound_setting_handler_double", expect::bound_setting},
    {"bound_setting_handler_int", expect::bound_setting},
    {"option_setting_handler_int", expect::readonly_setting},
    {"option_setting_handler_string", expect::readonly_setting},
    {"file_path_setting_handler", expect::readonly_setting},
    {"bool_value_handler", expect::zero},
    {"bool_logical_and_operator_handler", expect::empty_operand},
    {"bool_logical_or_operator_handler", expect::empty_operand},
    {"bool_logical_not_operator_handler", expect::empty_operand},
    {"bool_equal_to_operator_handler", expect::empty_operand},
    {"bool_close_to_handler", expect::empty_tolerances},
    {"bool_not_equal_to_operator_handler", expect::empty_operand},
    {"bool_greater_operator_handler", expect::empty_operand},
    {"bool_greater_equal_operator_handler", expect::empty_operand},
    {"bool_less_operator_handler", expect::empty_operand},
    {"bool_less_equal_operator_handler", expect::empty_operand},
    {"parameter_handler", expect::free_parameter},
    {"value_handler", expect::zero},
    {"arg_parameter_handler", expect::empty_operand},
    {"imag_parameter_handler", expect::empty_operand},
    {"real_parameter_handler", expect::empty_operand},
    {"norm_parameter_handler", expect::empty_operand},
    {"abs_parameter_handler", expect::empty_operand},
    {"sin_parameter_handler", expect::empty_operand},
    {"sinc_parameter_handler", expect::empty_operand},
    {"j1_over_x_parameter_handler", expect::empty_operand},
    {"cos_parameter_handler", expect::empty_operand},
    {"tan_parameter_handler", expect::empty_operand},
    {"sinh_parameter_handler", expect::empty_operand},
    {"cosh_parameter_handler", expect::empty_operand},
    {"tanh_parameter_handler", expect::empty_operand},
    {"exp_parameter_handler", expect::empty_operand},
    {"log_parameter_handler", expect::empty_operand},
    {"log10_parameter_handler", expect::empty_operand},
    {"sqrt_parameter_handler", expect::empty_operand},
    {"erf_parameter_handler", expect::empty_operand},
    {"erfc_parameter_handler", expect::empty_operand},
    {"asin_parameter_handler", expect::empty_operand},
    {"acos_parameter_handler", expect::empty_operand},
    {"atan_parameter_handler", expect::empty_operand},
    {"atan2_parameter_handler", expect::empty_operand},
    {"asinh_parameter_handler", expect::empty_operand},
    {"acosh_parameter_h", expect::empty_operand},
    {"atanh_parameter_handler", expect::empty_operand},
    {"log2_parameter_handler", expect::empty_operand},
    {"gamma_p_parameter_handler", expect::empty_operand},
    {"gamma_q_parameter_handler", expect::empty_operand},
    {"tgamma_lower_parameter_handler", expect::empty_operand},
    {"tgamma_upper_parameter_handler", expect::empty_operand},
    {"cyl_bessel_j_parameter_handler", expect::empty_operand},
    {"plus_parameter_handler", expect::empty_operand},
    {"minus_parameter_handler", expect::empty_operand},
    {"multiply_parameter_handler", expect::empty_operand},
    {"divide_parameter_handler", expect::empty_operand},
    {"power_parameter_handler", expect::empty_operand},
    {"unary_minus_parameter_handler", expect::empty_operand},
    {"unary_plus_parameter_handler", expect::empty_operand},
    {"conditional_parameter_handler", expect::empty_operand},
    {"identity_functor_handler", expect::entity},
    {"parameter_functor_handler", expect::empty_operand},
    {"value_functor_handler", expect::zero},
    {"value_cplx_functor_handler", expect::zero},
    {"linterp_functor_handler", expect::empty_operand},
    {"conditional_functor_handler", expect::empty_operand},
    {"conditional_functor_par_handler", expect::empty_operand},
    {"conditional_functor_par2_handler", expect::empty_operand},
    {"conditional_cplx_functor_handler", expect::empty_operand},
    {"conditional_cplx_functor_par_handler", expect::empty_operand},
    {"conditional_cplx_functor_par2_handler", expect::empty_operand},
    {"conditional_cplx_functor_func_handler", expect::empty_operand},
    {"conditional_cplx_functor_func2_handler", expect::empty_operand},
    {"plus_functor_handler", expect::empty_operand},
    {"minus_functor_handler", expect::empty_operand},
    {"multiply_functor_handler", expect::empty_operand},
    {"divide_functor_handler", expect::empty_operand},
    {"power_functor_handler", expect::empty_operand},
    {"unary_minus_functor_handler", expect::empty_operand},
    {"unary_plus_functor_handler", expect::empty_operand},
    {"plus_functor_par_handler", expect::empty_operand},
    {"minus_functor_par_handler", expect::empty_operand},
    {"multiply_functor_par_handler", expect::empty_operand},
    {"divide_functor_par_handler", expect::empty_operand},
    {"power_functor_par_handler", expect::empty_operand},
    {"plus_functor_par2_handler", expect::empty_operand},
    {"minus_functor_par2_handler", expect::empty_operand},
    {"multiply_functor_par2_handler", expect::empty_operand},
    {"divide_functor_par2_handler", expect::empty_operand},
    {"plus_cplx_functor_handler", expect::empty_operand},
    {"minus_cplx_functor_handler", expect::empty_operand},
    {"multiply_cplx_functor_handler", expect::empty_operand},
    {"divide_cplx_functor_handler", expect::empty_operand},
    {"unary_plus_cplx_functor_handler", expect::empty_operand},
    {"unary_minus_cplx_functor_handler", expect::empty_operand},
    {"plus_cplx_func_handler", expect::empty_operand},
    {"minus_cplx_func_handler", expect::empty_operand},
    {"multiply_cplx_func_handler", expect::empty_operand},
    {"divide_cplx_func_handler", expect::empty_operand},
    {"plus_cplx_par_handler", expect::empty_operand},
    {"minus_cplx_par_handler", expect::empty_operand},
    {"multiply_cplx_par_handler", expect::empty_operand},
    {"divide_cplx_par_handler", expect::empty_operand},
    {"plus_func_cplx_handler", expect::empty_operand},
    {"minus_func_cplx_handler", expect::empty_operand},
    {"multiply_func_cplx_handler", expect::empty_operand},
    {"divide_func_cplx_handler", expect::empty_operand},
    {"plus_par_cplx_handler", expect::empty_operand},
    {"minus_par_cplx_handler", expect::empty_operand},
    {"multiply_par_cplx_handler", expect::empty_operand},
    {"divide_par_cplx_handler", expect::empty_operand},
    {"power_cplx_func_handler", expect::empty_operand},
    {"power_cplx_cplx_handler", expect::empty_operand},
    {"power_func_cplx_handler", expect::empty_operand},
    {"bool_functor_logical_and_handler", expect::empty_operand},
    {"bool_functor_logical_or_handler", expect::empty_operand},
    {"bool_functor_logical_not_handler", expect::empty_operand},
    {"bool_functor_equal_to_handler", expect::empty_operand},
    {"bool_functor_not_equal_to_handler", expect::empty_operand},
    {"bool_functor_greater_handler", expect::empty_operand},
    {"bool_functor_greater_equal_handler", expect::empty_operand},
    {"bool_functor_less_handler", expect::empty_operand},
    {"bool_functor_less_equal_handler", expect::empty_operand},
    {"bool_functor_equal_to_par_handler", expect::empty_operand},
    {"bool_functor_not_equal_to_par_handler", expect::empty_operand},
    {"bool_functor_greater_par_handler", expect::empty_operand},
    {"bool_functor_greater_equal_par_handler", expect::empty_operand},
    {"bool_functor_less_par_handler", expect::empty_operand},
    {"bool_functor_less_equal_par_handler", expect::empty_operand},
    {"bool_functor_equal_to_par2_handler", expect::empty_operand},
    {"bool_functor_not_equal_to_par2_handler", expect::empty_operand},
    {"bool_functor_greater_par2_handler", expect::empty_operand},
    {"bool_functor_greater_equal_par2_handler", expect::empty_operand},
    {"bool_functor_less_par2_handler", expect::empty_operand},
    {"bool_functor_less_equal_par2_handler", expect::empty_operand},
    {"bool_functor_equal_to_cplx_handler", expect::empty_operand},
    {"bool_functor_not_equal_to_cplx_handler", expect::empty_operand},
    {"bool_functor_equal_to_cplx_par_handler", expect::empty_operand},
    {"bool_functor_not_equal_to_cplx_par_handler", expect::empty_operand},
    {"bool_functor_equal_to_cplx_func_handler", expect::empty_operand},
    {"bool_functor_not_equal_to_cplx_func_handler", expect::empty_operand},
    {"bool_functor_close_to_handler", expect::empty_tolerances},
    {"abs_functor_handler", expect::empty_operand},
    {"sin_functor_handler", expect::empty_operand},
    {"cos_functor_handler", expect::empty_operand},
    {"tan_functor_handler", expect::empty_operand},
    {"sinh_functor_handler", expect::empty_operand},
    {"cosh_functor_handler", expect::empty_operand},
    {"tanh_functor_handler", expect::empty_operand},
    {"exp_functor_handler", expect::empty_operand},
    {"log_functor_handler", expect::empty_operand},
    {"log10_functor_handler", expect::empty_operand},
    {"sqrt_functor_handler", expect::empty_operand},
    {"acos_functor_handler", expect::empty_operand},
    {"acosh_functor_handler", expect::empty_operand},
    {"asin_functor_handler", expect::empty_operand},
    {"asinh_functor_handler", expect::empty_operand},
    {"atan_functor_handler", expect::empty_operand},
    {"atanh_functor_handler", expect::empty_operand},
    {"log2_functor_handler", expect::empty_operand},
    {"arg_functor_handler", expect::empty_operand},
    {"imag_functor_handler", expect::empty_operand},
    {"real_functor_handler", expect::empty_operand},
    {"norm_functor_handler", expect::empty_operand},
    {"abs_cplx_functor_handler", expect::empty_operand},
    {"arg_cplx_functor_handler", expect::empty_operand},
    {"imag_cplx_functor_handler", expect::empty_operand},
    {"real_cplx_functor_handler", expect::empty_operand},
    {"norm_cplx_functor_handler", expect::empty_operand},
    {"sin_cplx_functor_handler", expect::empty_operand},
    {"cos_cplx_functor_handler", expect::empty_operand},
    {"tan_cplx_functor_handler", expect::empty_operand},
    {"sinh_cplx_functor_handler", expect::empty_operand},
    {"cosh_cplx_functor_handler", expect::empty_operand},
    {"tanh_cplx_functor_handler", expect::empty_operand},
    {"exp_cplx_functor_handler", expect::empty_operand},
    {"sqrt_cplx_functor_handler", expect::empty_operand},
    {"log_cplx_functor_handler", expect::empty_operand},
    {"log10_cplx_functor_handler", expect::empty_operand},
    {"conj_cplx_functor_handler", expect::empty_operand},
    {"conj_func_cplx_functor_handler", expect::empty_operand},
    {"agk_p_s7_handler", expect::empty_operand},
    {"agk_p_s15_handler", expect::empty_operand},
    {"agk_p_s21_handler", expect::empty_operand},
    {"agk_p_s31_handler", expect::empty_operand},
    {"agk_p_s51_handler", expect::empty_operand},
    {"agk_p_s61_handler", expect::empty_operand},
    {"agk_f_v_limf_s7_handler", expect::empty_operand},
    {"agk_f_v_limf_s15_handler", expect::empty_operand},
    {"agk_f_v_limf_s21_handler", expect::empty_operand},
    {"agk_f_v_limf_s31_handler", expect::empty_operand},
    {"agk_f_v_limf_s51_handler", expect::empty_operand},
    {"agk_f_v_limf_s61_handler", expect::empty_operand},
    {"agk_f_v_limp_s7_handler", expect::empty_operand},
    {"agk_f_v_limp_s15_handler", expect::empty_operand},
    {"agk_f_v_limp_s21_handler", expect::empty_operand},
    {"agk_f_v_limp_s31_handler", expect::empty_operand},
    {"agk_f_v_limp_s51_handler", expect::empty_operand},
    {"agk_f_v_limp_s61_handler", expect::empty_operand},
    {"agk_cf_v_limp_s15_handler", expect::empty_operand},
    {"agk_f_p_limf_s7_handler", expect::empty_operand},
    {"agk_f_p_limf_s15_handler", expect::empty_operand},
    {"agk_f_p_limf_s21_handler", expect::empty_operand},
    {"agk_f_p_limf_s31_handler", expect::empty_operand},
    {"agk_f_p_limf_s51_handler", expect::empty_operand},
    {"agk_f_p_limf_s61_handler", expect::empty_operand},
    {"agk_f_p_limp_s7_handler", expect::empty_operand},
    {"agk_f_p_limp_s15_handler", expect::empty_operand},
    {"agk_f_p_limp_s21_handler", expect::empty_operand},
    {"agk_f_p_limp_s31_handler", expect::empty_operand},
    {"agk_f_p_limp_s51_handler", expect::empty_operand},
    {"agk_f_p_limp_s61_handler", expect::empty_operand},
    {"convol_f_f_v_f_s7_handler", expect::empty_operand},
    {"convol_f_f_v_p_s7_handler", expect::empty_operand},
    {"convol_f_f_v_p_s15_handler", expect::empty_operand},
    {"convol_f_f_v_p_s21_handler", expect::empty_operand},
    {"convol_f_f_v_p_s31_handler", expect::empty_operand},
    {"convol_f_f_v_p_s51_handler", expect::empty_operand},
    {"convol_f_f_v_p_s61_handler", expect::empty_operand},
    {"convol_f_f_p_f_s7_handler", expect::empty_operand},
    {"convol_f_f_p_f_s15_handler", expect::empty_operand},
    {"convol_f_f_p_f_s21_handler", expect::empty_operand},
    {"convol_f_f_p_f_s31_handler", expect::empty_operand},
    {"convol_f_f_p_f_s51_handler", expect::empty_operand},
    {"convol_f_f_p_f_s61_handler", expect::empty_operand},
    {"convol_f_f_v_f_s15_handler", expect::empty_operand},
    {"convol_cf_cf_v_p_s15_handler", expect::empty_operand},
    {"convol_f_f_v_f_s21_handler", expect::empty_operand},
    {"convol_f_f_v_f_s31_handler", expect::empty_operand},
    {"convol_f_f_v_f_s51_handler", expect::empty_operand},
    {"convol_f_f_v_f_s61_handler", expect::empty_operand},
    {"convol_f_p_p_p_s7_handler", expect::empty_operand},
    {"convol_f_p_p_p_s15_handler", expect::empty_operand},
    {"convol_f_p_p_p_s21_handler", expect::empty_operand},
    {"convol_f_p_p_p_s31_handler", expect::empty_operand},
    {"convol_f_p_p_p_s51_handler", expect::empty_operand},
    {"convol_f_p_p_p_s61_handler", expect::empty_operand},
    {"convol_f_f_p_p_s7_handler", expect::empty_operand},
    {"convol_f_f_p_p_s15_handler", expect::empty_operand},
    {"convol_f_f_p_p_s21_handler", expect::empty_operand},
    {"convol_f_f_p_p_s31_handler", expect::empty_operand},
    {"convol_f_f_p_p_s51_handler", expect::empty_operand},
    {"convol_f_f_p_p_s61_handler", expect::empty_operand},
    {"convol_f_p_p_f_s7_handler", expect::empty_operand},
    {"convol_f_p_p_f_s15_handler", expect::empty_operand},
    {"convol_f_p_p_f_s21_handler", expect::empty_operand},
    {"convol_f_p_p_f_s31_handler", expect::empty_operand},
    {"convol_f_p_p_f_s51_handler", expect::empty_operand},
    {"convol_f_p_p_f_s61_handler", expect::empty_operand},
    {"convol_p_s7_handler", expect::empty_operand},
    {"convol_p_s15_handler", expect::empty_operand},
    {"convol_p_s21_handler", expect::empty_operand},
    {"convol_p_s31_handler", expect::empty_operand},
    {"convol_p_s51_handler", expect::empty_operand},
    {"convol_p_s61_handler", expect::empty_operand},
    {"convol_inf_f_f_v_s7_handler", expect::empty_operand},
    {"convol_inf_f_f_v_s15_handler", expect::empty_operand},
    {"convol_inf_cf_cf_v_s15_handler", expect::empty_operand},
    {"convol_inf_f_f_v_s21_handler", expect::empty_operand},
    {"convol_inf_f_f_v_s31_handler", expect::empty_operand},
    {"convol_inf_f_f_v_s51_handler", expect::empty_operand},
    {"convol_inf_f_f_v_s61_handler", expect::empty_operand},
    {"convol_inf_f_p_p_s7_handler", expect::empty_operand},
    {"convol_inf_f_p_p_s15_handler", expect::empty_operand},
    {"convol_inf_f_p_p_s21_handler", expect::empty_operand},
    {"convol_inf_f_p_p_s31_handler", expect::empty_operand},
    {"convol_inf_f_p_p_s51_handler", expect::empty_operand},
    {"convol_inf_f_p_p_s61_handler", expect::empty_operand},
    {"convol_inf_p_s7_handler", expect::empty_operand},
    {"convol_inf_p_s15_handler", expect::empty_operand},
    {"convol_inf_p_s21_handler", expect::empty_operand},
    {"convol_inf_p_s31_handler", expect::empty_operand},
    {"convol_inf_p_s51_handler", expect::empty_operand},
    {"convol_inf_p_s61_handler", expect::empty_operand},
    {"filon_cos_f_limf_s7_handler", expect::empty_operand},
    {"filon_cos_f_limf_s15_handler", expect::empty_operand},
    {"filon_cos_f_limf_s21_handler", expect::empty_operand},
    {"filon_cos_f_limf_s31_handler", expect::empty_operand},
    {"filon_cos_f_limf_s51_handler", expect::empty_operand},
    {"filon_cos_f_limf_s61_handler", expect::empty_operand},
    {"filon_cos_f_limp_s7_handler", expect::empty_operand},
    {"filon_cos_f_limp_s15_handler", expect::empty_operand},
    {"filon_cos_f_limp_s21_handler", expect::empty_operand},
    {"filon_cos_f_limp_s31_handler", expect::empty_operand},
    {"filon_cos_f_limp_s51_handler", expect::empty_operand},
    {"filon_cos_f_limp_s61_handler", expect::empty_operand},
    {"filon_cos_f_limf_omegap_s7_handler", expect::empty_operand},
    {"filon_cos_f_limf_omegap_s15_handler", expect::empty_operand},
    {"filon_cos_f_limf_omegap_s21_handler", expect::empty_operand},
    {"filon_cos_f_limf_omegap_s31_handler", expect::empty_operand},
    {"filon_cos_f_limf_omegap_s51_handler", expect::empty_operand},
    {"filon_cos_f_limf_omegap_s61_handler", expect::empty_operand},
    {"filon_cos_f_limp_omegaf_s7_handler", expect::empty_operand},
    {"filon_cos_f_limp_omegaf_s15_handler", expect::empty_operand},
    {"filon_cos_f_limp_omegaf_s21_handler", expect::empty_operand},
    {"filon_cos_f_limp_omegaf_s31_handler", expect::empty_operand},
    {"filon_cos_f_limp_omegaf_s51_handler", expect::empty_operand},
    {"filon_cos_f_limp_omegaf_s61_handler", expect::empty_operand},
    {"filon_sin_f_limf_s7_handler", expect::empty_operand},
    {"filon_sin_f_limf_s15_handler", expect::empty_operand},
    {"filon_sin_f_limf_s21_handler", expect::empty_operand},
    {"filon_sin_f_limf_s31_handler", expect::empty_operand},
    {"filon_sin_f_limf_s51_handler", expect::empty_operand},
    {"filon_sin_f_limf_s61_handler", expect::empty_operand},
    {"filon_sin_f_limp_s7_handler", expect::empty_operand},
    {"filon_sin_f_limp_s15_handler", expect::empty_operand},
    {"filon_sin_f_limp_s21_handler", expect::empty_operand},
    {"filon_sin_f_limp_s31_handler", expect::empty_operand},
    {"filon_sin_f_limp_s51_handler", expect::empty_operand},
    {"filon_sin_f_limp_s61_handler", expect::empty_operand},
    {"filon_cos_cf_limp_s15_handler", expect::empty_operand},
    {"filon_sin_cf_limp_s15_handler", expect::empty_operand},
    {"filon_sin_f_limf_omegap_s7_handler", expect::empty_operand},
    {"filon_sin_f_limf_omegap_s15_handler", expect::empty_operand},
    {"filon_sin_f_limf_omegap_s21_handler", expect::empty_operand},
    {"filon_sin_f_limf_omegap_s31_handler", expect::empty_operand},
    {"filon_sin_f_limf_omegap_s51_handler", expect::empty_operand},
    {"filon_sin_f_limf_omegap_s61_handler", expect::empty_operand},
    {"filon_sin_f_limp_omegaf_s7_handler", expect::empty_operand},
    {"filon_sin_f_limp_omegaf_s15_handler", expect::empty_operand},
    {"filon_sin_f_limp_omegaf_s21_handler", expect::empty_operand},
    {"filon_sin_f_limp_omegaf_s31_handler", expect::empty_operand},
    {"filon_sin_f_limp_omegaf_s51_handler", expect::empty_operand},
    {"filon_sin_f_limp_omegaf_s61_handler", expect::empty_operand},
    {"filon_fourier_cos_f_s7_handler", expect::empty_operand},
    {"filon_fourier_cos_f_s15_handler", expect::empty_operand},
    {"filon_fourier_cos_f_s21_handler", expect::empty_operand},
    {"filon_fourier_cos_f_s31_handler", expect::empty_operand},
    {"filon_fourier_cos_f_s51_handler", expect::empty_operand},
    {"filon_fourier_cos_f_s61_handler", expect::empty_operand},
    {"filon_fourier_cos_f_omegaf_s7_handler", expect::empty_operand},
    {"filon_fourier_cos_f_omegaf_s15_handler", expect::empty_operand},
    {"filon_fourier_cos_f_omegaf_s21_handler", expect::empty_operand},
    {"filon_fourier_cos_f_omegaf_s31_handler", expect::empty_operand},
    {"filon_fourier_cos_f_omegaf_s51_handler", expect::empty_operand},
    {"filon_fourier_cos_f_omegaf_s61_handler", expect::empty_operand},
    {"filon_fourier_sin_f_s7_handler", expect::empty_operand},
    {"filon_fourier_sin_f_s15_handler", expect::empty_operand},
    {"filon_fourier_sin_f_s21_handler", expect::empty_operand},
    {"filon_fourier_sin_f_s31_handler", expect::empty_operand},
    {"filon_fourier_sin_f_s51_handler", expect::empty_operand},
    {"filon_fourier_sin_f_s61_handler", expect::empty_operand},
    {"filon_fourier_sin_f_omegaf_s7_handler", expect::empty_operand},
    {"filon_fourier_sin_f_omegaf_s15_handler", expect::empty_operand},
    {"filon_fourier_sin_f_omegaf_s21_handler", expect::empty_operand},
    {"filon_fourier_sin_f_omegaf_s31_handler", expect::empty_operand},
    {"filon_fourier_sin_f_omegaf_s51_handler", expect::empty_operand},
    {"filon_fourier_sin_f_omegaf_s61_handler", expect::empty_operand},
    {"filon_fourier_cos_cf_s15_handler", expect::empty_operand},
    {"filon_fourier_sin_cf_s15_handler", expect::empty_operand},
    {"numderiv_fv_handler", expect::empty_operand},
    {"numderiv2_fv_handler", expect::empty_operand},
    {"numderiv3_fv_handler", expect::empty_operand},
    {"numderiv_fv_cplx_handler", expect::empty_operand},
    {"numderiv2_fv_cplx_handler", expect::empty_operand},
    {"numderiv3_fv_cplx_handler", expect::empty_operand},
    {"numderiv_p_handler", expect::empty_operand},
    {"numderiv2_p_handler", expect::empty_operand},
    {"numderiv3_p_handler", expect::empty_operand},
    {"numderiv_fp_handler", expect::empty_operand},
    {"numderiv2_fp_handler", expect::empty_operand},
    {"numderiv3_fp_handler", expect::empty_operand},
    {"wint_f_v_limf_s7_h", expect::empty_operand},
    {"wint_f_v_limf_s15_h", expect::empty_operand},
    {"wint_f_v_limf_s21_h", expect::empty_operand},
    {"wint_f_v_limf_s31_h", expect::empty_operand},
    {"wint_f_v_limf_s51_h", expect::empty_operand},
    {"wint_f_v_limf_s61_h", expect::empty_operand},
    {"wint_f_v_limp_s7_h", expect::empty_operand},
    {"wint_f_v_limp_s15_h", expect::empty_operand},
    {"wint_f_v_limp_s21_h", expect::empty_operand},
    {"wint_f_v_limp_s31_h", expect::empty_operand},
    {"wint_f_v_limp_s51_h", expect::empty_operand},
    {"wint_f_v_limp_s61_h", expect::empty_operand},
    {"wint_f_p_limf_s7_h", expect::empty_operand},
    {"wint_f_p_limf_s15_h", expect::empty_operand},
    {"wint_f_p_limf_s21_h", expect::empty_operand},
    {"wint_f_p_limf_s31_h", expect::empty_operand},
    {"wint_f_p_limf_s51_h", expect::empty_operand},
    {"wint_f_p_limf_s61_h", expect::empty_operand},
    {"wint_f_p_limp_s7_h", expect::empty_operand},
    {"wint_f_p_limp_s15_h", expect::empty_operand},
    {"wint_f_p_limp_s21_h", expect::empty_operand},
    {"wint_f_p_limp_s31_h", expect::empty_operand},
    {"wint_f_p_limp_s51_h", expect::empty_operand},
    {"wint_f_p_limp_s61_h", expect::empty_operand},
    {"wint_cf_v_limf_s15_h", expect::empty_operand},
    {"wint_cf_v_limp_s15_h", expect::empty_operand},
    {"wint_p_s7_h", expect::empty_operand},
    {"wint_p_s15_h", expect::empty_operand},
    {"wint_p_s21_h", expect::empty_operand},
    {"wint_p_s31_h", expect::empty_operand},
    {"wint_p_s51_h", expect::empty_operand},
    {"wint_p_s61_h", expect::empty_operand},
    {"amorphous_record_handler", expect::entity},
    {"crystal_record_handler", expect::entity},
    {"xsf_handler", expect::entity},
    {"nsf_handler", expect::entity},
    {"nsf_const_handler", expect::entity},
    {"cromermann_handler", expect::entity},
    {"element_info_handler", expect::entity},
    {"data_handler", expect::entity},
    {"text_data_handler", expect::entity},
    {"datastack_handler", expect::entity},
    {"no_scaling_cost_handler", expect::entity},
    {"log_scaling_cost_handler", expect::entity},
    {"sqrt_scaling_cost_handler", expect::entity},
    {"q2_scaling_cost_handler", expect::entity},
    {"q4_scaling_cost_handler", expect::entity},
    {"logq_scaling_cost_handler", expect::entity},
    {"logq2_scaling_cost_handler", expect::entity},
    {"logq4_scaling_cost_handler", expect::entity},
    {"functor_model_handler", expect::entity},
    {"optional_data_functor_model_handler", expect::entity},
    {"modelstack_h", expect::entity},
    {"lm_optimizer_handler", expect::entity},
    {"de_model_optimizer_handler", expect::entity},
    {"sa_model_optimizer_handler", expect::entity},
    {"de_functor_optimizer_handler", expect::entity},
    {"sa_functor_optimizer_handler", expect::entity},
    {"source_handler", expect::x_rays},
    {"inelastic_source_handler", expect::x_rays},
    {"generic_material_handler", expect::entity},
    {"amorphous_material_handler", expect::entity},
    {"unitcell_handler", expect::entity},
    {"gradient_unitcell_handler", expect::entity},
    {"strained_unitcell_handler", expect::entity},
    {"gradient_strained_unitcell_handler", expect::entity},
    {"mdb_handler", expect::entity},
    {"geometry_handler", expect::not_implemented},
    {"geometry_diff_handler", expect::not_implemented},
    {"geometry_sum_handler", expect::not_implemented},
    {"geometry_intersect_handler", expect::not_implemented},
    {"geometry_inverse_handler", expect::not_implemented},
    // Classes whose defaults hold nothing to use beyond a round trip.
    {"sum_parameter_handler", expect::entity},
    {"mean_parameter_handler", expect::entity},
    {"product_parameter_handler", expect::entity},
    {"variance_parameter_handler", expect::entity},
    {"stddev_parameter_handler", expect::entity},
    {"max_parameter_handler", expect::entity},
    {"min_parameter_handler", expect::entity},
    {"reduce_functor_handler", expect::entity},
    {"sinc_functor_handler", expect::entity},
    {"j1_over_x_functor_handler", expect::entity},
    {"erf_functor_handler", expect::entity},
    {"erfc_functor_handler", expect::entity},
    {"atan2_functor_handler", expect::entity},
    {"max_functor_handler", expect::entity},
    {"min_functor_handler", expect::entity},
    {"sum_functor_handler", expect::entity},
    {"mean_functor_handler", expect::entity},
    {"product_functor_handler", expect::entity},
    {"variance_functor_handler", expect::entity},
    {"stddev_functor_handler", expect::entity},
    {"gamma_p_functor_handler", expect::entity},
    {"gamma_q_functor_handler", expect::entity},
    {"tgamma_lower_functor_handler", expect::entity},
    {"tgamma_upper_functor_handler", expect::entity},
    {"cyl_bessel_j_functor_handler", expect::entity},
    {"gamma_distrparam_handler", expect::entity},
    {"schulz_distrparam_handler", expect::entity},
    {"lognorm_distrparam_handler", expect::entity},
    {"normal_distrparam_handler", expect::entity},
    {"uniform_distrparam_handler", expect::entity},
    {"triangular_distrparam_handler", expect::entity},
    {"gamma_distrfunc_func_func_func_handler", expect::entity},
    {"gamma_distrfunc_func_func_param_handler", expect::entity},
    {"gamma_distrfunc_func_param_func_handler", expect::entity},
    {"gamma_distrfunc_param_func_func_handler", expect::entity},
    {"schulz_distrfunc_func_func_func_handler", expect::entity},
    {"schulz_distrfunc_func_func_param_handler", expect::entity},
    {"schulz_distrfunc_func_param_func_handler", expect::entity},
    {"schulz_distrfunc_param_func_func_handler", expect::entity},
    {"lognorm_distrfunc_func_func_func_handler", expect::entity},
    {"lognorm_distrfunc_func_func_param_handler", expect::entity},
    {"lognorm_distrfunc_func_param_func_handler", expect::entity},
    {"lognorm_distrfunc_param_func_func_handler", expect::entity},
    {"normal_distrfunc_func_func_func_handler", expect::entity},
    {"normal_distrfunc_func_func_param_handler", expect::entity},
    {"normal_distrfunc_func_param_func_handler", expect::entity},
    {"normal_distrfunc_param_func_func_handler", expect::entity},
    {"uniform_distrfunc_func_func_func_handler", expect::entity},
    {"uniform_distrfunc_func_func_param_handler", expect::entity},
    {"uniform_distrfunc_func_param_func_handler", expect::entity},
    {"uniform_distrfunc_param_func_func_handler", expect::entity},
    {"triangular_distrfunc_func_func_func_handler", expect::entity},
    {"triangular_distrfunc_func_func_param_handler", expect::entity},
    {"triangular_distrfunc_func_param_func_handler", expect::entity},
    {"triangular_distrfunc_param_func_func_handler", expect::entity},
    {"gamma_distrfunc_func_param_param_handler", expect::entity},
    {"gamma_distrfunc_param_func_param_handler", expect::entity},
    {"gamma_distrfunc_param_param_func_handler", expect::entity},
    {"schulz_distrfunc_func_param_param_handler", expect::entity},
    {"schulz_distrfunc_param_func_param_handler", expect::entity},
    {"schulz_distrfunc_param_param_func_handler", expect::entity},
    {"lognorm_distrfunc_func_param_param_handler", expect::entity},
    {"lognorm_distrfunc_param_func_param_handler", expect::entity},
    {"lognorm_distrfunc_param_param_func_handler", expect::entity},
    {"normal_distrfunc_func_param_param_handler", expect::entity},
    {"normal_distrfunc_param_func_param_handler", expect::entity},
    {"normal_distrfunc_param_param_func_handler", expect::entity},
    {"uniform_distrfunc_func_param_param_handler", expect::entity},
    {"uniform_distrfunc_param_func_param_handler", expect::entity},
    {"uniform_distrfunc_param_param_func_handler", expect::entity},
    {"triangular_distrfunc_func_param_param_handler", expect::entity},
    {"triangular_distrfunc_param_func_param_handler", expect::entity},
    {"triangular_distrfunc_param_param_func_handler", expect::entity},
    {"gradient_generic_material_handler", expect::entity},
    {"crystal_material_handler", expect::entity},
    {"gradient_crystal_material_handler", expect::entity},
    {"gradient_amorphous_material_handler", expect::entity},
    {"mdb_amorphous_material_handler", expect::entity},
    {"gradient_mdb_amorphous_material_handler", expect::entity},
    {"mdb_amorphous_by_mid_density_material_handler", expect::entity},
    {"gradient_mdb_amorphous_by_mid_density_material_handler", expect::entity},
    {"mdb_amorphous_by_mid_sld_material_handler", expect::entity},
    {"gradient_mdb_amorphous_by_mid_sld_material_handler", expect::entity},
    {"mdb_amorphous_by_formula_density_material_handler", expect::entity},
    {"gradient_mdb_amorphous_by_formula_density_material_handler", expect::entity},
    {"mdb_amorphous_by_formula_sld_material_handler", expect::entity},
    {"gradient_mdb_amorphous_by_formula_sld_material_handler", expect::entity},
    {"mdb_crystal_material_handler", expect::entity},
    {"gradient_mdb_crystal_material_handler", expect::entity},
    {"box_ff_handler", expect::entity},
    {"sphere_ff_handler", expect::entity},
    {"cylinder_ff_handler", expect::entity},
    {"shape3d_ff_handler", expect::entity},
    {"box_shape_handler", expect::entity},
    {"sphere_shape_handler", expect::entity},
    {"cylinder_shape_handler", expect::entity},
    {"pyramid_shape_handler", expect::entity},
    {"shape3d_shape_handler", expect::entity},
    {"shape_sum_handler", expect::not_implemented},
    {"shape_diff_handler", expect::not_implemented},
    {"potential_handler", expect::entity},
    {"profile_sld0_handler", expect::entity},
    {"multilayer_h", expect::entity},
    {"layerstack_h", expect::entity},
    {"layer_h", expect::entity},
    {"roughness_h", expect::entity},
    {"hard_sphere_handler", expect::entity},
    {"steaky_hard_sphere_handler", expect::entity},
    {"polycrystal_handler", expect::entity},
    {"polycr_bkgr_handler", expect::entity},
    {"continuous_lattice_1d_handler", expect::entity},
    {"continuous_lattice_2d_handler", expect::entity},
    {"descrete_lattice1d_handler", expect::peaks_shown},
    {"descrete_lattice2d_handler", expect::peaks_shown},
    {"reftrans_refl_handler", expect::empty_operand},
    {"reftrans_trans_handler", expect::empty_operand},
    {"reftrans_scatvec_handler", expect::empty_operand},
    {"reftrans_wf_handler", expect::empty_operand},
    {"specrefl_dynamic_handler", expect::empty_operand},
    {"specrefl_kinematic_handler", expect::empty_operand},
    {"specrefl_parratt_handler", expect::empty_operand},
    {"specrefl_matrix_lr_handler", expect::empty_operand},
    {"pnr_specrefl_handler", expect::empty_operand},
    {"pnr_maranville_handler", expect::empty_operand},
    {"polnreftrans_refl_handler", expect::empty_operand},
    {"polnreftrans_trans_handler", expect::empty_operand},
    {"polnreftrans_propmat_handler", expect::empty_operand},
    {"polnreftrans_wfnorm_handler", expect::empty_operand},
    {"polnreftrans_wavevec_handler", expect::empty_operand},
};

// The error of a call that reaches an empty handle.
template <class Call>
void expect_empty_implementation(Call&& call) {
    // Only ulvane_exc is caught. An exception of another type leaves this function and, from the
    // test below, is reported there together with the name of the class.
    try {
        call();
        // Reached only when the call returned normally, which means that the object had something
        // to work on after all.
        ADD_FAILURE() << "no error";
    } catch (const ulvane::ulvane_exc& error) {
        // Only the end of the message is compared, so text in front of it, which may differ from
        // handle to handle, does not matter. The full message is printed on a mismatch.
        EXPECT_TRUE(std::string(error.what()).ends_with("attempt to call method of class with empty implementation"))
            << error.what();
    }
}

// Not every object has a name and notes. The pointer cast yields null for a class without that
// interface, and such an object passes with nothing checked, so this can be called for any handle.
void expect_empty_name_and_notes(dispatcher* object) {
    if (auto* entity = dynamic_cast<ulvane::core::entities::constrained_entity_i*>(object)) {
        // The value is a variant, and std::get throws if it holds anything but a string. The check
        // thus covers the type of the setting as well as its being empty.
        EXPECT_EQ(std::get<std::string>(entity->name_setting().getp()->get_value()), "");
        EXPECT_EQ(std::get<std::string>(entity->notes_setting().getp()->get_value()), "");
    }
}

// One template serves the functor handles of every result type; T is deduced from the handle and
// also supplies the expected zero. For a functor_t this overload is more specialised than the
// catch-all for any handle further down, so it is the one chosen.
template <class T>
void check(ulvane::core::functor_t<T>& f, expect e) {
    EXPECT_EQ(f.getp()->get_device(), "cpu");
    expect_empty_name_and_notes(f.getp());
    // Both kinds of row expect the same error: evaluation reaches an empty operand whether or not
    // the class has tolerance settings too.
    if (e == expect::empty_operand || e == expect::empty_tolerances)
        expect_empty_implementation([&] { f.getp()->evaluate(); });
    if (e == expect::zero) {
        // T{} is the zero of the result type: 0.0 for a real functor, 0 + 0i for a complex one and
        // false for a boolean one.
        EXPECT_EQ(f.getp()->evaluate(), T{});
    }
}

// Visibility is asked of every parameter. The value is read only where the row says what it should
// be, because reading it throws on a node with empty operands. A row marked entity therefore gets
// no further than the first line.
void check(parameter_t& p, expect e) {
    EXPECT_TRUE(p.getp()->is_visible());
    // A parameter has no evaluate(); reading its value is what reaches the empty operand.
    if (e == expect::empty_operand) expect_empty_implementation([&] { p.getp()->get_value(); });
    if (e == expect::zero) {
        EXPECT_EQ(p.getp()->get_value(), 0.0);
    }
    // The remaining checks need members that only the free parameter's class is expected to have,
    // so every other row stops here.
    if (e != expect::free_parameter) return;
    // A cast to a reference throws std::bad_cast on a mismatch, where a pointer cast would give
    // null. A wrong row thus ends the check of this class before any of the members below are
    // touched.
    const auto& free = dynamic_cast<const ulvane::core::entities::parameter_h<parameter_t>&>(*p.getp());
    EXPECT_EQ(free.get_value(), 0.0);
    // Scale and factor start at 1 and not at 0, so they are neutral if multiplied into a value.
    EXPECT_EQ(free.get_scale(), 1.0);
    EXPECT_EQ(free.get_factor(), 1.0);
    EXPECT_FALSE(free.is_fixed());
    // The casts give both limits one pointer type, which the braced list needs for its elements. A
    // limit has to be infinite and switched off at once: an inactive limit that keeps a finite
    // number fails, and so does an active one at minus infinity.
    for (const auto* limit : {static_cast<const ulvane::core::entities::abc_boundary_t<double>*>(&free.user_min()),
                              static_cast<const ulvane::core::entities::abc_boundary_t<double>*>(&free.physical_min())})
        EXPECT_TRUE(limit->limit == -inf && !limit->active);
    // The same for the upper limits, with the sign turned. Infinities of equal sign compare equal,
    // so the exact comparison is sound.
    for (const auto* limit : {static_cast<const ulvane::core::entities::abc_boundary_t<double>*>(&free.user_max()),
                              static_cast<const ulvane::core::entities::abc_boundary_t<double>*>(&free.physical_max())})
        EXPECT_TRUE(limit->limit == inf && !limit->active);
}

// Constraints give a truth value, so an empty operand shows up in evaluate(), and the zero of the
// row is false. Rows with other values check nothing here and rely on the round trip.
void check(constraint_t& c, expect e) {
    if (e == expect::empty_operand || e == expect::empty_tolerances)
        expect_empty_implementation([&] { c.getp()->evaluate(); });
    if (e == expect::zero) {
        EXPECT_FALSE(c.getp()->evaluate());
    }
}

bool holds_zero(const ulvane::core::setting_value_t& value) {
    // The visitor compares the held alternative with a value-initialised object of its own type: 0
    // for an int, 0.0 for a double, false for a bool and "" for a string. The decay removes the
    // const and the reference from the type of v, which leaves a plain type to construct. A
    // setting holding 0 and one holding "" thus both pass without the caller knowing which
    // alternative is active.
    return std::visit([](const auto& v) { return v == std::decay_t<decltype(v)>{}; }, value);
}

// Apart from the limits at the end, these checks do not depend on the row: every default setting
// is read-only, holds a zero and refuses a new value.
void check(setting_t& s, expect e) {
    EXPECT_TRUE(s.getp()->is_read_only());
    EXPECT_TRUE(holds_zero(s.getp()->get_value()));
    try {
        // The setting is offered the value it already holds. A refusal then cannot come from a
        // wrong type or from a value the setting has never accepted; what is left is the read-only
        // state, and the message below confirms it.
        s.getp()->set_value(s.getp()->get_value(), true);
        // Records a failure without throwing, so control does not pass into the handler below and
        // the checks that follow still run.
        ADD_FAILURE() << "a default setting took a value";
    } catch (const ulvane::ulvane_exc& error) {
        // The whole message is compared here, not just its end, so a refusal for another reason,
        // such as a limit, would not pass.
        EXPECT_EQ(std::string(error.what()), "Attempt to set value of a readonly setting.");
    }
    if (e == expect::bound_setting) {
        // The limits come as a pair of setting values, each tested like the value itself. With
        // both at 0, the held 0 is the only number inside the range.
        const auto [low, high] = s.getp()->get_limits();
        EXPECT_TRUE(holds_zero(low) && holds_zero(high));
    }
}

// Name and notes are checked for every source; the radiation kind only for rows marked x_rays.
void check(sc::source_t& s, expect e) {
    expect_empty_name_and_notes(s.getp());
    if (e == expect::x_rays) {
        EXPECT_EQ(s.getp()->get_radiation_type(), 0);
    }
}

// Every shape starts at the origin, a position of three constants 0.
void check(sc::shape_t& s, expect) {
    // The row is not used for shapes, which is why the second parameter has no name. Shapes that
    // cannot be archived pass through here as well, before their save is tried.
    expect_empty_name_and_notes(s.getp());
    // Serves only as a sample of the node class that make_from_value creates. Its value of 1 plays
    // no part in the comparison below.
    const parameter_t constant = parameter_t::make_from_value(1.0);
    const sc::vertex_t& position = s.getp()->get_position();
    for (const parameter_t* coordinate : {&position.x, &position.y, &position.z}) {
        // A coordinate without a node must not be dereferenced by the next lines. The assertion
        // returns from this function only; the caller goes on to save and load the shape, with the
        // failure already recorded.
        ASSERT_FALSE(coordinate->empty());
        EXPECT_EQ(coordinate->getp()->get_value(), 0.0);
        // The value alone would not tell a constant from a free parameter that happens to be 0.
        // Comparing the dynamic type with that of the sample settles it.
        EXPECT_EQ(ulvane::test::dynamic_type(coordinate->getp()), ulvane::test::dynamic_type(constant.getp()));
    }
}

// The fallback for handles without an overload of their own. Overload resolution prefers the
// functions above where they fit: the plain ones win over a template of equal fit, and the functor
// template is more specialised. A kind of object whose default state should be looked at more
// closely needs its own overload, otherwise only its name and notes are checked and its row is
// ignored.
template <class H>
void check(H& h, expect) {
    expect_empty_name_and_notes(h.getp());
}

// Checks a factory's object in the handle of its kind, saves it, loads it back and checks the
// loaded object too.
template <class H>
void round_trip(H& made, const std::string& name, expect e) {
    // Every failure recorded until this function returns carries the class name, including those
    // from the check functions, which do not know it.
    SCOPED_TRACE(name);
    // Checked before anything is saved, so a wrong default made by the factory is told apart from
    // one that the archive introduces.
    check(made, e);
    if (e == expect::not_implemented) {
        try {
            // The result is dropped because only the exception matters. Returning normally, with
            // whatever bytes, is the failure.
            archive_bytes::saved(made);
            ADD_FAILURE() << "saved";
        } catch (const ulvane::ulvane_exc& error) {
            // As with empty handles, the end of the message is compared and text before it is
            // allowed. An exception of another type is not caught here and goes on to the caller.
            EXPECT_TRUE(std::string(error.what()).ends_with("not implemented")) << error.what();
        }
        // There are no bytes to load, so the rest of the function has nothing to work on.
        return;
    }
    // Not const, because for peaks_shown the reference bytes are replaced by those of the settled
    // record further down.
    std::string bytes = archive_bytes::saved(made);
    H back = archive_bytes::loaded<H>(bytes);
    // Applied to the dereferenced pointers, typeid gives the class of the object itself and not
    // that of the interface the handle refers to. A record loaded as a different class of the same
    // kind is caught here even if its state looks alike.
    EXPECT_EQ(typeid(*back.getp()), typeid(*made.getp()));
    // The same row holds for the loaded object: empty operands have to come back empty and zeros
    // as zeros. Byte equality alone would miss state that is lost on loading in a way that saves
    // the same.
    check(back, e);
    // For these classes the load changes the state: the peak variables are shown in the made
    // object and hidden in the loaded one. The round trip is therefore moved on by one step before
    // the final comparison.
    if (e == expect::peaks_shown) {
        const std::string settled = archive_bytes::saved(back);
        // The difference is required and not just tolerated. Should a load ever keep the variables
        // shown, the two records would be equal, and the row would have to become a plain entity.
        EXPECT_NE(settled, bytes) << "the load left the peak variables shown";
        bytes = settled;
        // Loads the settled record, so that the comparison below is again between a record and
        // what its own loaded object saves. Without this second load it would compare the settled
        // object with itself.
        back = archive_bytes::loaded<H>(bytes);
    }
    // Saving what was loaded has to give back the bytes it was loaded from. This covers all state
    // that the record contains, including parts no check function looks at. Both sides are turned
    // into hex text, which keeps unprintable bytes readable in a failure message.
    EXPECT_EQ(archive_bytes::hex(archive_bytes::saved(back)), archive_bytes::hex(bytes));
}

// The registered classes of the module's own list, the variable aside.
std::vector<std::string> built_classes() {
    // Names are added family by family in the order of the list, so the test visits the classes in
    // the same order on every run.
    std::vector<std::string> names;
    // A name counts only if it is also in the registry, so the lookup by name in the test cannot
    // miss. Names on the list that are not registered are passed over silently here; if they have
    // a row, the count at the end of the test reveals them. The variable is left out because its
    // object is handled as a variable_t and not through a handle, and it has a test of its own
    // below.
    for (const auto& family : registered_names::families)
        for (std::string_view name : family.names)
            if (name != "variable" && se::handlers().nameToHash.contains(std::string(name))) names.emplace_back(name);
    return names;
}

// Both tests read the registry through se::handlers(), so the classes have to be registered before
// either of them starts.
class default_instances_test : public ::testing::Test {
protected:
    // Runs once before the first test of the suite, not before each one. The tests only read the
    // registry, so they can share one registration and run in any order.
    static void SetUpTestSuite() { ulvane::registry::register_startup_classes(); }
};

// Each class passes through the registry lookup, its factory, the handle that fits its interface
// and then round_trip. A failure in one class is recorded and the loop goes on, so a single run
// reports every class that deviates.
TEST_F(default_instances_test, every_registered_class_has_its_default_state_before_and_after_a_round_trip) {
    const Handlers& registry = se::handlers();
    // Counts the classes that were found in the table, whether or not their checks passed, so that
    // it can be compared with the number of rows at the end.
    std::size_t checked = 0;
    for (const std::string& name : built_classes()) {
        const auto row = defaults.find(name);
        if (row == defaults.end()) {
            // The class is reported and skipped before its factory is called, since without a row
            // there is nothing to compare with. It is not counted either, so the final number
            // stands for matched rows only.
            ADD_FAILURE() << '"' << name << "\" has no default-state row";
            continue;
        }
        // The name leads to a hash and the hash to the factory, whose result is taken as an event
        // dispatcher. The static cast does no check at run time: each class on the list has to be
        // one whose factory result really can be used as a dispatcher. A hash without a factory
        // makes at() throw outside the try block below and ends the loop.
        auto* created = static_cast<dispatcher*>(registry.hashToFactory.at(registry.nameToHash.at(name))());
        // Keeps a throwing class from ending the loop. An error that the checks do not expect,
        // such as a failed cast or a record that cannot be loaded, is reported with the name, and
        // the next class follows.
        try {
            // The callback is a template because the handle type is known only once the interface
            // of the object has been found. With it, H selects both the check overload and the
            // type to load. A false result means that no handle accepted the object, so round_trip
            // was not run.
            if (!handle_kinds::in_its_handle(created, [&]<class H>(H& made) { round_trip(made, name, row->second); }))
                ADD_FAILURE() << '"' << name << "\" implements no handle's interface";
        } catch (const std::exception& error) {
            // The name is written out here because the trace set in round_trip is gone once the
            // exception has left that function.
            ADD_FAILURE() << '"' << name << "\": " << error.what();
        }
        // Also reached after a caught exception: the count is about rows that have a class, not
        // about success.
        ++checked;
    }
    // Each counted class used up one row, so a smaller count means rows left over. For example, a
    // row for a class that is no longer registered leaves the count one below the size of the
    // table.
    EXPECT_EQ(checked, defaults.size()) << "rows of classes that are not registered";
}

// Two variables from the same factory must not share state. A factory that gave out copies of one
// prototype with a common value cell would pass the checks of a single object, so two are compared
// here.
TEST_F(default_instances_test, each_variable_from_the_factory_has_a_value_cell_of_its_own) {
    const Handlers& registry = se::handlers();
    // Held by reference, so both objects below come from the very same factory entry.
    const auto& factory = registry.hashToFactory.at(registry.nameToHash.at("variable"));
    // Here the factory result is taken as a variable_t, again without a check at run time. The
    // test owns both objects through the pointers, which delete them at its end, so each call has
    // to return a new object.
    std::unique_ptr<variable_t> a(static_cast<variable_t*>(factory())), b(static_cast<variable_t*>(factory()));
    EXPECT_EQ(a->name(), "");
    EXPECT_TRUE(a->visible());
    // Only a is changed. If both used one cell, b would read 3 in the next line instead of its
    // initial 0.
    a->set_value(3.0);
    EXPECT_EQ(b->value(), 0.0);
    // Equal names do not make two variables the same: both are called "" here, and yet they have
    // to count as different.
    EXPECT_FALSE(a->same_as(*b));
}

}  // namespace
