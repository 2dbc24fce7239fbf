// Reading legacy binary workbooks through FreeXL.
#include "workbook/workbook.h"

#include <freexl.h>
#include <strings.h>

namespace ortzshare {

namespace {

class FreeXlHandle {
public:
    explicit FreeXlHandle(const std::string& file) {
        if (freexl_open(file.c_str(), &handle_) != FREEXL_OK) {
            if (handle_) freexl_close(handle_);
            handle_ = nullptr;
        }
    }
    ~FreeXlHandle() {
        if (handle_) freexl_close(handle_);
    }
    FreeXlHandle(const FreeXlHandle&) = delete;
    FreeXlHandle& operator=(const FreeXlHandle&) = delete;
    const void* get() const { return handle_; }

private:
    const void* handle_ = nullptr;
};

bool sheet_names(const void* h, std::vector<std::string>& names) {
    unsigned int count = 0;
    if (freexl_get_info(h, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK) return false;
    for (unsigned int i = 0; i < count && i < 65535; ++i) {
        const char* name = nullptr;
        if (freexl_get_worksheet_name(h, static_cast<unsigned short>(i), &name) != FREEXL_OK) return false;
        names.emplace_back(name ? name : "");
    }
    return true;
}

} // namespace

ReadStatus read_xls_sheet_names(const std::string& file, std::vector<std::string>& names) {
    FreeXlHandle h(file);
    if (!h.get()) return ReadStatus::damaged;
    return sheet_names(h.get(), names) ? ReadStatus::ok : ReadStatus::damaged;
}

ReadStatus read_xls_sheet(const std::string& file, const std::string& sheet, CellSink& sink) {
    FreeXlHandle h(file);
    if (!h.get()) return ReadStatus::damaged;
    std::vector<std::string> names;
    if (!sheet_names(h.get(), names) || names.empty()) return ReadStatus::damaged;
    long index = -1;
    if (sheet.empty()) index = 0;
    for (size_t i = 0; index < 0 && i < names.size(); ++i)
        if (names[i] == sheet) index = static_cast<long>(i);
    for (size_t i = 0; index < 0 && i < names.size(); ++i)
        if (strcasecmp(names[i].c_str(), sheet.c_str()) == 0) index = static_cast<long>(i);
    if (index < 0) return ReadStatus::no_sheet;
    if (freexl_select_active_worksheet(h.get(), static_cast<unsigned short>(index)) != FREEXL_OK)
        return ReadStatus::damaged;
    unsigned int rows = 0;
    unsigned short cols = 0;
    if (freexl_worksheet_dimensions(h.get(), &rows, &cols) != FREEXL_OK) return ReadStatus::damaged;
    size_t cells = 0;
    std::string text;
    for (unsigned int r = 0; r < rows; ++r) {
        for (unsigned short c = 0; c < cols; ++c) {
            FreeXL_CellValue value;
            if (freexl_get_cell_value(h.get(), r, c, &value) != FREEXL_OK) return ReadStatus::damaged;
            switch (value.type) {
            case FREEXL_CELL_INT: text = std::to_string(value.value.int_value); break;
            case FREEXL_CELL_DOUBLE: text = format_general_number(value.value.double_value); break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME:
            case FREEXL_CELL_TIME: text = value.value.text_value ? value.value.text_value : ""; break;
            default: text.clear(); break;
            }
            if (!text.empty()) {
                sink.cell(r, c, text);
                ++cells;
            }
        }
    }
    return cells ? ReadStatus::ok : ReadStatus::empty;
}

} // namespace ortzshare
