/*
 * Tests an element's record of isotopes, ions and scattering factors, first in memory and then
 * through an archive. The in-memory cases fix what repeated or unknown keys do and when the
 * natural mixture, isotope 0, has a factor. Many checks ask whether two handles refer to one
 * factor object rather than whether values agree, since clones and archived records are expected
 * to keep factors shared.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "support/element_database.h"
#include "support/error_of.h"
#include "support/round_trip.h"
#include "ulvane/scattering/mdb/element_info_h.h"

namespace {

using namespace test_database;
namespace mdb = ulvane::scattering::mdb;
namespace sz = ulvane::core::serialization;

element_info_t blank_element() {
    return element_info_t(std::make_unique<mdb::element_info_h<element_info_t>>("Iron", "Ferrum", 26));
}

// The search resumes one character after each hit, so overlapping matches count as well.
int occurrences(const std::string& text, const std::string& part) {
    int count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// Two empty handles do not count as the same, so a missing factor cannot pass for a shared one.
bool same_implementation(const sf_t& a, const sf_t& b) { return !a.empty() && a.get_hash_int() == b.get_hash_int(); }

TEST(element_info, a_duplicate_isotope_keeps_the_first_entry) {
    element_info_t fe = blank_element();
    const sf_t f = constant_neutron(9.45);
    fe.getp()->add_isotope(56, 55.93f, f);
    EXPECT_EQ(error_of([&] { fe.getp()->add_isotope(56, 56.0f, constant_neutron(1.0)); }), "isotope 56 already exists");
    EXPECT_EQ(fe.getp()->get_isotope_mass(56), 55.93f);
    EXPECT_TRUE(same_implementation(fe.getp()->get_isotope_factor(56), f));
}

TEST(element_info, a_mass_without_factor_can_get_its_factor_later) {
    element_info_t fe = blank_element();
    fe.getp()->add_isotope(56, 55.93f);
    const sf_t g = constant_neutron(9.45);
    // Isotope 56 has a mass but no factor yet, so this call is not a duplicate. It fills in the
    // factor and keeps the first mass, 55.93, ignoring the 56.0 passed here.
    fe.getp()->add_isotope(56, 56.0f, g);
    EXPECT_EQ(fe.getp()->get_isotope_mass(56), 55.93f);
    EXPECT_TRUE(same_implementation(fe.getp()->get_isotope_factor(56), g));
}

TEST(element_info, a_duplicate_ion_keeps_the_first_entry) {
    element_info_t fe = blank_element();
    fe.getp()->add_ion(0);
    // Unlike an isotope, an ion cannot get its factor later: adding charge 0 without one already
    // occupies the entry.
    EXPECT_EQ(error_of([&] { fe.getp()->add_ion(0, cromermann({26.0})); }), "ion 0 already exists");
    EXPECT_TRUE(fe.getp()->get_ion_factor(0).empty());

    const sfq_t f = cromermann({23.0});
    fe.getp()->add_ion(-2, f);
    EXPECT_EQ(error_of([&] { fe.getp()->add_ion(-2, cromermann({1.0})); }), "ion -2 already exists");
    EXPECT_EQ(fe.getp()->get_ion_factor(-2).get_hash_int(), f.get_hash_int());
    EXPECT_TRUE(fe.getp()->get_ion_factor(5).empty());
}

TEST(element_info, natural_mixture_of_a_single_isotope) {
    element_info_t fe = blank_element();
    // Each factor's value equals its mass number, which shows which isotope a lookup returned.
    // With four isotopes, isotope 0 has no factor; with a single one, as below, that isotope's
    // factor serves as the mixture.
    for (const int a : {54, 56, 57, 58}) fe.getp()->add_isotope(a, static_cast<float>(a), constant_neutron(a));
    EXPECT_TRUE(fe.getp()->get_isotope_factor(0).empty());
    EXPECT_EQ(fe.getp()->get_isotope_factor(57).get_value(1.0), 57.0);

    element_info_t co = blank_element();
    const sf_t f = constant_neutron(2.49);
    co.getp()->add_isotope(27, 58.93f, f);
    EXPECT_TRUE(same_implementation(co.getp()->get_isotope_factor(0), f));
    EXPECT_TRUE(same_implementation(co.getp()->get_isotope_factor(27), f));
    EXPECT_TRUE(co.getp()->get_isotope_factor(28).empty());
    EXPECT_TRUE(std::isnan(co.getp()->get_isotope_mass(1)));
}

TEST(element_info, clone_copies_the_tables_and_shares_the_factors) {
    const element_info_t fe = make_iron();
    const std::unique_ptr<element_info_t> copy(fe.clone());
    // Added to the copy only: the last check of the test would fail if the two shared one isotope
    // table.
    copy->getp()->add_isotope(57, 56.935f, constant_neutron(2.3));
    EXPECT_EQ(copy->getp()->get_name(), "Iron");
    EXPECT_EQ(copy->getp()->get_second_name(), "Ferrum");
    EXPECT_EQ(copy->getp()->get_atomic_number(), 26);
    EXPECT_TRUE(same_implementation(copy->getp()->get_xray_factor(), fe.getp()->get_xray_factor()));
    EXPECT_TRUE(same_implementation(copy->getp()->get_isotope_factor(54), fe.getp()->get_isotope_factor(54)));
    EXPECT_TRUE(fe.getp()->get_isotope_factor(57).empty());
}

class element_record_test : public ::testing::Test {
protected:
    void SetUp() override { register_database_classes(); }
};

TEST_F(element_record_test, round_trip_keeps_every_entry) {
    element_info_t fe = make_iron();
    const sf_t shared = constant_neutron(0.4);
    fe.getp()->add_isotope(57, 56.935398f, shared);
    fe.getp()->add_isotope(58, 57.933274f, shared);
    // A mass without a factor has to survive the round trip as such, with the factor still empty.
    fe.getp()->add_isotope(60, 59.934f);
    const auto bytes = archive_bytes::write([&](sz::output_archive_t& ar) { sz::save_element_info_t(ar, fe); });
    // The factors of 54 and 56 and the one shared by 57 and 58, each written once.
    EXPECT_EQ(occurrences(bytes, "nsf_const_handler"), 3);

    const element_info_t back = archive_bytes::loaded<element_info_t>(bytes);
    const auto& h = *back.getp();
    EXPECT_EQ(h.get_name(), "Iron");
    EXPECT_EQ(h.get_second_name(), "Ferrum");
    EXPECT_EQ(h.get_atomic_number(), 26);
    for (const int a : {54, 56, 57, 58, 60}) EXPECT_EQ(h.get_isotope_mass(a), fe.getp()->get_isotope_mass(a)) << a;
    EXPECT_TRUE(h.get_isotope_factor(60).empty());
    EXPECT_EQ(h.get_isotope_factor(56).get_value(1.0), std::complex<double>(10.1, -0.001));
    EXPECT_TRUE(same_implementation(h.get_isotope_factor(57), h.get_isotope_factor(58)));
    EXPECT_EQ(h.get_ion_factor(0).get_value(0.0), 26.0);
    EXPECT_TRUE(h.get_ion_factor(3).empty());
    // Values are compared here because loading creates new factor objects; identity can be checked
    // only between handles from the same load, as for 57 and 58 above.
    EXPECT_EQ(h.get_xray_factor().get_value(1.54), fe.getp()->get_xray_factor().get_value(1.54));
}

TEST_F(element_record_test, layout_of_a_small_record) {
    using namespace archive_bytes;
    element_info_t h(std::make_unique<mdb::element_info_h<element_info_t>>("H", "", 1));
    h.getp()->add_isotope(1, 1.5f);
    const auto written = write([&](sz::output_archive_t& ar) { sz::save_element_info_t(ar, h); });
    // Spells out the record field by field, so that a change of the file layout fails here even if
    // saving and loading still agree with each other.
    const bytes_t expected = cat({u32(0), u32(0x80000001), text("element_info_handler"), u32(0), text("H"), text(""),
                                  u32(1), u64(1), u32(1), u32(0x3fc00000),  // mass 1.5 as f32
                                  u32(0), u32(0),                           // empty X-ray factor
                                  u64(0), u64(0)});
    EXPECT_EQ(hex(written), hex(as_string(expected)));
}

}  // namespace
