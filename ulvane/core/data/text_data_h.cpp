/*
 * Fills a data set's points from numeric columns of a text file and keeps them in step with nine
 * settings. A setting's event marks a reload as wanted and announces a state change, whose
 * reaction reads the file; follow_inputs instead compares revision numbers and so catches
 * unannounced writes. Both ways end in load_text_data, which works under one recursive mutex and
 * replaces the points only after the whole file has parsed. An archive holds the settings, mask
 * and dimension, so loading one reads the file again.
 */
#include "ulvane/core/data/text_data_h.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <utility>

#include "ulvane/core/data/text_data_reader.h"
#include "ulvane/core/entities/abc_setting_i.h"
#include "ulvane/core/entities/ulvane_exc.h"
#include "ulvane/core/serialization/base_part.h"
#include "ulvane/core/serialization/member_records.h"
#include "ulvane/core/serialization/value_records.h"

namespace ulvane::core::data {

namespace sz = serialization;
namespace fs = std::filesystem;

namespace {

// Sets a flag for a scope, the throwing exits included.
class flag_scope {
public:
    explicit flag_scope(bool& flag) : m_flag(flag) { m_flag = true; }
    flag_scope(const flag_scope&) = delete;
    flag_scope& operator=(const flag_scope&) = delete;
    // Leaves false, not the earlier value, so scopes on one flag must not nest; load_text_data
    // tests m_loading before it makes one.
    ~flag_scope() { m_flag = false; }

private:
    bool& m_flag;
};

// The coordinate columns of the text, a column named again included (the reader bounds how many).
std::vector<int> coord_columns_of(const std::string& text) {
    // Items without a leading integer are dropped: "1, x,,2" gives {1, 2}, and "x" alone gives the
    // error below. A negative index is kept here and fails at the first data row.
    std::vector<int> columns = parse_column_indices(text);
    if (columns.empty()) throw_ulvane_exc("Coord Columns must specify at least one column index.");
    return columns;
}

// Owns the descriptor, so it is closed when a parse error unwinds too. A negative one is accepted,
// which lets the caller test a failed open after construction; a copy would close the same number
// twice.
class file_descriptor {
public:
    explicit file_descriptor(int fd) : m_fd(fd) {}
    file_descriptor(const file_descriptor&) = delete;
    file_descriptor& operator=(const file_descriptor&) = delete;
    ~file_descriptor() {
        if (m_fd >= 0) ::close(m_fd);
    }
    int get() const { return m_fd; }

private:
    int m_fd;
};

[[noreturn]] void fail_not_regular(const fs::path& path) {
    throw_ulvane_exc("Path is not a regular file: " + path.string());
}

// The path exactly as given, made absolute; a NUL inside would open another, shorter path.
fs::path absolute_file_path(const std::string& text) {
    if (text.find('\0') != std::string::npos) throw_ulvane_exc("File path holds a NUL character.");
    // A relative path is resolved against the working directory at each load.
    return fs::absolute(fs::path(text));
}

// Reads the regular file at `path` only: what the path names is checked before it is opened and
// again on the open file, so neither a device, a pipe nor a directory is ever read.
text_columns_t read_text_file(const fs::path& path, const text_format_t& format) {
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    // A missing file may set the error code as well; it passes here to get the plainer message
    // below.
    if (error && status.type() != fs::file_type::not_found)
        throw fs::filesystem_error("Could not query the file", path, error);
    if (!fs::exists(status)) throw_ulvane_exc("File does not exist: " + path.string());
    if (!fs::is_regular_file(status)) fail_not_regular(path);
    // The path may name something else by now: O_NONBLOCK keeps the open from waiting on a pipe,
    // O_NOCTTY keeps a terminal from becoming the controlling one, and fstat then judges what was
    // really opened.
    const file_descriptor file(::open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (file.get() < 0) throw_ulvane_exc("Could not open file: " + path.string());
    struct stat opened {};
    if (::fstat(file.get(), &opened) != 0 || !S_ISREG(opened.st_mode)) fail_not_regular(path);

    return read_text_stream(format, path.string(), [&](char* into, std::size_t room) {
        while (true) {
            // A short read is fine, but 0 tells read_text_stream that the file has ended. It
            // doubles a full buffer before asking, so room is never 0 by mistake.
            const ssize_t count = ::read(file.get(), into, room);
            if (count >= 0) return static_cast<std::size_t>(count);
            if (errno != EINTR)
                throw fs::filesystem_error("Could not read file", path,
                                           std::error_code(errno, std::generic_category()));
        }
    });
}

}  // namespace

setting_t make_coord_scale_setting() {
    return setting_t::make_bound_double("Coord Scale", 1.0, 1e-12, 1e12, "", false);
}

template <class D>
text_data_h<D>::text_data_h(setting_t file_path, setting_t delimiter, setting_t header_lines, setting_t comment_prefix,
                            setting_t coord_columns, setting_t intensity_column, setting_t errors_column,
                            setting_t max_rows, setting_t coord_scale, bool raise_errors)
    : m_file_path(std::move(file_path)),
      m_delimiter(std::move(delimiter)),
      m_header_lines(std::move(header_lines)),
      m_comment_prefix(std::move(comment_prefix)),
      m_coord_columns(std::move(coord_columns)),
      m_intensity_column(std::move(intensity_column)),
      m_errors_column(std::move(errors_column)),
      m_max_rows(std::move(max_rows)),
      m_coord_scale(std::move(coord_scale)),
      m_raise_errors(raise_errors),
      m_read_at(setting_revisions()) {}

// The revisions are copied with the points they belong to, so a copy of an outdated source still
// reloads when followed. The loading, mask and reload flags start false, and the mutex is the
// copy's own.
template <class D>
text_data_h<D>::text_data_h(const text_data_h& other)
    : base_type(other), m_raise_errors(other.m_raise_errors), m_read_at(other.m_read_at) {
    core::copy_members(*this, other);
}

template <class D>
std::array<std::uint64_t, 9> text_data_h<D>::setting_revisions() const {
    // Slots follow the order of the members list; its length must match the array's 9, or the
    // index runs past the end. An empty setting counts as 0.
    std::array<std::uint64_t, 9> at{};
    std::size_t i = 0;
    members::for_each([&](auto m) {
        const setting_t& setting = this->*decltype(m)::pointer;
        const entities::revision_t* revision = setting.empty() ? nullptr : setting.getp()->revision();
        at[i++] = revision ? revision->get() : 0;
    });
    return at;
}

template <class D>
void text_data_h<D>::follow_inputs() const {
    const std::lock_guard<std::recursive_mutex> lock(m_load_mutex);
    // Compared under the lock: a thread that waited for another's load finds the new revisions and
    // does not read the file again.
    if (setting_revisions() == m_read_at) return;
    // The points are read through const accessors; the data set itself is never const.
    const_cast<text_data_h*>(this)->load_text_data(m_raise_errors);
}

template <class D>
text_data_h<D>::~text_data_h() = default;

template <class D>
text_data_h<D>* text_data_h<D>::clone() const {
    return new text_data_h(*this);
}

template <class D>
void text_data_h<D>::watch_settings() {
    if (!this->is_tracked()) return;
    members::for_each([this](auto m) {
        const setting_t& setting = this->*decltype(m)::pointer;
        // Skipping connected settings makes repeated calls harmless and binds a setting that fills
        // two roles once.
        if (setting.empty() || this->is_connected_to(setting.get_hash_int())) return;
        this->bind_to(setting, value_changed_event, [this] {
            // Raised before the dispatch because on_state_changed uses it to tell a settings
            // change from other changes.
            m_reload_wanted = true;
            this->dispatch_state_changed();
        });
    });
}

template <class D>
void text_data_h<D>::on_tracked() {
    watch_settings();
}

template <class D>
void text_data_h<D>::on_state_changed() {
    // Returns before the flag below is consumed, so a wanted reload stays pending during a mask
    // edit.
    if (m_updating_mask) return;
    if (std::exchange(m_reload_wanted, false)) {
        try {
            load_text_data(m_raise_errors);
        } catch (...) {
            // The data set's subscribers still learn of the change before the caller sees the error.
            this->hold_back_reaction_error(std::current_exception());
        }
        if (!this->m_error_message.empty() && !m_raise_errors) return;
    }
    abc_data_points_h::on_state_changed();
}

template <class D>
void text_data_h<D>::load_text_data(bool raise) {
    const std::lock_guard<std::recursive_mutex> lock(m_load_mutex);
    if (m_loading) return;
    // Declared after the lock, hence destroyed first: the flag is cleared while the mutex is still
    // held.
    const flag_scope loading(m_loading);
    // Taken before the values are read, so a setting written during the load still differs
    // afterwards. It also stands after a failure, so a bad file is not tried again until a setting
    // changes.
    m_read_at = setting_revisions();
    try {
        const std::string path_text = m_file_path.get_string_value();
        if (path_text.empty()) throw_ulvane_exc("File path is empty.");
        text_format_t format;
        format.delimiter = m_delimiter.get_string_value();
        format.header_lines = m_header_lines.get_int_value();
        format.comment_prefix = m_comment_prefix.get_string_value();
        format.intensity_column = m_intensity_column.get_int_value();
        format.errors_column = m_errors_column.get_int_value();
        format.max_rows = m_max_rows.get_int_value();
        format.coord_columns = coord_columns_of(m_coord_columns.get_string_value());
        text_columns_t columns = read_text_file(absolute_file_path(path_text), format);
        const double scale = m_coord_scale.get_double_value();
        // Scales coordinates only, not values or errors: with 0.1, a coordinate of 5 becomes 0.5.
        if (scale != 1.0)
            for (double& coordinate : columns.coordinates) coordinate *= scale;
        this->m_points.coordinates = std::move(columns.coordinates);
        this->m_points.values = std::move(columns.values);
        this->m_points.errors = std::move(columns.errors);
        this->m_points.domain_size = columns.domain_size;
        this->m_points.keep_all();
        // An empty message is how on_state_changed recognizes a successful load.
        this->m_error_message.clear();
    } catch (const std::exception& error) {
        this->m_error_message = error.what();
        if (raise) throw;
    } catch (...) {
        this->m_error_message = "Unknown error while loading text data.";
        if (raise) throw_ulvane_exc(this->m_error_message);
    }
}

template <class D>
void text_data_h<D>::set_mask(const array_t<bool>& mask) {
    const flag_scope updating(m_updating_mask);
    abc_data_points_h::set_mask(mask);
}

template <class D>
void text_data_h<D>::reset_mask() {
    const flag_scope updating(m_updating_mask);
    abc_data_points_h::reset_mask();
}

template <class D>
void text_data_h<D>::save(sz::output_archive_t& ar, std::uint32_t) const {
    sz::save_base_part<abc_data_i>(ar, *this);
    sz::save_members(ar, *this);
    sz::save_array_t(ar, this->m_points.mask);
    sz::save_value(ar, this->m_points.domain_size);
}

template <class D>
void text_data_h<D>::load(sz::input_archive_t& ar, std::uint32_t version) {
    sz::load_base_part<abc_data_i>(ar, *this);
    members::for_each([&](auto m) {
        using M = decltype(m);
        setting_t& setting = this->*M::pointer;
        // The settings read replace these; their changes must not reload this data set any more.
        if (!setting.empty()) this->disconnect_from(setting.get_hash_int());
        // A record of the first version has no "Coord Scale".
        if constexpr (M::pointer == &text_data_h::m_coord_scale)
            if (version == 0) {
                // Nothing is read for this member, so the archive stays positioned at the mask;
                // 1.0 leaves old coordinates unscaled.
                setting = make_coord_scale_setting();
                return;
            }
        sz::load_record(ar, setting);
    });
    sz::load_array_t(ar, this->m_points.mask);
    // Stands only if the file cannot be loaded; a successful load sets it to the number of listed
    // coordinate columns.
    sz::load_value(ar, this->m_points.domain_size);
    watch_settings();
    load_text_data(false);
}

template class text_data_h<data_t>;

}  // namespace ulvane::core::data
