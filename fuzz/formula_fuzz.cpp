// The chemical formula parser over arbitrary text, through the entries it gives a record.
#include <cctype>

#include "fuzz/fuzz_support.h"
#include "ulvane/scattering/mdb/formula_record.h"

namespace {

// An uppercase letter followed by nothing but lowercase ones: "H" and "Ni" pass, while "", "ni"
// and "NI" fail. The casts keep bytes above 127 from reaching the cctype calls as negative values,
// which is undefined.
bool symbol_form(const std::string& symbol) {
    if (symbol.empty() || !std::isupper(static_cast<unsigned char>(symbol[0]))) return false;
    for (std::size_t i = 1; i < symbol.size(); ++i)
        if (!std::islower(static_cast<unsigned char>(symbol[i]))) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string formula(reinterpret_cast<const char*>(data), size);
    std::vector<ulvane::scattering::mdb::element_t> elements;
    try {
        elements = ulvane::scattering::mdb::formula_elements(formula);
    } catch (const std::exception&) {
        // Refusing a formula with an exception is a valid result; only accepted ones are checked
        // below.
        return 0;
    }
    if (elements.empty()) ulvane_fuzz::fault("no elements accepted", formula);
    for (const auto& e : elements) {
        if (!symbol_form(e.name)) ulvane_fuzz::fault("symbol of a wrong form", e.name);
        // Occupation must lie in (0, 1]; the negated comparison also catches NaN, which `<= 0.0f`
        // would let through.
        if (e.repeats < 1 || !(e.occupation > 0.0f) || e.occupation > 1.0f || e.isotope < 0)
            ulvane_fuzz::fault("entry out of range", formula);
        if (formula.find(e.name) == std::string::npos) ulvane_fuzz::fault("symbol not in the formula", e.name);
    }
    return 0;
}
