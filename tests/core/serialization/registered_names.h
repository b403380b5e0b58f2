/*
 * Keeps lists of class names as compile-time string tables and gathers them into one array, so
 * that a caller can walk all of them with two nested loops. Each table is a plain array whose
 * length the compiler counts; families then pairs a view of it with a number and a title. Nothing
 * here registers a class or computes a name: the tables are pure data and have to be kept in step
 * with the registration code by hand. Position carries meaning as well as spelling, so a new name
 * goes where its class is registered, not where it would sort.
 */
#pragma once

// The registered names of every class of the module, in twelve families in start-up order and,
// within a family, in registration order. Names are part of the archive format: spelled exactly.
#include <array>
#include <span>
#include <string_view>

namespace registered_names {

// One row of the families table. It owns nothing: the title points to a string literal and the
// span to one of the arrays below, so copying a row copies a few pointers and sizes and leaves the
// names where they are.
struct family_t {
    // Counts from 1, while the array that holds the rows counts from 0, so family 7 is found at
    // families[6]. The number is written by hand in each row and must be changed along with the
    // row's position.
    int number;
    const char* title;
    // A view, valid as long as the array behind it. The arrays below have static storage duration,
    // so these views stay valid for the whole run; a row built over a local array would dangle
    // once that array went out of scope. The span takes its length from the array type, so adding
    // a name to a table needs no count changed elsewhere.
    std::span<const std::string_view> names;
};

// Four plain settings come first, then the bounded and option variants, then the file path: nine
// names. The type suffix is part of the name, so setting_handler_int and bound_setting_handler_int
// are separate entries. setting_record_test.cpp repeats this list in the same order when it
// creates a default instance of each class, so a name added here belongs there too.
inline constexpr std::string_view family_1[] = {
    "setting_handler_double", "setting_handler_int", "setting_handler_string", "setting_handler_bool",
    "bound_setting_handler_double", "bound_setting_handler_int", "option_setting_handler_int",
    "option_setting_handler_string", "file_path_setting_handler",
};

// Eleven names: the value, three logical operators and seven comparisons. bool_close_to_handler
// stands between the equal and not-equal entries and lacks the word operator that its neighbours
// carry; both its place and its spelling are to be kept.
inline constexpr std::string_view family_2[] = {
    "bool_value_handler", "bool_logical_and_operator_handler", "bool_logical_or_operator_handler",
    "bool_logical_not_operator_handler", "bool_equal_to_operator_handler", "bool_close_to_handler",
    "bool_not_equal_to_operator_handler", "bool_greater_operator_handler", "bool_greater_equal_operator_handler",
    "bool_less_operator_handler", "bool_less_equal_operator_handler",
};

// The suffix is not uniform. acosh_parameter_h ends in _h while the other names of this table end
// in _handler, so a name cannot be built by pasting _parameter_handler onto a function's name.
// Tidying the odd one would produce a different name, and archives hold the name as text.
inline constexpr std::string_view family_3[] = {
    "parameter_handler", "value_handler", "arg_parameter_handler", "imag_parameter_handler", "real_parameter_handler",
    "norm_parameter_handler", "abs_parameter_handler", "sin_parameter_handler", "sinc_parameter_handler",
    "j1_over_x_parameter_handler", "cos_parameter_handler", "tan_parameter_handler", "sinh_parameter_handler",
    "cosh_parameter_handler", "tanh_parameter_handler", "exp_parameter_handler", "log_parameter_handler",
    "log10_parameter_handler", "sqrt_parameter_handler", "erf_parameter_handler", "erfc_parameter_handler",
    "asin_parameter_handler", "acos_parameter_handler", "atan_parameter_handler", "atan2_parameter_handler",
    "asinh_parameter_handler", "acosh_parameter_h", "atanh_parameter_handler", "log2_parameter_handler",
    "sum_parameter_handler", "mean_parameter_handler", "product_parameter_handler", "variance_parameter_handler",
    "stddev_parameter_handler", "max_parameter_handler", "min_parameter_handler", "gamma_p_parameter_handler",
    "gamma_q_parameter_handler", "tgamma_lower_parameter_handler", "tgamma_upper_parameter_handler",
    "cyl_bessel_j_parameter_handler", "plus_parameter_handler", "minus_parameter_handler",
    "multiply_parameter_handler", "divide_parameter_handler", "power_parameter_handler",
    "unary_minus_parameter_handler", "unary_plus_parameter_handler", "conditional_parameter_handler",
};

// A family of one, kept as an array so that it converts to a span like the others and loops need
// no special case; its span has length 1. The name has no _handler suffix.
inline constexpr std::string_view family_4[] = {
    "variable",
};

// Operand kinds are spelled into the name, and their order counts: plus_cplx_func_handler and
// plus_func_cplx_handler are two entries. The combinations are not a full grid. Plus, minus,
// multiply and divide have par and par2 forms, but power has a par form and no par2. Comparisons
// with cplx in the name exist for equal and not equal alone, as complex numbers have no natural
// ordering. Check the list before assuming that a combination exists.
inline constexpr std::string_view family_5[] = {
    "identity_functor_handler", "parameter_functor_handler", "value_functor_handler", "value_cplx_functor_handler",
    "reduce_functor_handler", "linterp_functor_handler", "conditional_functor_handler",
    "conditional_functor_par_handler", "conditional_functor_par2_handler", "conditional_cplx_functor_handler",
    "conditional_cplx_functor_par_handler", "conditional_cplx_functor_par2_handler",
    "conditional_cplx_functor_func_handler", "conditional_cplx_functor_func2_handler", "plus_functor_handler",
    "minus_functor_handler", "multiply_functor_handler", "divide_functor_handler", "power_functor_handler",
    "unary_minus_functor_handler", "unary_plus_functor_handler", "plus_functor_par_handler",
    "minus_functor_par_handler", "multiply_functor_par_handler", "divide_functor_par_handler",
    "power_functor_par_handler", "plus_functor_par2_handler", "minus_functor_par2_handler",
    "multiply_functor_par2_handler", "divide_functor_par2_handler", "plus_cplx_functor_handler",
    "minus_cplx_functor_handler", "multiply_cplx_functor_handler", "divide_cplx_functor_handler",
    "unary_plus_cplx_functor_handler", "unary_minus_cplx_functor_handler", "plus_cplx_func_handler",
    "minus_cplx_func_handler", "multiply_cplx_func_handler", "divide_cplx_func_handler", "plus_cplx_par_handler",
    "minus_cplx_par_handler", "multiply_cplx_par_handler", "divide_cplx_par_handler", "plus_func_cplx_handler",
    "minus_func_cplx_handler", "multiply_func_cplx_handler", "divide_func_cplx_handler", "plus_par_cplx_handler",
    "minus_par_cplx_handler", "multiply_par_cplx_handler", "divide_par_cplx_handler", "power_cplx_func_handler",
    "power_cplx_cplx_handler", "power_func_cplx_handler", "bool_functor_logical_and_handler",
    "bool_functor_logical_or_handler", "bool_functor_logical_not_handler", "bool_functor_equal_to_handler",
    "bool_functor_not_equal_to_handler", "bool_functor_greater_handler", "bool_functor_greater_equal_handler",
    "bool_functor_less_handler", "bool_functor_less_equal_handler", "bool_functor_equal_to_par_handler",
    "bool_functor_not_equal_to_par_handler", "bool_functor_greater_par_handler",
    "bool_functor_greater_equal_par_handler", "bool_functor_less_par_handler", "bool_functor_less_equal_par_handler",
    "bool_functor_equal_to_par2_handler", "bool_functor_not_equal_to_par2_handler",
    "bool_functor_greater_par2_handler", "bool_functor_greater_equal_par2_handler", "bool_functor_less_par2_handler",
    "bool_functor_less_equal_par2_handler", "bool_functor_equal_to_cplx_handler",
    "bool_functor_not_equal_to_cplx_handler", "bool_functor_equal_to_cplx_par_handler",
    "bool_functor_not_equal_to_cplx_par_handler", "bool_functor_equal_to_cplx_func_handler",
    "bool_functor_not_equal_to_cplx_func_handler", "bool_functor_close_to_handler", "abs_functor_handler",
    "sin_functor_handler", "sinc_functor_handler", "j1_over_x_functor_handler", "cos_functor_handler",
    "tan_functor_handler", "sinh_functor_handler", "cosh_functor_handler", "tanh_functor_handler",
    "exp_functor_handler", "log_functor_handler", "log10_functor_handler", "sqrt_functor_handler",
    "erf_functor_handler", "erfc_functor_handler", "acos_functor_handler", "acosh_functor_handler",
    "asin_functor_handler", "asinh_functor_handler", "atan_functor_handler", "atanh_functor_handler",
    "log2_functor_handler", "atan2_functor_handler", "max_functor_handler", "min_functor_handler",
    "sum_functor_handler", "mean_functor_handler", "product_functor_handler", "variance_functor_handler",
    "stddev_functor_handler", "gamma_p_functor_handler", "gamma_q_functor_handler", "tgamma_lower_functor_handler",
    "tgamma_upper_functor_handler", "cyl_bessel_j_functor_handler", "arg_functor_handler", "imag_functor_handler",
    "real_functor_handler", "norm_functor_handler", "abs_cplx_functor_handler", "arg_cplx_functor_handler",
    "imag_cplx_functor_handler", "real_cplx_functor_handler", "norm_cplx_functor_handler", "sin_cplx_functor_handler",
    "cos_cplx_functor_handler", "tan_cplx_functor_handler", "sinh_cplx_functor_handler", "cosh_cplx_functor_handler",
    "tanh_cplx_functor_handler", "exp_cplx_functor_handler", "sqrt_cplx_functor_handler", "log_cplx_functor_handler",
    "log10_cplx_functor_handler", "conj_cplx_functor_handler", "conj_func_cplx_functor_handler",
};

// The first six names are the distrparam forms, one for each distribution. The distrfunc names
// follow in two blocks: four per distribution with at most one param argument, then three per
// distribution with two. Three arguments of two kinds give 8 combinations; param_param_param is
// absent here, which leaves 7, so the table holds 6 + 6 * 7 = 48 names. For example, normal is the
// fourth distribution, so its first distrfunc entry is at index 6 + 3 * 4 = 18.
inline constexpr std::string_view family_6[] = {
    "gamma_distrparam_handler", "schulz_distrparam_handler", "lognorm_distrparam_handler",
    "normal_distrparam_handler", "uniform_distrparam_handler", "triangular_distrparam_handler",
    "gamma_distrfunc_func_func_func_handler", "gamma_distrfunc_func_func_param_handler",
    "gamma_distrfunc_func_param_func_handler", "gamma_distrfunc_param_func_func_handler",
    "schulz_distrfunc_func_func_func_handler", "schulz_distrfunc_func_func_param_handler",
    "schulz_distrfunc_func_param_func_handler", "schulz_distrfunc_param_func_func_handler",
    "lognorm_distrfunc_func_func_func_handler", "lognorm_distrfunc_func_func_param_handler",
    "lognorm_distrfunc_func_param_func_handler", "lognorm_distrfunc_param_func_func_handler",
    "normal_distrfunc_func_func_func_handler", "normal_distrfunc_func_func_param_handler",
    "normal_distrfunc_func_param_func_handler", "normal_distrfunc_param_func_func_handler",
    "uniform_distrfunc_func_func_func_handler", "uniform_distrfunc_func_func_param_handler",
    "uniform_distrfunc_func_param_func_handler", "uniform_distrfunc_param_func_func_handler",
    "triangular_distrfunc_func_func_func_handler", "triangular_distrfunc_func_func_param_handler",
    "triangular_distrfunc_func_param_func_handler", "triangular_distrfunc_param_func_func_handler",
    "gamma_distrfunc_func_param_param_handler", "gamma_distrfunc_param_func_param_handler",
    "gamma_distrfunc_param_param_func_handler", "schulz_distrfunc_func_param_param_handler",
    "schulz_distrfunc_param_func_param_handler", "schulz_distrfunc_param_param_func_handler",
    "lognorm_distrfunc_func_param_param_handler", "lognorm_distrfunc_param_func_param_handler",
    "lognorm_distrfunc_param_param_func_handler", "normal_distrfunc_func_param_param_handler",
    "normal_distrfunc_param_func_param_handler", "normal_distrfunc_param_param_func_handler",
    "uniform_distrfunc_func_param_param_handler", "uniform_distrfunc_param_func_param_handler",
    "uniform_distrfunc_param_param_func_handler", "triangular_distrfunc_func_param_param_handler",
    "triangular_distrfunc_param_func_param_handler", "triangular_distrfunc_param_param_func_handler",
};

// Most stems come in a run of six, with the suffixes s7, s15, s21, s31, s51 and s61 in that order.
// The cf stems are the exception: each has an s15 entry alone. That makes 17 stems * 6 + 5 = 107
// names. The cf entries do not sit together: agk_cf_v_limp_s15_handler follows the agk_f_v_limp
// run, and the filon cos and sin pair interrupts the filon_sin names. A table generated from stems
// and suffixes would therefore miss both the gaps and the order.
inline constexpr std::string_view family_7[] = {
    "agk_p_s7_handler", "agk_p_s15_handler", "agk_p_s21_handler", "agk_p_s31_handler", "agk_p_s51_handler",
    "agk_p_s61_handler", "agk_f_v_limf_s7_handler", "agk_f_v_limf_s15_handler", "agk_f_v_limf_s21_handler",
    "agk_f_v_limf_s31_handler", "agk_f_v_limf_s51_handler", "agk_f_v_limf_s61_handler", "agk_f_v_limp_s7_handler",
    "agk_f_v_limp_s15_handler", "agk_f_v_limp_s21_handler", "agk_f_v_limp_s31_handler", "agk_f_v_limp_s51_handler",
    "agk_f_v_limp_s61_handler", "agk_cf_v_limp_s15_handler", "agk_f_p_limf_s7_handler", "agk_f_p_limf_s15_handler",
    "agk_f_p_limf_s21_handler", "agk_f_p_limf_s31_handler", "agk_f_p_limf_s51_handler", "agk_f_p_limf_s61_handler",
    "agk_f_p_limp_s7_handler", "agk_f_p_limp_s15_handler", "agk_f_p_limp_s21_handler", "agk_f_p_limp_s31_handler",
    "agk_f_p_limp_s51_handler", "agk_f_p_limp_s61_handler", "filon_cos_f_limf_s7_handler",
    "filon_cos_f_limf_s15_handler", "filon_cos_f_limf_s21_handler", "filon_cos_f_limf_s31_handler",
    "filon_cos_f_limf_s51_handler", "filon_cos_f_limf_s61_handler", "filon_cos_f_limp_s7_handler",
    "filon_cos_f_limp_s15_handler", "filon_cos_f_limp_s21_handler", "filon_cos_f_limp_s31_handler",
    "filon_cos_f_limp_s51_handler", "filon_cos_f_limp_s61_handler", "filon_cos_f_limf_omegap_s7_handler",
    "filon_cos_f_limf_omegap_s15_handler", "filon_cos_f_limf_omegap_s21_handler",
    "filon_cos_f_limf_omegap_s31_handler", "filon_cos_f_limf_omegap_s51_handler",
    "filon_cos_f_limf_omegap_s61_handler", "filon_cos_f_limp_omegaf_s7_handler",
    "filon_cos_f_limp_omegaf_s15_handler", "filon_cos_f_limp_omegaf_s21_handler",
    "filon_cos_f_limp_omegaf_s31_handler", "filon_cos_f_limp_omegaf_s51_handler",
    "filon_cos_f_limp_omegaf_s61_handler", "filon_sin_f_limf_s7_handler", "filon_sin_f_limf_s15_handler",
    "filon_sin_f_limf_s21_handler", "filon_sin_f_limf_s31_handler", "filon_sin_f_limf_s51_handler",
    "filon_sin_f_limf_s61_handler", "filon_sin_f_limp_s7_handler", "filon_sin_f_limp_s15_handler",
    "filon_sin_f_limp_s21_handler", "filon_sin_f_limp_s31_handler", "filon_sin_f_limp_s51_handler",
    "filon_sin_f_limp_s61_handler", "filon_cos_cf_limp_s15_handler", "filon_sin_cf_limp_s15_handler",
    "filon_sin_f_limf_omegap_s7_handler", "filon_sin_f_limf_omegap_s15_handler",
    "filon_sin_f_limf_omegap_s21_handler", "filon_sin_f_limf_omegap_s31_handler",
    "filon_sin_f_limf_omegap_s51_handler", "filon_sin_f_limf_omegap_s61_handler",
    "filon_sin_f_limp_omegaf_s7_handler", "filon_sin_f_limp_omegaf_s15_handler",
    "filon_sin_f_limp_omegaf_s21_handler", "filon_sin_f_limp_omegaf_s31_handler",
    "filon_sin_f_limp_omegaf_s51_handler", "filon_sin_f_limp_omegaf_s61_handler", "filon_fourier_cos_f_s7_handler",
    "filon_fourier_cos_f_s15_handler", "filon_fourier_cos_f_s21_handler", "filon_fourier_cos_f_s31_handler",
    "filon_fourier_cos_f_s51_handler", "filon_fourier_cos_f_s61_handler", "filon_fourier_cos_f_omegaf_s7_handler",
    "filon_fourier_cos_f_omegaf_s15_handler", "filon_fourier_cos_f_omegaf_s21_handler",
    "filon_fourier_cos_f_omegaf_s31_handler", "filon_fourier_cos_f_omegaf_s51_handler",
    "filon_fourier_cos_f_omegaf_s61_handler", "filon_fourier_sin_f_s7_handler", "filon_fourier_sin_f_s15_handler",
    "filon_fourier_sin_f_s21_handler", "filon_fourier_sin_f_s31_handler", "filon_fourier_sin_f_s51_handler",
    "filon_fourier_sin_f_s61_handler", "filon_fourier_sin_f_omegaf_s7_handler",
    "filon_fourier_sin_f_omegaf_s15_handler", "filon_fourier_sin_f_omegaf_s21_handler",
    "filon_fourier_sin_f_omegaf_s31_handler", "filon_fourier_sin_f_omegaf_s51_handler",
    "filon_fourier_sin_f_omegaf_s61_handler", "filon_fourier_cos_cf_s15_handler", "filon_fourier_sin_cf_s15_handler",
};

// Four stems, each in three forms, give twelve names. The first form carries no digit:
// numderiv_p_handler is followed by numderiv2_p_handler and numderiv3_p_handler, and there is no
// numderiv1. The digit comes before the operand part, not at the end.
inline constexpr std::string_view family_8[] = {
    "numderiv_fv_handler", "numderiv2_fv_handler", "numderiv3_fv_handler", "numderiv_fv_cplx_handler",
    "numderiv2_fv_cplx_handler", "numderiv3_fv_cplx_handler", "numderiv_p_handler", "numderiv2_p_handler",
    "numderiv3_p_handler", "numderiv_fp_handler", "numderiv2_fp_handler", "numderiv3_fp_handler",
};

// The order is less regular than in family 7. convol_f_f_v_f_s7_handler opens the table, but its
// s15 form comes fourteenth, after two complete runs of other stems, and a cf entry then separates
// it from s21. Sorting or regrouping the names would lose the registration order. The suffix
// changes part way as well: the convol names end in _handler and the wint names in _h.
inline constexpr std::string_view family_9[] = {
    "convol_f_f_v_f_s7_handler", "convol_f_f_v_p_s7_handler", "convol_f_f_v_p_s15_handler",
    "convol_f_f_v_p_s21_handler", "convol_f_f_v_p_s31_handler", "convol_f_f_v_p_s51_handler",
    "convol_f_f_v_p_s61_handler", "convol_f_f_p_f_s7_handler", "convol_f_f_p_f_s15_handler",
    "convol_f_f_p_f_s21_handler", "convol_f_f_p_f_s31_handler", "convol_f_f_p_f_s51_handler",
    "convol_f_f_p_f_s61_handler", "convol_f_f_v_f_s15_handler", "convol_cf_cf_v_p_s15_handler",
    "convol_f_f_v_f_s21_handler", "convol_f_f_v_f_s31_handler", "convol_f_f_v_f_s51_handler",
    "convol_f_f_v_f_s61_handler", "convol_f_p_p_p_s7_handler", "convol_f_p_p_p_s15_handler",
    "convol_f_p_p_p_s21_handler", "convol_f_p_p_p_s31_handler", "convol_f_p_p_p_s51_handler",
    "convol_f_p_p_p_s61_handler", "convol_f_f_p_p_s7_handler", "convol_f_f_p_p_s15_handler",
    "convol_f_f_p_p_s21_handler", "convol_f_f_p_p_s31_handler", "convol_f_f_p_p_s51_handler",
    "convol_f_f_p_p_s61_handler", "convol_f_p_p_f_s7_handler", "convol_f_p_p_f_s15_handler",
    "convol_f_p_p_f_s21_handler", "convol_f_p_p_f_s31_handler", "convol_f_p_p_f_s51_handler",
    "convol_f_p_p_f_s61_handler", "convol_p_s7_handler", "convol_p_s15_handler", "convol_p_s21_handler",
    "convol_p_s31_handler", "convol_p_s51_handler", "convol_p_s61_handler", "convol_inf_f_f_v_s7_handler",
    "convol_inf_f_f_v_s15_handler", "convol_inf_cf_cf_v_s15_handler", "convol_inf_f_f_v_s21_handler",
    "convol_inf_f_f_v_s31_handler", "convol_inf_f_f_v_s51_handler", "convol_inf_f_f_v_s61_handler",
    "convol_inf_f_p_p_s7_handler", "convol_inf_f_p_p_s15_handler", "convol_inf_f_p_p_s21_handler",
    "convol_inf_f_p_p_s31_handler", "convol_inf_f_p_p_s51_handler", "convol_inf_f_p_p_s61_handler",
    "convol_inf_p_s7_handler", "convol_inf_p_s15_handler", "convol_inf_p_s21_handler", "convol_inf_p_s31_handler",
    "convol_inf_p_s51_handler", "convol_inf_p_s61_handler", "wint_f_v_limf_s7_h", "wint_f_v_limf_s15_h",
    "wint_f_v_limf_s21_h", "wint_f_v_limf_s31_h", "wint_f_v_limf_s51_h", "wint_f_v_limf_s61_h", "wint_f_v_limp_s7_h",
    "wint_f_v_limp_s15_h", "wint_f_v_limp_s21_h", "wint_f_v_limp_s31_h", "wint_f_v_limp_s51_h", "wint_f_v_limp_s61_h",
    "wint_f_p_limf_s7_h", "wint_f_p_limf_s15_h", "wint_f_p_limf_s21_h", "wint_f_p_limf_s31_h", "wint_f_p_limf_s51_h",
    "wint_f_p_limf_s61_h", "wint_f_p_limp_s7_h", "wint_f_p_limp_s15_h", "wint_f_p_limp_s21_h", "wint_f_p_limp_s31_h",
    "wint_f_p_limp_s51_h", "wint_f_p_limp_s61_h", "wint_cf_v_limf_s15_h", "wint_cf_v_limp_s15_h", "wint_p_s7_h",
    "wint_p_s15_h", "wint_p_s21_h", "wint_p_s31_h", "wint_p_s51_h", "wint_p_s61_h",
};

// Data classes come first, then eight cost classes, the models and the optimizers. modelstack_h is
// the one name here with the short suffix. The de and sa optimizers have separate model and
// functor entries, while lm has a single entry without either word.
inline constexpr std::string_view family_10[] = {
    "data_handler", "text_data_handler", "datastack_handler", "no_scaling_cost_handler", "log_scaling_cost_handler",
    "sqrt_scaling_cost_handler", "q2_scaling_cost_handler", "q4_scaling_cost_handler", "logq_scaling_cost_handler",
    "logq2_scaling_cost_handler", "logq4_scaling_cost_handler", "functor_model_handler",
    "optional_data_functor_model_handler", "modelstack_h", "lm_optimizer_handler", "de_model_optimizer_handler",
    "de_functor_optimizer_handler", "sa_model_optimizer_handler", "sa_functor_optimizer_handler",
};

// Seven names, none of which carries the mdb prefix: the mdb_ materials and mdb_handler itself are
// listed in family 12, so a search for that prefix has to look there.
inline constexpr std::string_view family_11[] = {
    "amorphous_record_handler", "crystal_record_handler", "xsf_handler", "nsf_handler", "nsf_const_handler",
    "cromermann_handler", "element_info_handler",
};

// From the third name to the twenty-fourth, each name is followed directly by its gradient_ twin:
// 11 pairs, 22 names. A new material of this kind needs both entries side by side. Several
// spellings look like slips but are the registered text, among them steaky_hard_sphere_handler and
// descrete_lattice1d_handler, which also lacks the underscore that continuous_lattice_1d_handler
// has before 1d. The multilayer, layerstack, layer and roughness names end in _h.
inline constexpr std::string_view family_12[] = {
    "source_handler", "inelastic_source_handler", "generic_material_handler", "gradient_generic_material_handler",
    "crystal_material_handler", "gradient_crystal_material_handler", "amorphous_material_handler",
    "gradient_amorphous_material_handler", "mdb_amorphous_material_handler",
    "gradient_mdb_amorphous_material_handler", "mdb_amorphous_by_mid_density_material_handler",
    "gradient_mdb_amorphous_by_mid_density_material_handler", "mdb_amorphous_by_mid_sld_material_handler",
    "gradient_mdb_amorphous_by_mid_sld_material_handler", "mdb_amorphous_by_formula_density_material_handler",
    "gradient_mdb_amorphous_by_formula_density_material_handler", "mdb_amorphous_by_formula_sld_material_handler",
    "gradient_mdb_amorphous_by_formula_sld_material_handler", "mdb_crystal_material_handler",
    "gradient_mdb_crystal_material_handler", "unitcell_handler", "gradient_unitcell_handler",
    "strained_unitcell_handler", "gradient_strained_unitcell_handler", "mdb_handler", "box_ff_handler",
    "sphere_ff_handler", "cylinder_ff_handler", "shape3d_ff_handler", "geometry_handler", "geometry_diff_handler",
    "geometry_sum_handler", "geometry_intersect_handler", "geometry_inverse_handler", "box_shape_handler",
    "sphere_shape_handler", "cylinder_shape_handler", "pyramid_shape_handler", "shape3d_shape_handler",
    "shape_sum_handler", "shape_diff_handler", "potential_handler", "profile_sld0_handler", "multilayer_h",
    "layerstack_h", "layer_h", "roughness_h", "hard_sphere_handler", "steaky_hard_sphere_handler",
    "polycrystal_handler", "polycr_bkgr_handler", "continuous_lattice_1d_handler", "continuous_lattice_2d_handler",
    "descrete_lattice1d_handler", "descrete_lattice2d_handler", "reftrans_refl_handler", "reftrans_trans_handler",
    "reftrans_scatvec_handler", "reftrans_wf_handler", "specrefl_dynamic_handler", "specrefl_kinematic_handler",
    "specrefl_parratt_handler", "specrefl_matrix_lr_handler", "pnr_specrefl_handler", "pnr_maranville_handler",
    "polnreftrans_refl_handler", "polnreftrans_trans_handler", "polnreftrans_propmat_handler",
    "polnreftrans_wfnorm_handler", "polnreftrans_wavevec_handler",
};

// The outer braces belong to std::array and the inner ones to the array inside it. The size 12 is
// fixed by hand: a thirteenth row without a larger size does not compile, but a removed row does,
// and leaves a last element with number 0, a null title and an empty span. Titles are descriptive
// text and, unlike the names, can be reworded without touching a table. Being inline, the array is
// one object shared by all translation units that include this header.
inline const std::array<family_t, 12> families{{
    {1, "settings", family_1},
    {2, "constraints", family_2},
    {3, "parameters", family_3},
    {4, "variable", family_4},
    {5, "functors", family_5},
    {6, "distributions", family_6},
    {7, "integration I: adaptive Gauss-Kronrod, Filon, Filon-Fourier", family_7},
    {8, "numerical derivatives", family_8},
    {9, "integration II: convolution, whole-line convolution, weighted integral", family_9},
    {10, "data, models, costs and optimizers", family_10},
    {11, "material database", family_11},
    {12, "scattering", family_12},
}};

}  // namespace registered_names
