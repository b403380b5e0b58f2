/*
 * Builds the text of a single-precision kernel block that applies Filon's rule to a finite sine or
 * cosine integral. A prefix made from the kernel and tau goes into every local name, so the sample
 * reference handed to the integrand and the locals declared by the block match only if both come
 * from the same prefix. The member texts are produced first and gathered in a record; the block
 * writer then pastes them verbatim around its own arithmetic. The integral is left in the result
 * local, which is declared outside the block's inner braces and so can still be read afterwards.
 */
#include "ulvane/core/integration/filon_gpu.h"

#include <ostream>
#include <sstream>

#include "ulvane/core/functor/gpu_codegen_context_t.h"

namespace ulvane::core::integration::filon_gpu {

// With tau "3" the sine kernel gives "_fs_3" and the cosine kernel "_fc_3", so nodes differing in
// kernel or tau can share a scope without clashing names.
std::string prefix(filon_kernel kernel, const std::string& tau) {
    return (kernel == filon_kernel::sine ? "_fs_" : "_fc_") + tau;
}

// For "_fs_3" this is "_px_fs_3[_i_fs_3]", which is valid only inside the sampling loop, where
// that index is in scope.
std::string sample_point(const std::string& prefix) { return "_px" + prefix + "[_i" + prefix + "]"; }

std::string result_name(const std::string& prefix) { return "_res" + prefix; }

std::string member_text(const parameter_t& member, functor::gpu_codegen_context_t& context) {
    std::ostringstream text;
    functor::emit_gpu_parameter(text, context, member);
    return text.str();
}

// Only the value expression lands in the local stream and is returned; it has to stay free of
// statements because it is pasted into the middle of an assignment.
std::string member_text(const functor_t<double>& member, functor::gpu_codegen_context_t& context) {
    std::ostringstream text;
    member.getp()->emit_gpu_code(text, context);
    return text.str();
}

namespace {

// The kernel's sums weigh the samples by trig(omega x); the end term takes the difference of
// end(omega x) f at the ends, first minus second.
struct kernel_text_t {
    // Name stems, completed by the prefix: "_s2n" becomes "_s2n_fs_3".
    const char* even_sum;
    const char* odd_sum;
    const char* trig;
    const char* end;
    // Sample indices as text, not values; they subscript both the position and the integrand
    // arrays.
    std::string first_end, second_end;
};

// The order of the ends carries the sign from integrating by parts: the antiderivative of sine is
// minus cosine, so the sine kernel takes lower minus upper, while the cosine kernel takes upper
// minus lower.
kernel_text_t kernel_text(filon_kernel kernel, const std::string& last) {
    if (kernel == filon_kernel::sine) return {"_s2n", "_s2nm", "sinf", "cosf", "0", last};
    return {"_c2n", "_c2nm", "cosf", "sinf", last, "0"};
}

}  // namespace

// The sample count must be odd, since the rule pairs up intervals: 7 samples give 6 intervals,
// interior even points 2 and 4, and odd points 1, 3 and 5.
void write_block(std::ostream& s, filon_kernel kernel, std::size_t samples, const std::string& p,
                 const member_texts_t& texts) {
    const std::string n = std::to_string(samples), last = std::to_string(samples - 1),
                      odd_last = std::to_string(samples - 2);
    const kernel_text_t k = kernel_text(kernel, last);
    const std::string ll = "_ll" + p, hl = "_hl" + p, om = "_om" + p, res = result_name(p), h = "_h" + p,
                      px = "_px" + p, pf = "_pf" + p, i = "_i" + p, th = "_th" + p, sint = "_sint" + p,
                      cost = "_cost" + p, t2 = "_t2" + p, t3 = "_t3" + p, t4 = "_t4" + p, t5 = "_t5" + p,
                      t6 = "_t6" + p, t7 = "_t7" + p, t8 = "_t8" + p, al = "_al" + p, be = "_be" + p, ga = "_ga" + p,
                      even = k.even_sum + p, odd = k.odd_sum + p;
    // Equal limits skip the work and leave 0; reversed limits give a negative step, hence the
    // fabsf in the branch test. The position is stored before the integrand's statements because
    // they read it. The closed-form weights divide by theta cubed and lose digits to cancellation
    // near zero, so up to 1/6 the series is used: theta 0.1 takes it, 0.2 does not. At theta 0 the
    // weights are 0, 2/3 and 4/3, which is Simpson's rule, the two end samples counting half in
    // the even sum.
    s << "        float " << ll << " = " << texts.lower << ";\n"
      << "        float " << hl << " = " << texts.upper << ";\n"
      << "        float " << om << " = " << texts.omega << ";\n"
      << "        float " << res << " = 0.0f;\n"
      << "        if (" << ll << " != " << hl << ") {\n"
      << "        float " << h << " = (" << hl << " - " << ll << ") / " << last << ".0f;\n"
      << "        float " << px << "[" << n << "], " << pf << "[" << n << "];\n"
      << "        for (int " << i << " = 0; " << i << " < " << n << "; ++" << i << ") {\n"
      << "            " << px << "[" << i << "] = " << ll << " + " << i << " * " << h << ";\n"
      << texts.statements << "            " << pf << "[" << i << "] = " << texts.value << ";\n"
      << "        }\n"
      << "        float " << th << " = " << om << " * " << h << ";\n"
      << "        float " << sint << " = sinf(" << th << "), " << cost << " = cosf(" << th << ");\n"
      << "        float " << t2 << " = " << th << "*" << th << ";\n"
      << "        float " << t3 << " = " << t2 << "*" << th << ";\n"
      << "        float " << t4 << " = " << t2 << "*" << t2 << ";\n"
      << "        float " << t5 << " = " << t4 << "*" << th << ";\n"
      << "        float " << t6 << " = " << t3 << "*" << t3 << ";\n"
      << "        float " << t7 << " = " << t6 << "*" << th << ";\n"
      << "        float " << t8 << " = " << t4 << "*" << t4 << ";\n"
      << "        float " << al << ", " << be << ", " << ga << ";\n"
      << "        if (6.0f * fabsf(" << th << ") <= 1.0f) {\n"
      << "            " << al << " = 2.0f*" << t3 << "/45.0f - 2.0f*" << t5 << "/315.0f + 2.0f*" << t7 << "/4725.0f;\n"
      << "            " << be << " = 2.0f/3.0f + 2.0f*" << t2 << "/15.0f - 4.0f*" << t4 << "/105.0f + 2.0f*" << t6
      << "/567.0f - 4.0f*" << t8 << "/22275.0f;\n"
      << "            " << ga << " = 4.0f/3.0f - 2.0f*" << t2 << "/15.0f + " << t4 << "/210.0f - " << t6
      << "/11340.0f;\n"
      << "        } else {\n"
      << "            " << al << " = (" << t2 << " + " << th << "*" << sint << "*" << cost << " - 2.0f*" << sint << "*"
      << sint << ") / " << t3 << ";\n"
      << "            " << be << " = (2.0f*" << th << " + 2.0f*" << th << "*" << cost << "*" << cost << " - 4.0f*"
      << sint << "*" << cost << ") / " << t3 << ";\n"
      << "            " << ga << " = 4.0f*(" << sint << " - " << th << "*" << cost << ") / " << t3 << ";\n"
      << "        }\n"
      << "        float " << even << " = 0.5f * " << pf << "[0] * " << k.trig << "(" << om << " * " << px << "[0]);\n"
      << "        for (int " << i << " = 2; " << i << " < " << last << "; " << i << " += 2)\n"
      << "            " << even << " += " << pf << "[" << i << "] * " << k.trig << "(" << om << " * " << px << "[" << i
      << "]);\n"
      << "        " << even << " += 0.5f * " << pf << "[" << last << "] * " << k.trig << "(" << om << " * " << px << "["
      << last << "]);\n"
      << "        float " << odd << " = 0.0f;\n"
      << "        for (int " << i << " = 1; " << i << " <= " << odd_last << "; " << i << " += 2)\n"
      << "            " << odd << " += " << pf << "[" << i << "] * " << k.trig << "(" << om << " * " << px << "[" << i
      << "]);\n"
      << "        " << res << " = " << h << " * (" << al << " * (" << pf << "[" << k.first_end << "] * " << k.end << "("
      << om << " * " << px << "[" << k.first_end << "]) - " << pf << "[" << k.second_end << "] * " << k.end << "(" << om
      << " * " << px << "[" << k.second_end << "])) + " << be << " * " << even << " + " << ga << " * " << odd << ");\n"
      << "        }\n";
}

}  // namespace ulvane::core::integration::filon_gpu
