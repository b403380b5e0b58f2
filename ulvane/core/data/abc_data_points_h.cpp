/*
 * Each edit first calls follow_inputs so that it works on up-to-date points, then hands the array
 * to m_points, whose returned flag decides in announce whether a change is dispatched: it is when
 * a point stays kept.
 */
#include "ulvane/core/data/abc_data_points_h.h"

namespace ulvane::core::data {

void abc_data_points_h::announce(bool changed) {
    if (changed) dispatch_state_changed();
}

void abc_data_points_h::set_values(const array_t<double>& values) {
    follow_inputs();
    announce(m_points.set_values(values));
}

void abc_data_points_h::set_errors(const array_t<double>& errors) {
    follow_inputs();
    announce(m_points.set_errors(errors));
}

void abc_data_points_h::apply_mask() {
    follow_inputs();
    announce(m_points.apply_mask());
}

void abc_data_points_h::set_mask(const array_t<bool>& mask) {
    follow_inputs();
    announce(m_points.set_mask(mask));
}

void abc_data_points_h::reset_mask() {
    follow_inputs();
    announce(m_points.reset_mask());
}

}  // namespace ulvane::core::data
