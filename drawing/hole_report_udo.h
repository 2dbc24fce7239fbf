// The whole data of one user-defined object, read from the host and released on every way out,
// with checked access to its arrays.
#pragma once

#include "qx/udobj.h"

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

namespace ortz::hr {

class UdoData {
public:
    UdoData() = default;
    explicit UdoData(tag_t udo) { read(udo); }
    ~UdoData() { release(); }
    UdoData(const UdoData&) = delete;
    UdoData& operator=(const UdoData&) = delete;

    int read(tag_t udo) {
        release();
        status_ = UDOBJ_ask_udo_data(udo, &data_);
        read_ = status_ == 0;
        return status_;
    }
    int status() const { return status_; }
    bool ok() const { return read_; }
    const QX_UDOBJ_all_data_t& raw() const { return data_; }
    const QX_UDOBJ_all_data_t* get() const { return &data_; }

    int num_ints() const { return read_ ? data_.num_ints : 0; }
    int num_doubles() const { return read_ ? data_.num_doubles : 0; }
    int num_links() const { return read_ ? data_.num_links : 0; }
    int num_strings() const { return read_ ? data_.num_strings : 0; }
    int integer(int i, int otherwise = 0) const {
        return i >= 0 && i < num_ints() ? data_.ints[i] : otherwise;
    }
    double real(int i) const { return i >= 0 && i < num_doubles() ? data_.doubles[i] : 0.0; }
    const char* string(int i) const {
        return i >= 0 && i < num_strings() && data_.strings[i] != nullptr ? data_.strings[i] : "";
    }
    tag_t link(int i) const { return i >= 0 && i < num_links() ? data_.links[i].assoc_tag : 0; }
    int link_type(int i) const { return i >= 0 && i < num_links() ? data_.links[i].link_type : 0; }

private:
    void release() {
        if (read_) UDOBJ_free_udo_data(&data_);
        data_ = QX_UDOBJ_all_data_t{};
        read_ = false;
    }
    QX_UDOBJ_all_data_t data_{};
    int status_ = 0;
    bool read_ = false;
};

// Link positions of a report's table object: the tabular note, its `faces` hole faces, the view,
// the ordinate origin and the drawing, then its categories. A category object links its header row
// first and then its holes.
struct TableLinks {
    int faces = 0;
    static constexpr int kNote = 0;
    static constexpr int kFirstFace = 1;
    int view() const { return faces + 1; }
    int origin() const { return faces + 2; }
    int drawing() const { return faces + 3; }
    int first_category() const { return faces + 4; }
    int last_category(int categories) const { return faces + 3 + categories; }
};
constexpr int kCategoryHeaderLink = 0;
constexpr int kCategoryFirstHoleLink = 1;
// A hole object links the start edge it was recognised from first.
constexpr int kHoleEdgeLink = 0;

// Whether a listed type text (a record's or a category's) names the type `type`: the same words, or
// those words numbered for another size ("COUNTERBORE-1" is a COUNTERBORE). Whole names only: a
// "THROUGH HOLE" is no "HOLE".
inline bool same_hole_type(const char* listed, const char* type) {
    if (listed == nullptr || type == nullptr) return false;
    const std::size_t n = std::strlen(type);
    if (std::strncmp(listed, type, n) != 0) return false;
    if (listed[n] == '\0') return true;
    if (listed[n] != '-' || listed[n + 1] == '\0') return false;
    for (const char* p = listed + n + 1; *p != '\0'; ++p)
        if (!std::isdigit(static_cast<unsigned char>(*p))) return false;
    return true;
}

#ifndef ORTZ_LEGACY_BUILD
// The sibling keeps each report as an object of its hole report class: the report's ordinate
// origin as its first link, the view as its second, and the report's tabular note as an owned
// object. The add/delete hole dialog reaches reports through these objects.
int keep_report_object(tag_t origin, tag_t view, tag_t note);
// Points the report object that owns `note` at a new ordinate origin (nothing when there is none).
int move_report_object(tag_t note, tag_t origin);
// Takes into a report table the holes of its plate that one of `picked` (a hole wall or an edge of
// one) belongs to and that the table does not list yet: each joins its category or opens a new
// one in sort order, then the rows are brought up to date as an update would. `added` counts them.
int add_picked_holes(tag_t table, const std::vector<tag_t>& picked, int* added);
// Measures one listed hole again as the report's update does: its row goes when its edge or a face
// is gone, moves to its place when the hole moved, and to its category when its type or sizes
// changed (the rows then rewritten in the table's quadrant). A hole whose row is already gone, or
// that no report lists, is left alone.
int remeasure_hole(tag_t hole);
// The host's update found a face of a report's plate changed: the report's update pass runs on the
// table (with its part at work), as the report dialog's UPDATE runs it, so that holes cut into the
// plate, taken out, or cut again at their place are listed as the plate now has them. When the pass
// fails the drafter is told by name which report no longer matches its plate.
int update_table_for_host(tag_t table);
// A report whose rows an update made run past its sheet's border, or onto the title block it stood
// clear of (`before` its box before the update), moves inside as far as it takes and the drafter
// is told by a message; the border and title block are those of the report's own sheet. One that
// now stands over views or labels other than `over_before` (what it stood over before) is told too.
int keep_grown_report_inside(tag_t note, const double before[4], const std::string& over_before);
// The move alone, told.
int move_grown_report_inside(tag_t note, const double before[4]);
#endif

// Letters the categories of a table in their table order (numbers 1 .. c, the headers rewritten
// where a number changed) and makes c the last number handed out, so that a category taken out
// or added back leaves no gap and no letter out of order. Needs the text functions loaded.
int reletter_categories(tag_t table);

} // namespace ortz::hr
