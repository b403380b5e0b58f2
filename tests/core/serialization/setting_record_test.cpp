/*
 * Pins down the archive form of settings byte by byte and checks what a loaded setting does
 * afterwards. Tests either save settings and compare the bytes with a hand-built record, or feed
 * such a record to the loader and examine the result. Objects are numbered within one archive: a
 * first occurrence sets the top bit of its id and carries the record, and a later one is the bare
 * id. Linked settings, shared handles and the refusal of cycles rest on that numbering. The class
 * registry is shared state that the fixture fills before each test.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

#include <unistd.h>

#include "support/archive_bytes.h"
#include "support/error_of.h"
#include "ulvane/core/entities/scoped_connection_t.h"
#include "ulvane/core/entities/setting_h.h"
#include "ulvane/core/entities/setting_t.h"
#include "ulvane/core/entities/ulvane_exc.h"
#include "ulvane/core/serialization/handlers.h"

namespace {

using namespace archive_bytes;
using namespace ulvane::core;
using namespace ulvane::core::entities;
using serialization::input_archive_t;
using serialization::load_setting_t;
using serialization::output_archive_t;
using serialization::save_setting_t;

class setting_record_test : public ::testing::Test {
protected:
    // googletest calls this before each test of the fixture, so registration is repeated when
    // several tests run in one process. Records name their class as text, and the tests look those
    // names up in the registry.
    void SetUp() override { register_setting_classes(); }
};

// Reads one setting from the start of the bytes. An exception from the loader passes through to
// the caller, which the test of refused links depends on.
setting_t loaded_setting(const std::string& bytes) {
    setting_t setting;
    read(bytes, [&](input_archive_t& ar) { load_setting_t(ar, setting); });
    return setting;
}

TEST_F(setting_record_test, a_string_setting_saved_twice) {
    const setting_t name = setting_t::make_from_strings("Name", "box", "");
    const std::string written = write([&](output_archive_t& ar) {
        save_setting_t(ar, name);
        save_setting_t(ar, name);
    });
    EXPECT_EQ(hex(written), hex(as_string(cat({
                                u32(0),                                           // version of setting_t
                                u32(0x80000001), text("setting_handler_string"),  // id 1, first occurrence
                                u32(0),                                           // version of the string setting
                                text("Name"), text("box"), text(""), bytes_t{0},  // fields, not read-only
                                u32(0),                                           // no linked setting
                                u32(1),                                           // the second save: bare id
                            }))));
    // A text is an 8-byte length followed by its characters. The four texts take 32 bytes of
    // lengths and 22 + 4 + 3 + 0 characters, the five 32-bit numbers 20 bytes and the flag 1,
    // which makes 82. The second save adds just 4 of them.
    EXPECT_EQ(written.size(), 82u);

    setting_t first, second;
    read(written, [&](input_archive_t& ar) {
        load_setting_t(ar, first);
        load_setting_t(ar, second);
    });
    // The second load has nothing but id 1 to go on, so equal hashes show that it was resolved to
    // the setting already read.
    EXPECT_EQ(first.get_hash_int(), second.get_hash_int());
    EXPECT_EQ(first.get_string_value(), "box");
}

TEST_F(setting_record_test, an_empty_handle_is_its_version_and_id_0) {
    const std::string written = write([](output_archive_t& ar) { save_setting_t(ar, setting_t()); });
    EXPECT_EQ(hex(written), "00 00 00 00 00 00 00 00");
    EXPECT_TRUE(loaded_setting(written).empty());
}

setting_t file_path_setting(std::string value) {
    return setting_t(std::make_unique<file_path_setting_h<setting_t>>("File", std::move(value), "input", false));
}

TEST_F(setting_record_test, every_setting_class_round_trips) {
    using std::make_unique;
    // One setting for each of the nine registered classes. Names differ, and both states of the
    // read-only flag occur, so a swapped record or a dropped flag shows up. The file path is empty
    // and so needs no file on disk.
    const std::vector<setting_t> settings = {
        setting_t(make_unique<setting_h<setting_t, double>>("d", 2.5, "double", true)),
        setting_t(make_unique<setting_h<setting_t, int>>("i", -3, "int", false)),
        setting_t::make_from_strings("s", "text", "string"),
        setting_t(make_unique<setting_h<setting_t, bool>>("b", true, "bool", false)),
        setting_t::make_bound_double("bd", 0.25, -1.0, 1.0, "bound double", true),
        setting_t::make_bound_int("bi", 7, 0, 1000, "bound int", false),
        setting_t::make_int_option("oi", array_t<int>::make_from_vector({4, 0, 8}), "int options"),
        setting_t::make_string_option("os", "cpu", array_t<std::string>::make_from_vector({"cpu", "gpu"}), "device"),
        file_path_setting(""),
    };
    const std::string written = write([&](output_archive_t& ar) {
        for (const auto& s : settings) save_setting_t(ar, s);
    });
    std::vector<setting_t> loaded(settings.size());
    read(written, [&](input_archive_t& ar) {
        for (auto& s : loaded) load_setting_t(ar, s);
    });
    for (std::size_t i = 0; i < settings.size(); ++i) {
        const auto* a = settings[i].getp();
        const auto* b = loaded[i].getp();
        // Compares dynamic classes: typeid is applied to the objects, not to the pointers. Without
        // it, a bound setting that came back as another class would be noticed only through its
        // limits.
        EXPECT_EQ(typeid(*b), typeid(*a)) << i;
        EXPECT_EQ(b->get_name(), a->get_name()) << i;
        EXPECT_EQ(b->get_value(), a->get_value()) << i;
        EXPECT_EQ(b->get_description(), a->get_description()) << i;
        EXPECT_EQ(b->is_read_only(), a->is_read_only()) << i;
        EXPECT_EQ(b->get_limits(), a->get_limits()) << i;
        EXPECT_EQ(b->get_options(), a->get_options()) << i;
    }
}

TEST_F(setting_record_test, a_base_class_version_is_written_once) {
    const setting_t plain(std::make_unique<setting_h<setting_t, int>>("i", 1, "", false));
    const setting_t bound = setting_t::make_bound_int("b", 2, 0, 3, "", false);
    const setting_t options = setting_t::make_int_option("o", array_t<int>::make_from_vector({0}), "");
    const std::string written = write([&](output_archive_t& ar) {
        save_setting_t(ar, plain);
        save_setting_t(ar, bound);
        save_setting_t(ar, options);
    });
    // The part that the three int classes share, ending with the flag and the id 0 of an absent
    // link. What a derived class adds follows it: the limits 0 and 3 for the bound setting, the
    // array of options for the last.
    const auto int_fields = [](const char* name, std::uint32_t value) {
        return cat({text(name), u32(value), text(""), bytes_t{0}, u32(0)});
    };
    EXPECT_EQ(hex(written), hex(as_string(cat({
                                u32(0),
                                u32(0x80000001),
                                text("setting_handler_int"),
                                u32(0),
                                int_fields("i", 1),
                                u32(0x80000002),
                                text("bound_setting_handler_int"),
                                u32(0),  // own version; the base's is known
                                int_fields("b", 2),
                                u32(0),
                                u32(3),
                                u32(0x80000003),
                                text("option_setting_handler_int"),
                                u32(0),
                                int_fields("o", 0),
                                u32(0),
                                u64(1),
                                u64(1),
                                u64(1),
                                u32(0),  // array_t<int>: version, size, rows, cols, element
                            }))));
}

TEST_F(setting_record_test, default_instances_are_read_only_until_loaded) {
    const Handlers& registry = serialization::handlers();
    // Goes from name to hash to factory. The pointer passes through event_dispatcher_i because
    // dynamic_cast needs a polymorphic source type to reach abc_setting_i. The unique_ptr then
    // takes ownership of the new object.
    const auto create = [&](const char* name) {
        const auto hash = registry.nameToHash.at(name);
        auto* made = static_cast<event_dispatcher_i*>(registry.hashToFactory.at(hash)());
        return setting_t(std::unique_ptr<abc_setting_i<setting_t>>(dynamic_cast<abc_setting_i<setting_t>*>(made)));
    };
    const char* names[] = {"setting_handler_double",     "setting_handler_int",           "setting_handler_string",
                           "setting_handler_bool",       "bound_setting_handler_double",  "bound_setting_handler_int",
                           "option_setting_handler_int", "option_setting_handler_string", "file_path_setting_handler"};
    for (const char* name : names) {
        const setting_t s = create(name);
        EXPECT_TRUE(s.getp()->is_read_only()) << name;
        EXPECT_EQ(s.getp()->get_name(), "") << name;
        EXPECT_TRUE(s.getp()->get_options().empty()) << name;
    }
    EXPECT_EQ(create("setting_handler_int").get_int_value(), 0);
    EXPECT_EQ(create("bound_setting_handler_double").getp()->get_limits(),
              std::make_pair(setting_value_t(0.0), setting_value_t(0.0)));
    EXPECT_EQ(create("setting_handler_string").get_string_value(), "");
}

// A follower whose saved linked setting is the leader; then the leader's handle on its own.
std::string follower_and_leader() {
    // The leader's record is nested in the place of the follower's link. It repeats the class name
    // but not the class version, which the follower's record has already given. The next to last
    // number says that the leader has no link itself; the last is the second load's bare id 2.
    return as_string(cat({
        u32(0),
        u32(0x80000001),
        text("setting_handler_int"),
        u32(0),
        text("follower"),
        u32(1),
        text(""),
        bytes_t{0},
        u32(0x80000002),
        text("setting_handler_int"),
        text("leader"),
        u32(5),
        text(""),
        bytes_t{0},
        u32(0),
        u32(2),
    }));
}

TEST_F(setting_record_test, a_linked_setting_follows_each_value_change) {
    setting_t follower, leader;
    read(follower_and_leader(), [&](input_archive_t& ar) {
        load_setting_t(ar, follower);
        load_setting_t(ar, leader);
    });
    int follower_changes = 0;
    const auto listener = follower.bind(value_changed_event, [&] { ++follower_changes; });
    // Loading a link does not copy the leader's value: the leader holds 5, and the follower keeps
    // its saved 1 until the leader next changes.
    EXPECT_EQ(follower.get_int_value(), 1);
    leader.getp()->set_value(7, false);
    EXPECT_EQ(follower.get_int_value(), 7);
    EXPECT_EQ(follower_changes, 1);
    leader.dispatch_state_changed();
    EXPECT_EQ(follower_changes, 1);

    // The clone takes the value 7 but not the link, so the leader's step to 9 reaches the follower
    // and leaves the clone alone.
    const std::unique_ptr<setting_t> clone(follower.clone());
    leader.getp()->set_value(9, false);
    EXPECT_EQ(follower.get_int_value(), 9);
    EXPECT_EQ(clone->get_int_value(), 7);
}

// A link back to a setting whose record is still being read would make a cycle of owners that is
// never freed: refused by the setting that closes it.
TEST_F(setting_record_test, a_link_back_to_a_setting_being_read_is_refused) {
    const auto int_setting = [](const char* name, std::uint32_t value, const bytes_t& link) {
        return cat({text(name), u32(value), text(""), bytes_t{0}, link});
    };
    // Id 1 belongs to the outermost record, which is still open when the link is read. In the
    // second case b is nested inside a, so b meets the link first and its name appears in the
    // message.
    const struct {
        const char* what;
        std::string record;
        std::string message;
    } cases[] = {
        {"a follows itself",
         as_string(cat({u32(0), u32(0x80000001), text("setting_handler_int"), u32(0), int_setting("a", 1, u32(1))})),
         "Setting a: archive links the setting back to itself"},
        {"a follows b, b follows a",
         as_string(cat(
             {u32(0), u32(0x80000001), text("setting_handler_int"), u32(0),
              int_setting("a", 1, cat({u32(0x80000002), text("setting_handler_int"), int_setting("b", 2, u32(1))}))})),
         "Setting b: archive links the setting back to itself"},
    };
    for (const auto& c : cases) {
        try {
            loaded_setting(c.record);
            ADD_FAILURE() << c.what << ": loaded";
        } catch (const ulvane::ulvane_exc& error) {
            EXPECT_EQ(std::string(error.what()), c.message) << c.what;
        }
    }
}

struct working_directory {
    // Initialised before the constructor body runs, so it holds the old directory by the time the
    // body changes it. The destructor restores it on an early exit too.
    std::filesystem::path previous = std::filesystem::current_path();
    explicit working_directory(const std::filesystem::path& path) { std::filesystem::current_path(path); }
    ~working_directory() { std::filesystem::current_path(previous); }
};

// The file test belongs to a write: an archive naming a file that has moved since it was saved
// still loads, with the path it holds, and the loaded setting still refuses a missing file.
TEST_F(setting_record_test, a_saved_file_path_loads_after_its_file_is_gone_and_writes_are_still_checked) {
    namespace fs = std::filesystem;
    // The process id keeps test processes that run at the same time out of each other's directory.
    const fs::path directory = fs::temp_directory_path() / ("ulvane_setting_record_test_" + std::to_string(::getpid()));
    fs::create_directories(directory);
    const std::string path = (directory / "data.txt").string();
    // The temporary stream is closed at the end of this statement, so the file exists before
    // set_string_value tests for it.
    std::ofstream(path) << "1\n";
    setting_t saved = file_path_setting("");
    saved.set_string_value(path);
    const std::string bytes = write([&](output_archive_t& ar) { save_setting_t(ar, saved); });
    fs::remove(path);

    setting_t loaded = loaded_setting(bytes);
    ASSERT_NE(dynamic_cast<const file_path_setting_h<setting_t>*>(loaded.getp()), nullptr);
    EXPECT_EQ(loaded.get_string_value(), path);
    EXPECT_EQ(loaded.getp()->get_name(), "File");
    EXPECT_EQ(loaded.getp()->get_description(), "input");
    EXPECT_FALSE(loaded.getp()->is_read_only());
    EXPECT_EQ(write([&](output_archive_t& ar) { save_setting_t(ar, loaded); }), bytes);

    int events = 0;
    const scoped_connection_t counter = loaded.bind(value_changed_event, [&] { ++events; });
    EXPECT_EQ(error_of([&] { loaded.set_string_value(path); }), "File does not exist: " + path);
    EXPECT_EQ(error_of([&] { loaded.set_string_value(directory.string()); }),
              "Path is not a regular file: " + directory.string());
    EXPECT_EQ(loaded.get_string_value(), path);
    EXPECT_EQ(events, 0);
    std::ofstream(path) << "2\n";
    // The path equals the value already held, yet the event count rises to 1: an accepted write is
    // announced even when the value stays the same.
    loaded.set_string_value(path);
    EXPECT_EQ(events, 1);

    // A relative path in an archive is read as it stands, not resolved against where it is read.
    const std::string relative = write([](output_archive_t& ar) { save_setting_t(ar, file_path_setting("gone.txt")); });
    {
        const working_directory inside(directory);
        EXPECT_EQ(loaded_setting(relative).get_string_value(), "gone.txt");
    }
    // Runs after the block above has restored the working directory, so the directory being
    // removed is no longer the current one.
    fs::remove_all(directory);
}

}  // namespace
