/*
 * Saves materials together with the databases they read and checks that the loaded ones give the
 * same neutron and X-ray SLDs to the last bit, even with the database files gone. save_part writes
 * the distinct databases of a list ahead of the material records, and load_part reads them back in
 * that order. The fixture gives each test a scratch directory and runs the round trip, deleting
 * the directory between saving and loading. Further tests check that a database used by several
 * records is stored once and that malformed database entries are refused with an exact message.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <complex>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "scattering/material/mdb_materials.h"
#include "support/archive_bytes.h"
#include "support/error_of.h"
#include "ulvane/core/serialization/archive.h"
#include "ulvane/core/serialization/member_records.h"
#include "ulvane/scattering/mdb/carried_databases.h"

namespace {

using namespace test_mdb_materials;
using namespace archive_bytes;
namespace fs = std::filesystem;
namespace sz = ulvane::core::serialization;

// Silicon as the second database of the tests has it: another mass, scattering length and X-ray
// factors than the first one's.
constexpr element_data other_silicon{"Si", 14, 29.9f, 6.2, 15.5, 0.71};

// H, O, the given silicon, and the records "water" and "silica".
mdb_t database_with(const element_data& si) {
    mdb_t database(std::make_unique<mdb::mdbh_h<mdb_t>>());
    auto& h = *database.getp();
    for (const element_data* e : {&hydrogen, &oxygen, &si}) h.add_element(e->symbol, make_element(*e));
    h.add_record(amorphous_record("water", 0.997, {entry(hydrogen, 2), entry(oxygen, 1)}));
    // The entry takes only the symbol from si, so this record is the same for both silicons. What
    // sets two such databases apart is the element data added above.
    h.add_record(amorphous_record("silica", 2.2, {entry(si, 1), entry(oxygen, 2)}));
    return database;
}

// A material of the record "silica" of `database`, and the database it reads.
struct database_material {
    material_t material;
    mdb_t database;
};

database_material silica_of(const mdb_t& database) {
    return {fixed_record(database, database.get_record("silica")), database};
}

// A material's neutron and X-ray SLD, every bit of them (hexadecimal floating point), or the
// error that computing them raises.
std::string sld_bits(const material_t& material) {
    try {
        // Equal hexadecimal strings mean equal values; the default format of six digits would hide
        // small differences.
        std::ostringstream bits;
        bits << std::hexfloat;
        for (const source_t& source : {neutrons(), xrays()}) bits << material.getp()->get_sld(source) << " ";
        return bits.str();
    } catch (const std::exception& error) {
        // The message replaces whatever the stream already held, so a material that fails is
        // compared as text like the others and does not end the test.
        return std::string("error: ") + error.what();
    }
}

std::string sld_bits(const std::vector<database_material>& pieces) {
    std::string bits;
    for (const auto& piece : pieces) bits += sld_bits(piece.material) + "\n";
    return bits;
}

// A pickle's part of a record that holds the materials, as the wrappers write it: the databases
// that the materials read, then the materials' records.
void save_part(sz::output_archive_t& ar, const std::vector<database_material>& pieces) {
    // The distinct databases in the order of first use, told apart by pointer and not by content:
    // two databases with equal contents are both written, while one read by two materials goes
    // once.
    std::vector<std::shared_ptr<const mdb::abc_mdbi_h>> databases;
    for (const auto& piece : pieces)
        if (std::find(databases.begin(), databases.end(), piece.database.get_shared()) == databases.end())
            databases.push_back(piece.database.get_shared());
    mdb::save_carried_databases(ar, databases);
    for (const auto& piece : pieces) sz::save_record(ar, piece.material);
}

std::vector<material_t> load_part(sz::input_archive_t& ar, std::size_t count) {
    // Read first, as save_part wrote it, and kept alive until the last material is loaded.
    // save_part stores no number of materials, so count has to match the number saved.
    const mdb::carried_databases_t databases(ar);
    std::vector<material_t> materials(count);
    for (auto& material : materials) sz::load_record(ar, material);
    return materials;
}

// Changes the working directory for its lifetime.
class working_directory_t {
public:
    // The old directory is stored before the change, for the destructor to return to. The working
    // directory belongs to the whole process, so relative paths used anywhere during this lifetime
    // resolve against the new one.
    explicit working_directory_t(const fs::path& directory) : m_previous(fs::current_path()) {
        fs::current_path(directory);
    }
    ~working_directory_t() { fs::current_path(m_previous); }
    working_directory_t(const working_directory_t&) = delete;
    working_directory_t& operator=(const working_directory_t&) = delete;

private:
    fs::path m_previous;
};

class carried_databases_test : public ::testing::Test {
protected:
    void SetUp() override {
        register_mdb_material_test_classes();
        // The process id and the test's name keep parallel runs apart; the removal below clears
        // what an earlier process with the same id may have left.
        root = fs::temp_directory_path() / ("ulvane_carried_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root);
    }
    void TearDown() override { fs::remove_all(root); }

public:
    // `database` written as elements.db and materials.db into `directory` (below the root) and read
    // back from there, as a database read from disk is.
    mdb_t read_from_files(const mdb_t& database, const std::string& directory) {
        const fs::path dir = root / directory;
        fs::create_directories(dir);
        database.getp()->save_elements_database((dir / "elements.db").string());
        database.getp()->save_material_database((dir / "materials.db").string());
        mdb_t read(std::make_unique<mdb::mdbh_h<mdb_t>>());
        read.getp()->load_elements_database("elements.db", dir.string());
        read.getp()->load_material_database((dir / "materials.db").string(), dir.string());
        return read;
    }

    // The SLDs of the materials of one part, as they were and as pickled and loaded once the
    // database files are gone.
    std::pair<std::string, std::string> slds_after_a_pickle(const std::vector<database_material>& pieces) {
        const std::string before = sld_bits(pieces);
        const std::string bytes = write([&](sz::output_archive_t& ar) { save_part(ar, pieces); });
        // From here on the bytes are all there is: a load that went back to the files would find
        // none, and its error would become the text to compare.
        fs::remove_all(root);
        std::string after;
        read(bytes, [&](sz::input_archive_t& ar) {
            try {
                for (const material_t& material : load_part(ar, pieces.size())) after += sld_bits(material) + "\n";
            } catch (const std::exception& error) {
                after = std::string("error: ") + error.what();
            }
        });
        return {before, after};
    }

    // Public because the rows' lambdas reach it through a reference to this base fixture. Their
    // code belongs to a class derived from it, and protected access from there would need a
    // reference to the derived type.
    fs::path root;
};

// Each row gives what it should see and what it sees.
struct row {
    const char* name;
    std::function<std::pair<std::string, std::string>(carried_databases_test&)> run;
};

TEST_F(carried_databases_test, a_pickled_database_loads_as_it_was) {
    const row rows[] = {
        {"two databases whose files have the same names, in two directories",
         [](carried_databases_test& t) {
             const std::vector<database_material> two{
                 silica_of(t.read_from_files(database_with(silicon), "first")),
                 silica_of(t.read_from_files(database_with(other_silicon), "second"))};
             // If the two SLDs were equal, a load that mixed up the two databases would go
             // unnoticed.
             EXPECT_NE(sld_bits(two[0].material), sld_bits(two[1].material));
             return t.slds_after_a_pickle(two);
         }},
        {"a database built in memory",
         [](carried_databases_test& t) {
             // The second material finds its record in the database by name.
             const mdb_t database = database_with(silicon);
             return t.slds_after_a_pickle({silica_of(database), {by_mid_density(database, "water"), database}});
         }},
        {"a material file read through a relative path that leaves the directory",
         [](carried_databases_test& t) {
             const mdb_t source = database_with(other_silicon);
             fs::create_directories(t.root / "work");
             fs::create_directories(t.root / "shared");
             source.getp()->save_elements_database((t.root / "work/elements.db").string());
             source.getp()->save_material_database((t.root / "shared/materials.db").string());
             mdb_t database(std::make_unique<mdb::mdbh_h<mdb_t>>());
             {
                 // The relative paths below resolve against "work" only within this block. It ends
                 // before the pickle, so saving and loading run with the previous working
                 // directory.
                 const working_directory_t in_work(t.root / "work");
                 database.getp()->load_elements_database("elements.db", ".");
                 database.getp()->load_material_database("../shared/materials.db", ".");
             }
             return t.slds_after_a_pickle({silica_of(database)});
         }},
        {"a material file read through an absolute path",
         [](carried_databases_test& t) {
             mdb_t database = t.read_from_files(database_with(other_silicon), "absolute");
             // The directory given here is not where the file lies: the absolute path has to be
             // enough to find it.
             database.getp()->load_material_database((t.root / "absolute/materials.db").string(), "/elsewhere");
             return t.slds_after_a_pickle({{by_mid_density(database, "silica"), database}});
         }},
        {"the archive's directory after the files of an older pickle",
         [](carried_databases_test& t) {
             // Such a pickle carried each file under its stored name ahead of the record.
             const fs::path dir = t.root / "older";
             fs::create_directories(dir);
             database_with(silicon).getp()->save_elements_database((dir / "elements.db").string());
             std::ostringstream file;
             file << std::ifstream(dir / "elements.db", std::ios::binary).rdbuf();
             mdb_t database(std::make_unique<mdb::mdbh_h<mdb_t>>());
             database.getp()->load_elements_database("elements.db", dir.string());
             const std::string bytes = write([&](sz::output_archive_t& ar) {
                 // The number of files, with the top bit clear, where the crafted archives of the
                 // last test set 0x80000000. The file's name and contents follow, then the
                 // database's own record.
                 sz::save_value(ar, std::uint32_t{1});
                 sz::save_string(ar, "elements.db");
                 sz::save_string(ar, file.str());
                 sz::save_record(ar, database);
             });
             fs::remove_all(dir);
             std::pair<std::string, std::string> seen{"Si\n/the/archive's/own\n", ""};
             read(bytes, [&](sz::input_archive_t& ar) {
                 // Set before the carried files are read, so that the end of the inner block can
                 // be checked: once `databases` is destroyed, the archive has to report this
                 // directory again.
                 ar.set_directory("/the/archive's/own");
                 {
                     const mdb::carried_databases_t databases(ar);
                     mdb_t loaded;
                     sz::load_record(ar, loaded);
                     seen.second = loaded.getp()->get_element("Si").getp()->get_name() + "\n";
                 }
                 seen.second += ar.directory() + "\n";
             });
             return seen;
         }},
    };
    for (const row& r : rows) {
        const auto [want, got] = r.run(*this);
        EXPECT_EQ(got, want) << r.name;
        fs::create_directories(root);
    }
}

TEST_F(carried_databases_test, a_database_read_by_several_records_goes_once_and_is_shared_again) {
    const mdb_t database = read_from_files(database_with(silicon), "one");
    const std::vector<database_material> first{silica_of(database), {by_mid_density(database, "water"), database}};
    const std::vector<database_material> second{silica_of(database)};
    // Both parts and the bare database go into one archive, which keeps track of the pointers it
    // has written: the first use stores the database and the later ones refer to it.
    const std::string bytes = write([&](sz::output_archive_t& ar) {
        save_part(ar, first);
        save_part(ar, second);
        sz::save_record(ar, database);
    });
    // The first and the last place of the class name agree if it occurs at most once. They also
    // agree, as npos, if it does not occur, which the next line rules out.
    EXPECT_EQ(bytes.find("mdb_handler"), bytes.rfind("mdb_handler"));
    EXPECT_NE(bytes.find("mdb_handler"), std::string::npos);
    read(bytes, [&](sz::input_archive_t& ar) {
        std::vector<material_t> loaded = load_part(ar, first.size());
        loaded.push_back(load_part(ar, second.size()).front());
        mdb_t loaded_database;
        sz::load_record(ar, loaded_database);
        EXPECT_EQ(sld_bits(loaded[0]), sld_bits(first[0].material));
        // Emptied, the one loaded database leaves every material without its elements.
        loaded_database.getp()->clear_elements_database();
        // rfind from position 0 tests for a prefix. The three materials, from both parts, fail
        // together because they hold the very database just emptied and not copies of it.
        for (const material_t& material : loaded)
            EXPECT_EQ(sld_bits(material).rfind("error: Error while calculating scattering factor for ", 0), 0u);
    });
}

TEST_F(carried_databases_test, what_is_not_a_database_is_refused) {
    struct crafted {
        const char* name;
        std::uint32_t databases;
        std::function<void(sz::output_archive_t&)> body;
        std::string error;
    };
    const crafted rows[] = {
        {"the null pointer id", 1, [](sz::output_archive_t& ar) { sz::save_value(ar, std::uint32_t{0}); },
         "archive carried database has the null pointer id"},
        {"a class that is no database", 1,
         [](sz::output_archive_t& ar) {
             // The top bit marks the first appearance of a pointer, here with id 1, so a class
             // name follows it.
             sz::save_value(ar, std::uint32_t{0x80000001});
             sz::save_string(ar, "amorphous_record_handler");
         },
         "serializing failed: class \"amorphous_record_handler\" is not a ulvane::scattering::mdb::abc_mdbi_h"},
        {"an id read as something else", 2,
         [](sz::output_archive_t& ar) {
             // A database of one record, the archive's id 2.
             const auto database = std::make_shared<mdb::mdbh_h<mdb_t>>();
             database->add_record(amorphous_record("water", 0.997, {entry(hydrogen, 2), entry(oxygen, 1)}));
             // Registered ahead of its contents, the database gets id 1, and the record saved by
             // save_with_tables gets id 2. The last value of this row relies on that order.
             sz::save_value(ar, ar.registerSharedPointer(database));
             sz::save_string(ar, "mdb_handler");
             database->save_with_tables(ar);
             // Without the top bit this refers back to pointer 2, a record, in the place of the
             // second announced database.
             sz::save_value(ar, std::uint32_t{2});
         },
         "archive pointer id 2 was loaded as ulvane::scattering::mdb::abc_record_i, not as "
         "ulvane::scattering::mdb::abc_mdbi_h"},
    };
    for (const crafted& r : rows) {
        const std::string bytes = write([&](sz::output_archive_t& ar) {
            // The top bit marks this form of the part, and the lower bits hold the number of
            // databases that the reader should expect.
            sz::save_value(ar, 0x80000000u | r.databases);
            r.body(ar);
        });
        read(bytes, [&](sz::input_archive_t& ar) {
            EXPECT_EQ(error_of([&] { const mdb::carried_databases_t databases(ar); }), r.error) << r.name;
        });
    }
}

}  // namespace
