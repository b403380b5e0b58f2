/*
 * Checks how a scattering database is written to and read back from its two files, one for
 * elements and one for materials, and how a database inside another archive refers to them. Tests
 * build files in a temporary directory, by saving a database or writing raw bytes, then load them
 * and compare lookups, error texts or the saved record. That record carries the two paths rather
 * than the content, so loading it needs a directory to find the files in. Several tests also pin
 * that a failed load keeps the previous content and paths.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <complex>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "support/element_database.h"
#include "support/error_of.h"
#include "support/round_trip.h"
#include "ulvane/core/serialization/archive.h"
#include "ulvane/scattering/mdb/database_path.h"
#include "ulvane/scattering/mdb/mdbh_h.h"

namespace {

using namespace test_database;
using namespace archive_bytes;
namespace fs = std::filesystem;
namespace mdb = ulvane::scattering::mdb;
namespace sz = ulvane::core::serialization;

std::string contents(const fs::path& path) {
    std::ifstream stream(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

// Creates missing parent directories first, so tests can name files in cut/, which the fixture
// does not make. The temporary stream closes at the end of the statement, so the bytes are in the
// file before the next load.
void put(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

mdb_t empty_database() { return mdb_t(std::make_unique<mdb::mdbh_h<mdb_t>>()); }

// The record of a database object inside another archive, as its save writes it.
std::string database_record(const std::string& material_path, const std::string& elements_file) {
    // The material path is written before the elements path, and tests pass either one as an empty
    // string to mean that there is no such file.
    return as_string(
        cat({u32(0), u32(0x80000001), text("mdb_handler"), u32(0), text(material_path), text(elements_file)}));
}

// Every lookup of the test database, as text, to compare two databases by.
std::string lookups(const mdb::abc_mdbi_h& db) {
    std::ostringstream out;
    out.precision(17);
    const mdb::radiation_t xrays{mdb::xray_radiation, 1.54};
    const mdb::radiation_t neutrons{mdb::neutron_radiation, 1.8};
    for (const element_t& entry :
         {element_t("Fe", 0, 54, 1.0f, 1), element_t("Fe", 0, 56, 1.0f, 1), element_t("O", 0, 16, 1.0f, 1)}) {
        const auto info = db.get_element(entry.name);
        out << entry.name << " " << info.getp()->get_name() << " " << info.getp()->get_atomic_number() << " "
            << db.get_element_mass(entry) << " " << db.get_forward_scattering_factor(entry, xrays) << " "
            << db.get_scattering_factor(entry, 2.0, xrays) << " " << db.get_forward_scattering_factor(entry, neutrons)
            << "\n";
    }
    // The number paired with each name list is the kind passed to get_record: 0 goes with the
    // amorphous names, 1 with the crystal names.
    for (const auto& [names, kind] : {std::pair{db.get_amorphous_names(), 0}, std::pair{db.get_crystal_names(), 1}})
        for (const auto& name : names) {
            // Of the unit cell only the first value is compared, and of each element's x only the
            // number of entries. A test that must notice other changes there needs them added
            // here.
            const auto record = db.get_record(name, kind).getp();
            out << name << " " << record->get_density() << " " << record->get_unit_cell().values[0];
            for (const auto& e : record->get_elements())
                out << " " << e.name << e.charge << "/" << e.isotope << "x" << e.repeats << "*" << e.occupation << "@"
                    << e.x.size();
            out << "\n";
        }
    return out.str();
}

class database_files_test : public ::testing::Test {
protected:
    void SetUp() override {
        register_database_classes();
        root = fs::temp_directory_path() / ("ulvane_mdb_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A crashed run may have left a directory of the same name behind, and its files would
        // show up in this test. a/sub is made here because saving does not create directories.
        fs::remove_all(root);
        fs::create_directories(root / "a" / "sub");
    }
    void TearDown() override { fs::remove_all(root); }

    // An empty name gives root with a trailing separator, which some tests pass as the directory
    // of a load.
    std::string at(const std::string& name) const { return (root / name).string(); }

    // The test database's two files in a/ (the material file in a/sub/), loaded from there.
    mdb_t loaded_from_a() {
        // The two loads take their file differently: the elements file is named relative to the
        // directory, while the material file is given by its full path along with the directory
        // from which its stored path is derived.
        const mdb_t source = make_database();
        source.getp()->save_elements_database(at("a/elements.bin"));
        source.getp()->save_material_database(at("a/sub/materials.bin"));
        mdb_t database = empty_database();
        database.getp()->load_elements_database("elements.bin", at("a"));
        database.getp()->load_material_database(at("a/sub/materials.bin"), at("a"));
        return database;
    }

    fs::path root;
};

TEST_F(database_files_test, save_then_load_gives_equal_lookups) {
    const mdb_t source = make_database();
    const mdb_t database = loaded_from_a();
    EXPECT_EQ(lookups(*database.getp()), lookups(*source.getp()));
    EXPECT_EQ(database.getp()->get_amorphous_names(), std::vector<std::string>{"rust"});
    // The paths are kept relative to the directory they were loaded from, and a clone keeps them.
    EXPECT_EQ(saved(database), database_record("sub/materials.bin", "elements.bin"));
    const std::unique_ptr<mdb_t> copy(database.clone());
    EXPECT_EQ(saved(*copy), saved(database));
    EXPECT_EQ(lookups(*copy->getp()), lookups(*source.getp()));
}

// Covers a failure halfway: by the time the material file fails, the elements file has already
// been read, so the new elements must be held back until both reads succeed. Element A exists only
// in the file on disk and would reveal an early commit.
TEST_F(database_files_test, a_database_object_that_fails_to_load_changes_nothing) {
    mdb_t other = empty_database();
    other.getp()->add_element("A", make_oxygen());
    other.getp()->save_elements_database(at("a/elements.bin"));
    put(root / "a/m.bin", std::string(2, '\0'));
    mdb_t database = make_database();
    const std::string before = lookups(*database.getp());
    // The database object's own fields: the elements file reads, the material file does not.
    read(as_string(cat({text("m.bin"), text("elements.bin")})), [&](sz::input_archive_t& ar) {
        ar.set_directory(at("a"));
        EXPECT_EQ(error_of([&] { database.getp()->load(ar, 0); }),
                  "Error while loading material database: Failed to read 4 bytes from input stream! Read 2");
    });
    EXPECT_EQ(lookups(*database.getp()), before);
    EXPECT_THROW(database.getp()->get_element("A"), std::out_of_range);
    EXPECT_EQ(saved(database), database_record("", ""));
}

TEST_F(database_files_test, empty_files) {
    const mdb_t database = empty_database();
    database.getp()->save_material_database(at("m.bin"));
    database.getp()->save_elements_database(at("e.bin"));
    // A leading 32-bit zero and six 64-bit zero counts make 4 + 6 * 8 = 52 bytes. The elements
    // file has one count, so 4 + 8 = 12 bytes.
    EXPECT_EQ(hex(contents(root / "m.bin")),
              hex(as_string(cat({u32(0), u64(0), u64(0), u64(0), u64(0), u64(0), u64(0)}))));
    EXPECT_EQ(contents(root / "m.bin").size(), 52u);
    EXPECT_EQ(hex(contents(root / "e.bin")), hex(as_string(cat({u32(0), u64(0)}))));

    mdb_t full = make_database();
    full.getp()->load_material_database(at("m.bin"), at(""));
    EXPECT_TRUE(full.getp()->get_amorphous_names().empty());
    EXPECT_TRUE(full.getp()->get_crystal_names().empty());
}

TEST_F(database_files_test, a_truncated_file_leaves_the_database_as_it_was) {
    mdb_t database = loaded_from_a();
    const std::string before = lookups(*database.getp());
    const std::string record_before = saved(database);
    const std::string material = contents(root / "a/sub/materials.bin");
    const std::string elements = contents(root / "a/elements.bin");
    // Cuts of 0 and 3 bytes fall short of the leading 4-byte field, 30 ends beyond it, and size -
    // 1 lacks only the last byte, so nothing may be committed before the whole file has been read.
    for (const std::size_t cut : {std::size_t{0}, std::size_t{3}, std::size_t{30}, material.size() - 1}) {
        put(root / "cut/m.bin", material.substr(0, cut));
        const std::string error =
            error_of([&] { database.getp()->load_material_database(at("cut/m.bin"), at("cut")); });
        // rfind with start 0 can match only at the beginning, which makes this a prefix test.
        EXPECT_EQ(error.rfind("Error while loading material database: ", 0), 0u) << cut << ": " << error;
    }
    // 11 bytes is one short of the 4-byte field plus the 8-byte count that open the file.
    for (const std::size_t cut : {std::size_t{0}, std::size_t{11}, elements.size() / 2, elements.size() - 1}) {
        put(root / "cut/e.bin", elements.substr(0, cut));
        const std::string error = error_of([&] { database.getp()->load_elements_database("e.bin", at("cut")); });
        EXPECT_EQ(error.rfind("Error while loading elements database: ", 0), 0u) << cut << ": " << error;
    }
    put(root / "cut/m.bin", "");
    EXPECT_EQ(error_of([&] { database.getp()->load_material_database(at("cut/m.bin"), at("cut")); }),
              "Error while loading material database: Failed to read 4 bytes from input stream! Read 0");
    EXPECT_EQ(error_of([&] { database.getp()->load_material_database(at("cut/none.bin"), at("cut")); }),
              "Error while loading material database: cannot open file for reading: " + at("cut/none.bin"));
    EXPECT_EQ(lookups(*database.getp()), before);
    EXPECT_EQ(saved(database), record_before);
}

TEST_F(database_files_test, record_lists_and_name_lists_must_match) {
    // Three zero counts, then a crystal name list with the single entry x, then two more zero
    // counts. Names and records are separate lists, so a file can disagree with itself.
    put(root / "m.bin", as_string(cat({u32(0), u64(0), u64(0), u64(0), u64(1), text("x"), u64(0), u64(0)})));
    EXPECT_EQ(error_of([&] { empty_database().getp()->load_material_database(at("m.bin"), at("")); }),
              "Error while loading material database: material database file holds 0 crystal records but 1 names");
}

TEST_F(database_files_test, a_count_beyond_the_file_is_refused) {
    // 1ull << 62 is 4611686018427387904, and nothing follows the count, hence 0 remaining bytes.
    // Multiplied by an item size of 4 it would wrap to 0 in 64 bits, so a check on that product
    // would miss it.
    put(root / "m.bin", as_string(cat({u32(0), u64(1ull << 62)})));
    EXPECT_EQ(error_of([&] { empty_database().getp()->load_material_database(at("m.bin"), at("")); }),
              "Error while loading material database: archive count 4611686018427387904 exceeds what the remaining "
              "0 bytes can hold");
}

TEST_F(database_files_test, a_repeated_symbol_keeps_its_first_record) {
    // The bytes are written by hand to get one symbol twice: a count of 2, then pairs of symbol
    // and element record. The load raises no error and ignores the second pair, so Fe stays iron.
    put(root / "e.bin", write([](sz::output_archive_t& ar) {
            sz::save_value(ar, std::uint32_t{0});
            sz::save_value(ar, std::uint64_t{2});
            sz::save_string(ar, "Fe");
            sz::save_element_info_t(ar, make_iron());
            sz::save_string(ar, "Fe");
            sz::save_element_info_t(ar, make_oxygen());
        }));
    mdb_t database = empty_database();
    database.getp()->load_elements_database("e.bin", root.string());
    EXPECT_EQ(database.getp()->get_element("Fe").getp()->get_name(), "Iron");
}

TEST_F(database_files_test, a_shared_factor_is_written_once_and_shared_again) {
    mdb_t database = empty_database();
    const sf_t shared = xray_table({100.0, 1000.0}, {1.0, 2.0}, {1.0, 2.0});
    for (const char* symbol : {"A", "B"}) {
        element_info_t element = make_oxygen();
        element.getp()->set_xray_factor(shared);
        database.getp()->add_element(symbol, element);
    }
    database.getp()->save_elements_database(at("e.bin"));
    const std::string bytes = contents(root / "e.bin");
    // The first and last position agree only if the class name occurs no more than once in the
    // file.
    EXPECT_EQ(bytes.find("xsf_handler"), bytes.rfind("xsf_handler"));

    mdb_t back = empty_database();
    back.getp()->load_elements_database("e.bin", root.string());
    EXPECT_EQ(back.getp()->get_element("A").getp()->get_xray_factor().get_hash_int(),
              back.getp()->get_element("B").getp()->get_xray_factor().get_hash_int());
}

TEST_F(database_files_test, save_errors_name_the_path) {
    const mdb_t database = make_database();
    const std::string path = at("missing/e.bin");
    EXPECT_EQ(error_of([&] { database.getp()->save_elements_database(path); }),
              "Error while saving elements database: cannot open file for writing: " + path);
    EXPECT_EQ(error_of([&] { database.getp()->save_material_database(path); }),
              "Error while saving material database: cannot open file for writing: " + path);
}

TEST(database_path, relative_paths) {
    struct row {
        std::string path, directory, stored;
    };
    // A path inside the directory is stored relative to it, after doubled separators and .. are
    // resolved: /db/sub/../m.bin in /db/ becomes m.bin. A path outside it keeps its absolute form,
    // and an empty directory leaves the path unchanged.
    for (const row& r :
         {row{"/db/materials.bin", "/db", "materials.bin"}, row{"/db//sub/m.bin", "/db", "sub/m.bin"},
          row{"/db/sub/../m.bin", "/db/", "m.bin"}, row{"/other/m.bin", "/db", "/other/m.bin"},
          row{"/dbx/m.bin", "/db", "/dbx/m.bin"},  // a sibling sharing the name's start
          row{"sub/m.bin", "", "sub/m.bin"}, row{"/db/m.bin", "", "/db/m.bin"}, row{"../m.bin", "", "../m.bin"}})
        EXPECT_EQ(mdb::path_relative_to(r.path, r.directory), r.stored) << r.path << " in " << r.directory;
    EXPECT_EQ(mdb::path_inside("data", "elements.bin"), fs::path("data") / "elements.bin");
    EXPECT_EQ(mdb::path_inside("", "elements.bin"), fs::path("elements.bin"));
    EXPECT_EQ(mdb::stored_path_location("/db", "/elsewhere/m.bin"), fs::path("/elsewhere/m.bin"));
}

TEST_F(database_files_test, an_archived_database_finds_its_files_next_to_the_archive) {
    // The record is taken while the files are in a/, then both are moved with their layout kept.
    // Since it names them by relative paths, loading it against b/ finds them there.
    const std::string record = saved(loaded_from_a());
    fs::create_directories(root / "b" / "sub");
    fs::rename(root / "a/elements.bin", root / "b/elements.bin");
    fs::rename(root / "a/sub/materials.bin", root / "b/sub/materials.bin");
    const mdb_t database = loaded<mdb_t>(record, (root / "b").string());
    EXPECT_EQ(lookups(*database.getp()), lookups(*make_database().getp()));
    EXPECT_EQ(saved(database), record);
}

TEST_F(database_files_test, an_archived_database_without_material_file_loads_its_elements) {
    make_database().getp()->save_elements_database(at("a/elements.bin"));
    // An empty material path skips the material file, so the load succeeds with only elements.bin
    // present and leaves the material lists empty.
    const mdb_t database = loaded<mdb_t>(database_record("", "elements.bin"), (root / "a").string());
    EXPECT_EQ(database.getp()->get_element("Fe").getp()->get_name(), "Iron");
    EXPECT_TRUE(database.getp()->get_amorphous_names().empty());
}

TEST_F(database_files_test, a_record_with_empty_paths_loads_the_empty_database) {
    const mdb_t database = loaded<mdb_t>(database_record("", ""), (root / "a").string());
    EXPECT_TRUE(database.getp()->get_amorphous_names().empty());
    EXPECT_TRUE(database.getp()->get_crystal_names().empty());
    EXPECT_ANY_THROW(database.getp()->get_element("Fe"));
    EXPECT_EQ(saved(database), database_record("", ""));
}

TEST_F(database_files_test, an_absolute_material_path_is_read_where_it_is) {
    const mdb_t source = make_database();
    source.getp()->save_elements_database(at("a/elements.bin"));
    // Lies in root, outside the a/ directory passed to the load. Its absolute path is accepted and
    // written back unchanged, whereas an elements path has to stay inside its directory.
    source.getp()->save_material_database(at("elsewhere.bin"));
    const mdb_t database = loaded<mdb_t>(database_record(at("elsewhere.bin"), "elements.bin"), (root / "a").string());
    EXPECT_EQ(database.getp()->get_crystal_names(), std::vector<std::string>{"iron"});
    EXPECT_EQ(saved(database), database_record(at("elsewhere.bin"), "elements.bin"));
}

TEST_F(database_files_test, stored_paths_may_not_leave_their_directory) {
    const mdb_t source = make_database();
    // Files really exist at the places the escaping paths lead to, so the errors must come from
    // the path check and not from a failed open. a/elements.bin is there so that only the material
    // path can fail in the last case.
    source.getp()->save_elements_database(at("elements.bin"));
    source.getp()->save_material_database(at("materials.bin"));
    source.getp()->save_elements_database(at("a/elements.bin"));
    const std::string a = at("a");
    const std::string outside =
        "Error while loading elements database: path '../elements.bin' is not inside the "
        "directory '" +
        a + "' it is resolved against";

    EXPECT_EQ(error_of([&] { empty_database().getp()->load_elements_database("../elements.bin", a); }), outside);
    EXPECT_EQ(error_of([&] { empty_database().getp()->load_elements_database(at("elements.bin"), a); }),
              "Error while loading elements database: path '" + at("elements.bin") + "' is not inside the directory '" +
                  a + "' it is resolved against");

    // A handle that fails to load keeps the database it had.
    mdb_t database = make_database();
    // The hash stands for the object behind the handle: an equal value after the failure shows
    // that the handle was not switched to a half-loaded database.
    const std::uint64_t identity = database.get_hash_int();
    std::istringstream stream(database_record("", "../elements.bin"));
    sz::input_archive_t ar(stream);
    ar.set_directory(a);
    EXPECT_EQ(error_of([&] { sz::load_mdb_t(ar, database); }), outside);
    EXPECT_EQ(database.get_hash_int(), identity);
    EXPECT_EQ(database.getp()->get_crystal_names(), std::vector<std::string>{"iron"});

    EXPECT_EQ(error_of([&] {
                  loaded<mdb_t>(database_record("sub/../../materials.bin", "elements.bin"), (root / "a").string());
              }),
              "Error while loading material database: path 'sub/../../materials.bin' is not inside the directory '" +
                  a + "' it is resolved against");
}

}  // namespace
