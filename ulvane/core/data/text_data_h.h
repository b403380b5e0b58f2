#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <mutex>

#include "ulvane/core/data/abc_data_points_h.h"
#include "ulvane/core/data/data_t.h"
#include "ulvane/core/entities/member_handler.h"
#include "ulvane/core/entities/setting_t.h"
#include "ulvane/core/serialization/archive_fwd.h"

namespace ulvane::core::data {

// A data set read from a text file of numeric columns, described by nine settings: "File Path",
// "Delimiter", "Header Lines", "Comment Prefix", "Coord Columns", "Intensity Column",
// "Errors Column", "Max Rows" and "Coord Scale". Once a handle holds the data set, the file is read
// again in full whenever one of the nine settings announces a change; after a write that no event
// announced, when the points are next read or edited; and once when the data set is read from an
// archive. Nothing else reloads it, so values, errors and masks set afterwards stay until the next
// reload. A failed load keeps the previous numbers and leaves its message in get_error_message; it
// throws only when the data set raises its errors.
template <class D>
class text_data_h : public core::member_visits_h<text_data_h<D>, abc_data_points_h> {
    using base_type = core::member_visits_h<text_data_h<D>, abc_data_points_h>;

public:
    // The registry's default instance: empty settings and arrays, left to `load`.
    text_data_h() = default;
    // Nothing is read until one of the settings changes.
    text_data_h(setting_t file_path, setting_t delimiter, setting_t header_lines, setting_t comment_prefix,
                setting_t coord_columns, setting_t intensity_column, setting_t errors_column, setting_t max_rows,
                setting_t coord_scale, bool raise_errors = false);
    // Shares the nine settings and the arrays with the source.
    text_data_h(const text_data_h& other);
    text_data_h& operator=(const text_data_h&) = delete;
    ~text_data_h() override;

    text_data_h* clone() const override;
    // While a mask is set, nothing; after a change of one of the nine settings, the reload, and
    // the base reaction only when it succeeded or errors are raised; otherwise the base reaction.
    void on_state_changed() override;

    // The base's edits, which do not reload the file.
    void set_mask(const array_t<bool>& mask) override;
    void reset_mask() override;

    // The abc_data_i part, the nine settings, the mask, then D (8 bytes); the numbers are not
    // written, they are read from the file again.
    void save(serialization::output_archive_t& ar, std::uint32_t version) const override;
    // The same (a version-0 record has no "Coord Scale": 1.0 is created), then the file is read
    // without raising: a missing or bad file leaves its message and the stored mask.
    void load(serialization::input_archive_t& ar, std::uint32_t version) override;

private:
    // Follows the nine settings once this data set is tracked (before, nothing): a change asks for
    // a reload, then announces 100 on this data set.
    void watch_settings();
    // The watch, which waits for the handle that holds this data set.
    void on_tracked() override;
    // A load started on the thread that runs one, by a reaction or a read of the points during
    // it, returns at once (`m_loading`); a load or follow on another thread waits for it.
    void load_text_data(bool raise);
    // The reload when a setting's revision is not the one the points were read at.
    void follow_inputs() const override;
    std::array<std::uint64_t, 9> setting_revisions() const;

    setting_t m_file_path;
    setting_t m_delimiter;
    setting_t m_header_lines;
    setting_t m_comment_prefix;
    setting_t m_coord_columns;
    setting_t m_intensity_column;
    setting_t m_errors_column;
    setting_t m_max_rows;
    setting_t m_coord_scale;
    bool m_loading = false;
    bool m_updating_mask = false;
    bool m_raise_errors = false;
    bool m_reload_wanted = false;
    // The settings' revisions at the last load (or at the making, before any).
    std::array<std::uint64_t, 9> m_read_at{};
    // Held by every load and every follow of the settings, so that one thread at a time compares
    // the revisions, reads the file and replaces the points; taken again by the thread that holds it.
    mutable std::recursive_mutex m_load_mutex;

public:
    // The nine settings, shared by copies, visited after the base's settings and written in this
    // order.
    using self = text_data_h;
    using members = core::member_list<core::member<&self::m_file_path>, core::member<&self::m_delimiter>,
                                      core::member<&self::m_header_lines>, core::member<&self::m_comment_prefix>,
                                      core::member<&self::m_coord_columns>, core::member<&self::m_intensity_column>,
                                      core::member<&self::m_errors_column>, core::member<&self::m_max_rows>,
                                      core::member<&self::m_coord_scale>>;
};

// A new "Coord Scale" setting: 1.0 within [1e-12, 1e12].
setting_t make_coord_scale_setting();

}  // namespace ulvane::core::data

extern template class ulvane::core::data::text_data_h<ulvane::core::data_t>;
