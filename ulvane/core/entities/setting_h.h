#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "ulvane/core/entities/abc_setting_i.h"
#include "ulvane/core/entities/array_t.h"
#include "ulvane/core/entities/scoped_connection_t.h"
#include "ulvane/core/entities/setting_t.h"

// The setting classes. Each is instantiated once, over setting_t, in setting_h.cpp:
//     setting_h<setting_t, T>          T = bool, int, double, std::string
//     bound_setting_h<setting_t, T>    T = int, double        (inclusive range)
//     option_setting_h<setting_t, T>   T = int, std::string   (list of allowed values)
//     file_path_setting_h<setting_t>                          (an existing, readable file)
namespace ulvane::core::entities {

template <class S, class T>
class setting_h : public abc_setting_i<S> {
public:
    // The registry's default instance: empty strings, a zero value, read-only until loaded.
    setting_h();
    setting_h(std::string name, T value, std::string description, bool readonly = false);
    // Copies name, value, description and read-only flag; no dispatcher state, no link.
    setting_h(const setting_h& other);
    setting_h& operator=(const setting_h&) = delete;
    ~setting_h() override;

    setting_h* clone() const override;
    void set_value(const setting_value_t& value, bool silent) override;
    setting_value_t get_value() const override;
    bool is_read_only() const override;
    std::string get_description() const override;
    std::string get_name() const override;
    std::pair<setting_value_t, setting_value_t> get_limits() const override;
    std::vector<setting_value_t> get_options() const override;
    // Name, value, description, read-only flag, linked setting.
    void save(serialization::output_archive_t& ar, std::uint32_t version) const override;
    // The same fields; a loaded linked setting is then followed on each of its value changes, once
    // this setting keeps its reference (the load of its handle hands it in).
    void load(serialization::input_archive_t& ar, std::uint32_t version) override;
    bool check(const setting_value_t& value, std::string& message) const override;
    const revision_t* revision() const override { return &m_revision; }

protected:
    // The part of this class inside a derived setting: its class version (first time), its fields.
    void save_base_part(serialization::output_archive_t& ar) const;
    void load_base_part(serialization::input_archive_t& ar);

private:
    void on_tracked() override;
    // Subscribes to the linked setting, if any, tracking this setting.
    void follow_link();
    void follow_linked_setting();

    std::string m_name;
    T m_value{};
    std::string m_description;
    bool m_readonly = true;
    S m_linked_setting;
    scoped_connection_t m_link_connection;
    // Set while following the linked setting, so that a chain of links leading back stops here.
    bool m_following = false;
    revision_t m_revision;
};

template <class S, class T>
class bound_setting_h : public setting_h<S, T> {
public:
    // The registry's default instance: limits 0 and 0, left to `load`.
    bound_setting_h() = default;
    // Refuses min > max, a value outside [min, max], and NaN limits or value.
    bound_setting_h(std::string name, T value, T min, T max, std::string description, bool readonly);

    bound_setting_h* clone() const override;
    std::pair<setting_value_t, setting_value_t> get_limits() const override;
    // Class version of the base, the base fields, then min and max.
    void save(serialization::output_archive_t& ar, std::uint32_t version) const override;
    void load(serialization::input_archive_t& ar, std::uint32_t version) override;
    bool check(const setting_value_t& value, std::string& message) const override;

private:
    T m_min{};
    T m_max{};
};

template <class S, class T>
class option_setting_h : public setting_h<S, T> {
public:
    option_setting_h() = default;
    // Refuses a value that is not one of the options.
    option_setting_h(std::string name, T value, array_t<T> options, std::string description);

    // The clone shares the option storage.
    option_setting_h* clone() const override;
    std::vector<setting_value_t> get_options() const override;
    // Class version of the base, the base fields, then the option array.
    void save(serialization::output_archive_t& ar, std::uint32_t version) const override;
    void load(serialization::input_archive_t& ar, std::uint32_t version) override;
    bool check(const setting_value_t& value, std::string& message) const override;

private:
    array_t<T> m_options;
};

// A string setting that only accepts the empty string or the path of an existing regular file
// that can be opened for reading. A relative path is tested against the current working
// directory and stored as it was given, so that its reader resolves it where it reads it. The
// test belongs to a write: a load reads the saved path as it stands, so that an archive still
// opens after its file has moved.
template <class S>
class file_path_setting_h : public setting_h<S, std::string> {
public:
    using setting_h<S, std::string>::setting_h;

    file_path_setting_h* clone() const override;
    bool check(const setting_value_t& value, std::string& message) const override;
};

extern template class setting_h<setting_t, bool>;
extern template class setting_h<setting_t, int>;
extern template class setting_h<setting_t, double>;
extern template class setting_h<setting_t, std::string>;
extern template class bound_setting_h<setting_t, int>;
extern template class bound_setting_h<setting_t, double>;
extern template class option_setting_h<setting_t, int>;
extern template class option_setting_h<setting_t, std::string>;
extern template class file_path_setting_h<setting_t>;

// Registers the nine setting classes (names, factories, class versions) and the version of
// setting_t; start-up calls it first among the class families. Repeating it changes nothing.
void register_setting_classes();

}  // namespace ulvane::core::entities
