// The workbook model, the reader by file, and the writer.
#include "workbook/workbook.h"
#include "model/state.h"
#include "util/scratch.h"
#include "util/scratch_folder.h"

#include "qx/files.h"
#include "qx/session.h"
#include "qx/whole_files.h"

#include <cerrno>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <strings.h>
#include <unistd.h>
#include <xlsxwriter.h>

namespace ortzshare {

ReadStatus read_xlsx_sheet_names(std::string_view bytes, std::vector<std::string>& names);
ReadStatus read_xls_sheet_names(const std::string& file, std::vector<std::string>& names);

namespace fs = std::filesystem;

const Cell* Sheet::at(size_t row, size_t col) const {
    if (row >= rows.size() || col >= rows[row].size() || !rows[row][col]) return nullptr;
    return &rows[row][col];
}

void Sheet::set(size_t row, size_t col, Cell value) {
    if (row >= rows.size()) rows.resize(row + 1);
    if (col >= rows[row].size()) rows[row].resize(col + 1);
    rows[row][col] = std::move(value);
}

Sheet* Workbook::find(const std::string& name) {
    for (Sheet& s : sheets)
        if (s.name == name) return &s;
    for (Sheet& s : sheets)
        if (strcasecmp(s.name.c_str(), name.c_str()) == 0) return &s;
    return nullptr;
}

const Sheet* Workbook::find(const std::string& name) const {
    return const_cast<Workbook*>(this)->find(name);
}

std::string repeated_name(const std::vector<std::string>& names) {
    std::map<std::string, std::string> seen; // a name as found, case aside, and as first written
    for (const std::string& name : names) {
        std::string lower = name;
        for (char& ch : lower)
            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        auto [at, fresh] = seen.emplace(lower, name);
        if (!fresh) return at->second;
    }
    return "";
}

namespace {
struct RepeatedSheet {
    std::string name;
};
} // namespace

ReadStatus refuse_repeated_sheet(const std::string& name) {
    qx::state<RepeatedSheet>().name = name;
    return ReadStatus::repeated_sheet;
}

std::string last_repeated_sheet() {
    return qx::state<RepeatedSheet>().name;
}

namespace {
struct ReadFault {
    std::string why;
};
} // namespace

void set_read_fault(const std::string& why) {
    qx::state<ReadFault>().why = why;
}

std::string last_read_fault() {
    return qx::state<ReadFault>().why;
}

bool looks_like_zip(std::string_view bytes) {
    return bytes.size() >= 4 && bytes.substr(0, 4) == std::string_view("PK\3\4", 4);
}

bool looks_like_compound(std::string_view bytes) {
    static const char magic[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
    return bytes.size() >= 8 && bytes.substr(0, 8) == std::string_view(magic, 8);
}

namespace {

// The whole file, or false when it is missing or cannot be read.
bool read_bytes(const std::string& file, std::string& out) {
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return false;
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    in.seekg(0, std::ios::end);
    std::streamoff size = in.tellg();
    if (size < 0 || static_cast<size_t>(size) > kMaxPartSize) return false;
    in.seekg(0);
    out.resize(static_cast<size_t>(size));
    if (size > 0 && !in.read(out.data(), size)) return false;
    return true;
}

// The file's first eight bytes (fewer in a shorter file); false when it is missing or cannot be
// read.
bool file_head(const std::string& file, std::string& head) {
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return false;
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    head.assign(8, '\0');
    in.read(head.data(), 8);
    head.resize(static_cast<size_t>(in.gcount()));
    return true;
}

// The file's first bytes are a bare stream of records of the binary forms before the compound
// document: the first record a BOF record of one of them.
bool looks_like_bare_records(std::string_view head) {
    if (head.size() < 6) return false;
    const unsigned type = static_cast<unsigned char>(head[0]) | static_cast<unsigned char>(head[1]) << 8;
    const unsigned length = static_cast<unsigned char>(head[2]) | static_cast<unsigned char>(head[3]) << 8;
    const unsigned version = static_cast<unsigned char>(head[4]) | static_cast<unsigned char>(head[5]) << 8;
    switch (type) {
    case 0x0009: // the first form's BOF
        return length == 4;
    case 0x0209: // the third's
    case 0x0409: // the fourth's
        return length == 6 && version <= 0x0400;
    case 0x0809: // the fifth's, kept outside a compound document by a few programs
        return length == 8 && version == 0x0500;
    default:
        return false;
    }
}

// The file's first bytes start a legacy binary workbook.
bool starts_compound(const std::string& file) {
    std::string head;
    return file_head(file, head) && looks_like_compound(head);
}

class BookSink : public CellSink {
public:
    explicit BookSink(Sheet& sheet) : sheet_(sheet) {}
    void cell(uint32_t row, uint32_t col, std::string_view text) override {
        sheet_.set(row, col, std::string(text));
    }

private:
    Sheet& sheet_;
};

// Well-formed UTF-8: what the workbook's XML parts must hold (no overlong forms, no surrogates).
bool well_formed_utf8(std::string_view text) {
    size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t length = c >= 0xC2 && c <= 0xDF ? 2 : (c & 0xF0) == 0xE0 ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
        if (length == 0 || i + length > text.size()) return false;
        uint32_t code = c & (length == 2 ? 0x1F : length == 3 ? 0x0F : 0x07);
        for (size_t k = 1; k < length; ++k) {
            const auto t = static_cast<unsigned char>(text[i + k]);
            if ((t & 0xC0) != 0x80) return false;
            code = (code << 6) | (t & 0x3F);
        }
        const uint32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
        if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        i += length;
    }
    return true;
}

} // namespace

// The file's form is told by its first bytes, before anything more is read: a legacy binary
// workbook is read by its reader's child, a zip whole (its size checked first), nothing else.
ReadStatus read_sheet_file(const std::string& file, const std::string& sheet, CellSink& sink) {
    set_read_fault("");
    std::string head;
    if (!file_head(file, head)) return ReadStatus::no_file;
    if (looks_like_compound(head)) return read_xls_sheet(file, sheet, sink);
    if (looks_like_bare_records(head)) return ReadStatus::older_form;
    if (!looks_like_zip(head)) return ReadStatus::damaged;
    ScratchText scratch;
    std::string& bytes = scratch.text();
    if (!read_bytes(file, bytes)) return ReadStatus::damaged;
    return read_xlsx_sheet(bytes, sheet, sink);
}

ReadStatus read_sheet_names(const std::string& file, std::vector<std::string>& names) {
    names.clear();
    set_read_fault("");
    std::string head;
    if (!file_head(file, head)) return ReadStatus::no_file;
    if (looks_like_compound(head)) return read_xls_sheet_names(file, names);
    if (looks_like_bare_records(head)) return ReadStatus::older_form;
    if (!looks_like_zip(head)) return ReadStatus::damaged;
    std::string bytes;
    if (!read_bytes(file, bytes)) return ReadStatus::damaged;
    return read_xlsx_sheet_names(bytes, names);
}

ReadStatus load_workbook(const std::string& file, Workbook& book) {
    book.sheets.clear();
    book.source.reset();
    std::vector<std::string> names;
    ReadStatus st = read_sheet_names(file, names);
    if (st != ReadStatus::ok) return st;
    for (const std::string& name : names) {
        Sheet sheet;
        sheet.name = name;
        BookSink sink(sheet);
        ReadStatus s = read_sheet_file(file, name, sink);
        if (s != ReadStatus::ok && s != ReadStatus::empty) return s;
        book.sheets.push_back(std::move(sheet));
    }
    // A package is kept as read, so that writing the book back changes only what changed.
    auto source = std::make_shared<WorkbookSource>();
    if (starts_compound(file)) {
        book.legacy_form = true;
    } else if (read_bytes(file, source->bytes) && looks_like_zip(source->bytes)) {
        source->read = book.sheets;
        book.source = std::move(source);
    }
    return ReadStatus::ok;
}

std::string older_form_refusal(const std::string& file) {
    return file + " is a workbook of a binary form older than the 97-2003 form read here; it is left as it "
                  "was. Open it in a spreadsheet program and save it again under the same name, as an Office "
                  "Open XML workbook or in the 97-2003 form.";
}

std::string legacy_form_refusal(const std::string& file) {
    return file + " is a workbook of the older binary form, which cannot be written back as it is "
                  "stored (its numbers, formulas and formats would be lost); it is left as it was. "
                  "Save it as an Office Open XML workbook to change it here.";
}

bool save_workbook(const std::string& file, const Workbook& book, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    if (book.sheets.empty()) return fail("a workbook needs a sheet");
    if (book.legacy_form || starts_compound(file)) return fail(legacy_form_refusal(file));
    std::set<std::string> seen;
    for (const Sheet& s : book.sheets) {
        std::string lower;
        for (char ch : s.name)
            lower += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        if (!seen.insert(lower).second) return fail("repeated sheet name: " + s.name);
    }
    // Text the file could not hold as it is refuses the write: a workbook is never left broken.
    for (const Sheet& s : book.sheets) {
        if (!well_formed_utf8(s.name)) return fail("the sheet name is no UTF-8 text: " + s.name);
        for (size_t r = 0; r < s.rows.size(); ++r)
            for (size_t c = 0; c < s.rows[r].size(); ++c)
                if (s.rows[r][c] && !well_formed_utf8(*s.rows[r][c]))
                    return fail("sheet " + s.name + " row " + std::to_string(r + 1) + " column " +
                                std::to_string(c + 1) + " holds text that is no UTF-8");
    }
    // Written through the host's whole-file writer: a working file beside the target, renamed
    // over it once whole; a link in the target's place is replaced.
    std::string failure;
    const int rc = qx::write_whole_file_with(fs::path(file), [&](const fs::path& temp) -> int {
        // The writer keeps each part in a file of its own until it packs them: in a folder of
        // this write, so that a run killed meanwhile leaves them where the next write removes them.
        if (book.source) {
            // Written into the package it was read from.
            return patch_xlsx_workbook(*book.source, book, temp.string(), failure) ? 0 : QX_ERR_FILE_ACCESS;
        }
        ScratchFolder parts("xlsx");
        if (parts.path().empty()) {
            failure = "cannot make a scratch folder for " + file;
            return QX_ERR_FILE_ACCESS;
        }
        lxw_workbook_options options{};
        options.tmpdir = const_cast<char*>(parts.path().c_str());
        lxw_workbook* wb = workbook_new_opt(temp.c_str(), &options);
        if (!wb) {
            failure = "cannot create " + file;
            return QX_ERR_FILE_ACCESS;
        }
        for (const Sheet& s : book.sheets) {
            lxw_worksheet* ws = workbook_validate_sheet_name(wb, s.name.c_str()) == LXW_NO_ERROR
                                    ? workbook_add_worksheet(wb, s.name.c_str())
                                    : nullptr;
            if (!ws) {
                workbook_close(wb);
                failure = "invalid sheet name: " + s.name;
                return QX_ERR_FILE_BAD_SPEC;
            }
            for (size_t r = 0; r < s.rows.size() && r < 1048576; ++r)
                for (size_t c = 0; c < s.rows[r].size() && c < 16384; ++c)
                    if (s.rows[r][c] && !s.rows[r][c]->empty())
                        worksheet_write_string(ws, static_cast<lxw_row_t>(r), static_cast<lxw_col_t>(c),
                                               s.rows[r][c]->c_str(), nullptr);
        }
        const lxw_error err = workbook_close(wb);
        const int error = errno;
        if (err == LXW_NO_ERROR) return 0;
        failure = std::string("cannot write ") + file + ": " +
                  (error == ENOSPC ? "the disk is full" : lxw_strerror(err));
        return error == ENOSPC ? QX_ERR_FILE_DISK_FULL : QX_ERR_FILE_ACCESS;
    });
    if (rc == 0) return true;
    if (failure.empty()) {
        char reason[QX_FAIL_MESSAGE_BUFSIZE] = "";
        QX_get_fail_message(rc, reason);
        failure = "cannot replace " + file + ": " + reason;
    }
    return fail(failure);
}

} // namespace ortzshare
