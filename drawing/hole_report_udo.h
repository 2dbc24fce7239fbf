// The whole data of one user-defined object, read from the host and released on every way out,
// with checked access to its arrays.
#pragma once

#include "qx/udobj.h"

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
    int integer(int i, int otherwise = 0) const { return i >= 0 && i < num_ints() ? data_.ints[i] : otherwise; }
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
#endif

// Letters the categories of a table in their table order (numbers 1 .. c, the headers rewritten
// where a number changed) and makes c the last number handed out, so that a category taken out
// or added back leaves no gap and no letter out of order. Needs the text functions loaded.
int reletter_categories(tag_t table);

} // namespace ortz::hr
