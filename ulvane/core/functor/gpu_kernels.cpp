/*
 * Writes CUDA C source for two single-precision computations: the regularised incomplete gamma
 * functions and adaptive Gauss-Kronrod integration. For gamma, a selector copies its arguments
 * into locals, has a series block and a continued fraction block written, and emits a conditional
 * that picks between their results. For integration, the loop emitter writes the estimate over the
 * whole interval, then a bisection loop, and both get their estimates from the subinterval
 * emitter, which calls the integrand callback. Text goes out in the order the kernel runs it, so a
 * name must be declared before later text uses it; unique names come from the context's counter or
 * the caller's tag.
 */
#include "ulvane/core/functor/gpu_kernels.h"

#include <algorithm>
#include <ostream>
#include <sstream>

#include "ulvane/core/functor/gpu_codegen_context_t.h"

namespace ulvane::core::functor {

namespace {

// The selector of P (upper false) or Q (upper true) between the series and the fraction.
std::string emit_gpu_gamma_selector(std::ostream& statements, gpu_codegen_context_t& context, const std::string& a,
                                    const std::string& x, bool upper) {
    // The number is taken before the two blocks are written, so a Q selector that gets 4 yields
    // _gq_4_res over _igp_5_res and _igq_6_res.
    const std::string base = (upper ? "_gq_" : "_gp_") + std::to_string(context.next_name_number());
    const std::string an = base + "_a";
    const std::string zn = base + "_z";
    const std::string res = base + "_res";
    // Copying both arguments into locals evaluates the caller's expressions once; the blocks below
    // repeat a and z many times and would otherwise repeat the whole text.
    statements << "        float " << an << " = (" << a << ");\n";
    statements << "        float " << zn << " = (" << x << ");\n";
    // Both blocks run in the kernel whatever x is. For x <= 0 their logf gives minus infinity or
    // NaN, which does no harm because the conditional below then reads neither result.
    const std::string series = emit_gpu_gamma_series(statements, context, an, zn);
    const std::string fraction = emit_gpu_gamma_continued_fraction(statements, context, an, zn);
    // P + Q = 1 lets each block serve both functions. Taking Q directly from the fraction at large
    // x keeps small tails: a Q near 2e-9 computed as 1 - P would vanish in float rounding.
    const std::string below = upper ? "(1.0f - " + series + ")" : series;
    const std::string above = upper ? fraction : "(1.0f - " + fraction + ")";
    // The test for x <= 0 comes first so that it overrides both blocks. With a = 2, x = 2.5 takes
    // the series since 2.5 < 3, while x = 3 already takes the fraction.
    statements << "        float " << res << " = (" << zn << " <= 0.0f) ? " << (upper ? "1.0f" : "0.0f") << "\n";
    statements << "            : ((" << zn << " < " << an << " + 1.0f) ? " << below << " : " << above << ");\n";
    return res;
}

// e^-z z^a / Gamma(a) times the sum or fraction `factor`, the common end of both blocks.
void write_gamma_prefactor(std::ostream& statements, const std::string& res, const std::string& a, const std::string& z,
                           const std::string& factor) {
    // The factors are combined as logarithms because z^a and Gamma(a) can overflow a float
    // separately even when their quotient is moderate: Gamma(36) is already about 1e40. This needs
    // a > 0, since lgammaf drops the sign of Gamma.
    statements << "            " << res << " = expf(-(" << z << ") + (" << a << ") * logf(" << z << ") - lgammaf(" << a
               << ")) * " << factor << ";\n";
}

}  // namespace

std::string emit_gpu_gamma_p(std::ostream& statements, gpu_codegen_context_t& context, const std::string& a,
                             const std::string& x) {
    return emit_gpu_gamma_selector(statements, context, a, x, false);
}

std::string emit_gpu_gamma_q(std::ostream& statements, gpu_codegen_context_t& context, const std::string& a,
                             const std::string& x) {
    return emit_gpu_gamma_selector(statements, context, a, x, true);
}

std::string emit_gpu_gamma_series(std::ostream& statements, gpu_codegen_context_t& context, const std::string& a,
                                  const std::string& z) {
    const std::string base = "_igp_" + std::to_string(context.next_name_number());
    const std::string ap = base + "_ap";
    const std::string del = base + "_del";
    const std::string sum = base + "_sum";
    const std::string k = base + "_k";
    const std::string res = base + "_res";
    // The result is declared before the opening brace so that it outlives the block, while the
    // working variables stay inside. Each term is the previous one times z / (a + k), starting
    // from 1/a. For a = 1, z = 1 the terms 1, 1/2, 1/6 and so on sum to about 1.718, and the
    // prefactor e^-1 turns that into P = 0.632.
    statements << "        float " << res << ";\n"
               << "        {\n"
               << "            float " << ap << " = (" << a << ");\n"
               << "            float " << del << " = 1.0f / " << ap << ";\n"
               << "            float " << sum << " = " << del << ";\n"
               << "            for (int " << k << " = 0; " << k << " < 200; ++" << k << ") {\n"
               << "                " << ap << " += 1.0f;\n"
               << "                " << del << " *= (" << z << ") / " << ap << ";\n"
               << "                " << sum << " += " << del << ";\n"
               << "                if (fabsf(" << del << ") < fabsf(" << sum << ") * 3e-7f) break;\n"
               << "            }\n";
    write_gamma_prefactor(statements, res, a, z, sum);
    statements << "        }\n";
    return res;
}

std::string emit_gpu_gamma_continued_fraction(std::ostream& statements, gpu_codegen_context_t& context,
                                              const std::string& a, const std::string& z) {
    const std::string base = "_igq_" + std::to_string(context.next_name_number());
    const std::string bn = base + "_b";
    const std::string cn = base + "_c";
    const std::string dn = base + "_d";
    const std::string hn = base + "_h";
    const std::string an = base + "_an";
    const std::string del = base + "_del";
    const std::string k = base + "_k";
    const std::string res = base + "_res";
    // The selector reads this result for z >= a + 1, where b starts at 2 or more, so the first 1 /
    // b needs no guard. The huge starting c makes an / c negligible in the first step; later the
    // tiny replacements keep a vanishing c or d from being divided by. For a = 1 the first an is
    // 0, the correction is 1 and the loop stops with h = 1/z, which the prefactor turns into e^-z.
    statements << "        float " << res << ";\n"
               << "        {\n"
               << "            float " << bn << " = (" << z << ") + 1.0f - (" << a << ");\n"
               << "            float " << cn << " = 1.0f / 1.175494e-38f;\n"
               << "            float " << dn << " = 1.0f / " << bn << ";\n"
               << "            float " << hn << " = " << dn << ";\n"
               << "            for (int " << k << " = 1; " << k << " <= 200; ++" << k << ") {\n"
               << "                float " << an << " = -(float)" << k << " * ((float)" << k << " - (" << a << "));\n"
               << "                " << bn << " += 2.0f;\n"
               << "                " << dn << " = " << an << " * " << dn << " + " << bn << ";\n"
               << "                if (fabsf(" << dn << ") < 1.175494e-38f) " << dn << " = 1.175494e-38f;\n"
               << "                " << cn << " = " << bn << " + " << an << " / " << cn << ";\n"
               << "                if (fabsf(" << cn << ") < 1.175494e-38f) " << cn << " = 1.175494e-38f;\n"
               << "                " << dn << " = 1.0f / " << dn << ";\n"
               << "                float " << del << " = " << dn << " * " << cn << ";\n"
               << "                " << hn << " *= " << del << ";\n"
               << "                if (fabsf(" << del << " - 1.0f) < 3e-7f) break;\n"
               << "            }\n";
    write_gamma_prefactor(statements, res, a, z, hn);
    statements << "        }\n";
    return res;
}

namespace {

// The local names of one adaptive loop, each "_" word "_" tag.
struct gk_loop_names {
    // The tag must be usable inside an identifier and differ between loops whose names share a
    // kernel scope. A tag "_tau_3" gives "_ll__tau_3".
    explicit gk_loop_names(const std::string& tag)
        : ll(make_gpu_local_name("ll", tag)),
          hl(make_gpu_local_name("hl", tag)),
          stka(make_gpu_local_name("stka", tag)),
          stkb(make_gpu_local_name("stkb", tag)),
          stkr(make_gpu_local_name("stkr", tag)),
          stke(make_gpu_local_name("stke", tag)),
          sz(make_gpu_local_name("sz", tag)),
          area(make_gpu_local_name("area", tag)),
          esum(make_gpu_local_name("esum", tag)),
          tol(make_gpu_local_name("tol", tag)),
          ro1(make_gpu_local_name("ro1", tag)),
          ro2(make_gpu_local_name("ro2", tag)),
          it(make_gpu_local_name("it", tag)),
          wi(make_gpu_local_name("wi", tag)),
          k(make_gpu_local_name("k", tag)),
          ai(make_gpu_local_name("ai", tag)),
          bi(make_gpu_local_name("bi", tag)),
          ri(make_gpu_local_name("ri", tag)),
          ei(make_gpu_local_name("ei", tag)),
          b1(make_gpu_local_name("b1", tag)),
          r0(make_gpu_local_name("r0", tag)),
          e0(make_gpu_local_name("e0", tag)),
          r1(make_gpu_local_name("r1", tag)),
          e1(make_gpu_local_name("e1", tag)),
          r2(make_gpu_local_name("r2", tag)),
          e2(make_gpu_local_name("e2", tag)),
          res(make_gpu_local_name("res", tag)),
          nconv(make_gpu_local_name("nconv", tag)),
          r12("_r12_" + tag),
          e12("_e12_" + tag) {}

    // stka, stkb, stkr and stke are parallel arrays: one index describes one subinterval's ends,
    // result and error. sz counts the filled slots; area and esum are the running totals over
    // them.
    std::string ll, hl, stka, stkb, stkr, stke, sz, area, esum, tol, ro1, ro2, it, wi, k, ai, bi, ri, ei, b1, r0, e0,
        r1, e1, r2, e2, res, nconv, r12, e12;
};

// Slot `index` of the stack takes the subinterval [a, b] with its result and error.
void write_stack_store(std::ostream& s, const gk_loop_names& n, const std::string& indent, const std::string& index,
                       const std::string& a, const std::string& b, const std::string& r, const std::string& e) {
    s << indent << n.stka << "[" << index << "] = " << a << "; " << n.stkb << "[" << index << "] = " << b << "; "
      << n.stkr << "[" << index << "] = " << r << "; " << n.stke << "[" << index << "] = " << e << ";\n";
}

// One pass: bisect the subinterval with the largest error (the first on ties), update the sums
// and the roundoff counters, and store both halves; the loop bound leaves a free slot for the
// right half on every pass.
void write_refinement_pass(std::ostream& s, gpu_codegen_context_t& context, const gk_loop_names& n,
                           const std::string& tag, const std::string& prefix, int points, const std::string& ea,
                           const std::string& er, const std::function<void(std::ostream&)>& integrand) {
    // Testing before bisecting means an estimate that already meets the tolerance costs no further
    // integrand evaluations. The chosen entry is copied into locals because its slot is
    // overwritten at the end of the pass.
    s << "            if (" << n.esum << " <= " << n.tol << ") break;\n"
      << "            int " << n.wi << " = 0;\n"
      << "            for (int " << n.k << " = 1; " << n.k << " < " << n.sz << "; ++" << n.k << ")\n"
      << "                if (" << n.stke << "[" << n.k << "] > " << n.stke << "[" << n.wi << "]) " << n.wi << " = "
      << n.k << ";\n"
      << "            float " << n.ai << " = " << n.stka << "[" << n.wi << "];\n"
      << "            float " << n.bi << " = " << n.stkb << "[" << n.wi << "];\n"
      << "            float " << n.ri << " = " << n.stkr << "[" << n.wi << "];\n"
      << "            float " << n.ei << " = " << n.stke << "[" << n.wi << "];\n"
      << "            float " << n.b1 << " = 0.5f * (" << n.ai << " + " << n.bi << ");\n"
      << "            float " << n.r1 << ", " << n.e1 << ", " << n.r2 << ", " << n.e2 << ";\n";
    // The midpoint is the end of one half and the start of the other, so the halves join without a
    // gap. Each call invokes the integrand callback again, so its text appears once per half.
    emit_gpu_gk_subinterval(s, context, tag, prefix, points, integrand, n.ai, n.b1, n.r1, n.e1);
    emit_gpu_gk_subinterval(s, context, tag, prefix, points, integrand, n.b1, n.bi, n.r2, n.e2);
    // The totals change by the halves minus the parent: an esum of 0.10 with a parent error of
    // 0.06 and halves of 0.01 and 0.02 becomes 0.07. The first counter rises when the value barely
    // moves yet the error keeps at least 99% of its size, the second when the error grows from the
    // tenth pass on. The roundoff break comes before the stores, so the stack still holds the
    // parent and covers the whole interval.
    s << "            float " << n.r12 << " = " << n.r1 << " + " << n.r2 << ";\n"
      << "            float " << n.e12 << " = " << n.e1 << " + " << n.e2 << ";\n"
      << "            " << n.esum << " += " << n.e12 << " - " << n.ei << ";\n"
      << "            " << n.area << " += " << n.r12 << " - " << n.ri << ";\n"
      << "            { float _d = " << n.ri << " - " << n.r12 << ";\n"
      << "              if (fabsf(_d) <= 1e-5f * fabsf(" << n.r12 << ") && " << n.e12 << " >= 0.99f * " << n.ei
      << ") ++" << n.ro1 << ";\n"
      << "              if (" << n.it << " >= 10 && " << n.e12 << " > " << n.ei << ") ++" << n.ro2 << "; }\n"
      << "            " << n.tol << " = fmaxf(" << ea << ", " << er << " * fabsf(" << n.area << "));\n"
      << "            if (" << n.ro1 << " >= 6 || " << n.ro2 << " >= 20) break;\n";
    // The left half replaces the parent and the right half takes the first free slot. sz equals
    // the pass number here, and that is below the array size, so the write stays in bounds; sz may
    // grow only after the store.
    write_stack_store(s, n, "            ", n.wi, n.ai, n.b1, n.r1, n.e1);
    write_stack_store(s, n, "            ", n.sz, n.b1, n.bi, n.r2, n.e2);
    s << "            ++" << n.sz << ";\n";
}

}  // namespace

std::string emit_gpu_adaptive_gk_loop(std::ostream& out, gpu_codegen_context_t& context, const std::string& tag,
                                      const std::string& prefix, int points, int capacity, float epsabs, float epsrel,
                                      const std::string& lo, const std::string& hi,
                                      const std::function<void(std::ostream&)>& integrand) {
    // All locals of the loop derive from this one tag, which is also the name the integrand must
    // use for its variable.
    const gk_loop_names n(tag);
    const std::string ea = format_gpu_number(epsabs, gpu_number_form::float_literal);
    const std::string er = format_gpu_number(epsrel, gpu_number_form::float_literal);
    // At least one slot is needed for the whole interval. A capacity of 0 or 1 leaves the
    // bisection loop without a pass; 3 allows two bisections and three subintervals.
    const std::string m = std::to_string(std::max(capacity, 1));
    // The stream is fetched once, before any capture is pushed. When this loop is emitted from
    // inside another integrand's callback, it is that integrand's capture stream, which places the
    // inner loop within the outer node loop.
    std::ostream& s = context.current_statements();

    // Storing the bounds in locals evaluates their texts once and gives the subinterval emitter
    // plain identifiers, which it needs to build its own names.
    s << "        float " << n.stka << "[" << m << "], " << n.stkb << "[" << m << "], " << n.stkr << "[" << m << "], "
      << n.stke << "[" << m << "];\n"
      << "        int " << n.sz << " = 0;\n"
      << "        float " << n.ll << " = " << lo << ";\n"
      << "        float " << n.hl << " = " << hi << ";\n"
      << "        float " << n.r0 << ", " << n.e0 << ";\n";
    emit_gpu_gk_subinterval(s, context, tag, prefix, points, integrand, n.ll, n.hl, n.r0, n.e0);
    // With epsabs 1e-6, epsrel 1e-4 and a first estimate of 2, the tolerance starts at 2e-4; each
    // pass recomputes it from the updated area.
    s << "        float " << n.tol << " = fmaxf(" << ea << ", " << er << " * fabsf(" << n.r0 << "));\n"
      << "        float " << n.area << " = " << n.r0 << ";\n"
      << "        float " << n.esum << " = " << n.e0 << ";\n"
      << "        int " << n.ro1 << " = 0, " << n.ro2 << " = 0;\n";
    write_stack_store(s, n, "        ", "0", n.ll, n.hl, n.r0, n.e0);
    // The loop is left open here because the refinement pass writes its body, including break
    // statements that need this enclosing loop.
    s << "        " << n.sz << " = 1;\n"
      << "        for (int " << n.it << " = 1; " << n.it << " < " << m << "; ++" << n.it << ") {\n";
    write_refinement_pass(s, context, n, tag, prefix, points, ea, er, integrand);
    // The negated comparison also reports a NaN error sum as not converged. The result is summed
    // afresh from the stack, not taken from area, which has gathered rounding from repeated
    // additions and subtractions.
    s << "        }\n"
      << "        int " << n.nconv << " = !(" << n.esum << " <= " << n.tol << ");\n"
      << "        float " << n.res << " = 0.0f;\n"
      << "        for (int " << n.k << " = 0; " << n.k << " < " << n.sz << "; ++" << n.k << ")\n"
      << "            " << n.res << " += " << n.stkr << "[" << n.k << "];\n";
    out << n.res;
    return n.nconv;
}

void emit_gpu_gk_subinterval(std::ostream& statements, gpu_codegen_context_t& context, const std::string& tag,
                             const std::string& prefix, int points, const std::function<void(std::ostream&)>& integrand,
                             const std::string& a, const std::string& b, const std::string& result,
                             const std::string& error) {
    // The names include the text of a, so a must be a plain identifier, not an expression. The two
    // halves of a pass start at different variables and therefore get different names.
    const std::string cn = make_gpu_local_name(("c_" + a).c_str(), tag);
    const std::string hn = make_gpu_local_name(("h_" + a).c_str(), tag);
    const std::string ag = make_gpu_local_name(("ag_" + a).c_str(), tag);
    const std::string ak = make_gpu_local_name(("ak_" + a).c_str(), tag);
    const std::string rab = make_gpu_local_name(("rab_" + a).c_str(), tag);
    const std::string j = make_gpu_local_name(("j_" + a).c_str(), tag);
    const std::string fv = "_fv_" + tag;
    std::ostream& s = statements;

    // Nodes on [-1, 1] map to centre + half-length * node: for [1, 3], node 0.5 becomes 2.5.
    // Clamping matters because rounding could push an outer node past an end, where the integrand
    // may be undefined.
    s << "        { /* subinterval [" << a << ", " << b << "] */\n"
      << "        float " << cn << " = (" << a << " + " << b << ") * 0.5f;\n"
      << "        float " << hn << " = (" << b << " - " << a << ") * 0.5f;\n"
      << "        float " << ag << " = 0.0f, " << ak << " = 0.0f, " << rab << " = 0.0f;\n"
      << "        for (int " << j << " = 0; " << j << " < " << std::to_string(points) << "; ++" << j << ") {\n"
      << "            float " << tag << " = fmaxf(fminf(" << a << ", " << b << "), fminf(fmaxf(" << a << ", " << b
      << "), " << cn << " + " << hn << " * " << prefix << "_xgk_full[" << j << "]));\n";
    // The callback produces two texts: helper statements through the context's current stream, and
    // the value expression through its argument. Capturing the first keeps those statements inside
    // the node loop, where the integration variable is in scope.
    std::ostringstream captured;
    std::ostringstream value;
    {
        // The inner scope ends the capture before its text is copied out, and also restores the
        // statement stack if the callback throws.
        const gpu_codegen_context_t::statement_capture capture(context, captured);
        integrand(value);
    }
    // Helper statements go first because the value expression may refer to variables they declare.
    s << captured.str();
    // One integrand value per node feeds both sums; with 15 points the odd indices supply 7 Gauss
    // nodes. The absolute sum is scaled by |h| so that it stays non-negative when a > b. The error
    // floor is about 6e-6 times that sum, so a much smaller epsrel cannot be met unless epsabs
    // sets the tolerance. _err and _me sit in their own braces, so repeated blocks do not clash.
    s << "            float " << fv << " = " << value.str() << ";\n"
      << "            " << ak << " += " << prefix << "_wgk_full[" << j << "] * " << fv << ";\n"
      << "            " << rab << " += " << prefix << "_wgk_full[" << j << "] * fabsf(" << fv << ");\n"
      << "            if (" << j << " % 2 == 1) " << ag << " += " << prefix << "_wg_full[" << j << "] * " << fv << ";\n"
      << "        }\n"
      << "        " << ak << " *= " << hn << ";\n"
      << "        " << ag << " *= " << hn << ";\n"
      << "        " << rab << " *= fabsf(" << hn << ");\n"
      << "        { float _err = fabsf(" << ak << " - " << ag << ");\n"
      << "          if (" << rab << " > 1.175494e-38f / (50.0f * 1.192093e-07f)) {\n"
      << "              float _me = 50.0f * 1.192093e-07f * " << rab << ";\n"
      << "              if (_me > _err) _err = _me; }\n"
      << "          " << error << " = _err; }\n"
      << "        " << result << " = " << ak << ";\n"
      << "        } /* end subinterval */\n";
}

}  // namespace ulvane::core::functor
