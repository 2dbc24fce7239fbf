// Workbook fixtures: Office Open XML through libxlsxwriter, legacy binary written byte by byte.
#include "support/workbook_fixture.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <minizip/unzip.h>
#include <minizip/zip.h>
#include <stdexcept>
#include <xlsxwriter.h>

namespace ortz::test {

namespace {

// Only digits, '.', '+', '-', 'e' and 'E' are allowed, at most 40 of them, and `strtod` must use
// up the whole text. So "1e3" gives 1000, while "e", "1-", " 1", "inf" and "0x10" stay text.
bool as_number(const std::string& text, double* value) {
    if (text.empty() || text.size() > 40) return false;
    for (char ch : text)
        if (!((ch >= '0' && ch <= '9') || ch == '.' || ch == '-' || ch == '+' || ch == 'e' || ch == 'E'))
            return false;
    char* end = nullptr;
    *value = std::strtod(text.c_str(), &end);
    return end && *end == '\0';
}

// Copies the zip `written` to `file`, each part's body passed through `change`; `written` goes.
void rewrite_parts(const std::filesystem::path& written, const std::filesystem::path& file,
                   const std::function<void(std::string&)>& change);

} // namespace

// Each cell is written as a number when `as_number` accepts its text and as a string otherwise; an
// empty text leaves its cell unwritten.
void write_workbook(const std::filesystem::path& file, const std::vector<SheetSpec>& sheets) {
    lxw_workbook* wb = workbook_new(file.c_str());
    if (!wb) throw std::runtime_error("cannot create " + file.string());
    for (const SheetSpec& sheet : sheets) {
        lxw_worksheet* ws = workbook_add_worksheet(wb, sheet.name.c_str());
        if (!ws) throw std::runtime_error("bad sheet name " + sheet.name);
        for (size_t r = 0; r < sheet.rows.size(); ++r)
            for (size_t c = 0; c < sheet.rows[r].size(); ++c) {
                const std::string& text = sheet.rows[r][c];
                double number;
                if (text.empty()) continue;
                if (as_number(text, &number))
                    worksheet_write_number(ws, lxw_row_t(r), lxw_col_t(c), number, nullptr);
                else
                    worksheet_write_string(ws, lxw_row_t(r), lxw_col_t(c), text.c_str(), nullptr);
            }
    }
    if (workbook_close(wb) != LXW_NO_ERROR) throw std::runtime_error("cannot write " + file.string());
}

void write_workbook(const std::filesystem::path& file, const std::string& sheet, const Table& rows) {
    write_workbook(file, std::vector<SheetSpec>{{sheet, rows}});
}

void write_workbook_with_empty_formula_results(const std::filesystem::path& file, const std::string& sheet,
                                               const Table& rows) {
    // The workbook is first written with stored results under a side name, then its parts are
    // copied to `file` with every result emptied.
    const std::filesystem::path written(file.string() + ".formulas");
    write_workbook_with_formulas(written, sheet, rows, true);
    rewrite_parts(written, file, [](std::string& body) {
        // The 7 characters of "</f><v>" are kept and everything up to "</v>" is erased, so
        // "<f>A1</f><v>3</v>" becomes "<f>A1</f><v></v>".
        for (size_t at = body.find("</f><v>"); at != std::string::npos; at = body.find("</f><v>", at + 1)) {
            size_t end = body.find("</v>", at);
            body.erase(at + 7, end - (at + 7));
        }
    });
}

void write_workbook_with_formulas(const std::filesystem::path& file, const std::string& sheet,
                                  const Table& rows, bool stored_results) {
    // With stored results, libxlsxwriter's output is the file as it stands; without them it goes
    // to a side file that is rewritten below.
    const std::filesystem::path written =
        stored_results ? file : std::filesystem::path(file.string() + ".formulas");
    lxw_workbook* wb = workbook_new(written.c_str());
    if (!wb) throw std::runtime_error("cannot create " + written.string());
    lxw_worksheet* ws = workbook_add_worksheet(wb, sheet.c_str());
    if (!ws) throw std::runtime_error("bad sheet name " + sheet);
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; c < rows[r].size(); ++c) {
            const std::string& text = rows[r][c];
            double number;
            if (text.empty()) continue;
            // Text that starts with '=' is written as a formula.
            if (text[0] == '=')
                worksheet_write_formula(ws, lxw_row_t(r), lxw_col_t(c), text.c_str(), nullptr);
            else if (as_number(text, &number))
                worksheet_write_number(ws, lxw_row_t(r), lxw_col_t(c), number, nullptr);
            else
                worksheet_write_string(ws, lxw_row_t(r), lxw_col_t(c), text.c_str(), nullptr);
        }
    if (workbook_close(wb) != LXW_NO_ERROR) throw std::runtime_error("cannot write " + written.string());
    if (stored_results) return;
    // The same parts again, the results after each formula left out of the worksheet.
    rewrite_parts(written, file, [](std::string& body) {
        // Erases from just after "</f>" through the end of "</v>", so "<f>A1</f><v>3</v>" becomes
        // "<f>A1</f>". The next search starts at the same position because the text there has
        // changed.
        for (size_t at = body.find("</f><v>"); at != std::string::npos; at = body.find("</f><v>", at)) {
            size_t end = body.find("</v>", at);
            body.erase(at + 4, end + 4 - (at + 4));
        }
    });
}

namespace {

bool error_value(const std::string& text) {
    for (const char* e : {"#NULL!", "#DIV/0!", "#VALUE!", "#REF!", "#NAME?", "#NUM!", "#N/A"})
        if (text == e) return true;
    return false;
}

// A hand cell's parts: "=F|R" a formula with its stored result, "N|FORMAT" a number shown in a
// format; false for a plain cell.
bool split_hand(const std::string& text, std::string& left, std::string& right) {
    // Splits at the last bar: "=IF(a|b)|3" splits into "=IF(a|b)" and "3".
    size_t bar = text.rfind('|');
    if (bar == std::string::npos) return false;
    left = text.substr(0, bar);
    right = text.substr(bar + 1);
    return true;
}

} // namespace

void write_hand_workbook(const std::filesystem::path& file, const std::vector<SheetSpec>& sheets) {
    const std::filesystem::path written(file.string() + ".plain");
    lxw_workbook* wb = workbook_new(written.c_str());
    if (!wb) throw std::runtime_error("cannot create " + written.string());
    // One format is made for each distinct code and reused by every later cell with that code.
    std::vector<std::pair<std::string, lxw_format*>> formats;
    auto format_of = [&](const std::string& code) {
        for (auto& [c, f] : formats)
            if (c == code) return f;
        lxw_format* f = workbook_add_format(wb);
        format_set_num_format(f, code.c_str());
        formats.emplace_back(code, f);
        return f;
    };
    for (const SheetSpec& sheet : sheets) {
        lxw_worksheet* ws = workbook_add_worksheet(wb, sheet.name.c_str());
        if (!ws) throw std::runtime_error("bad sheet name " + sheet.name);
        for (size_t r = 0; r < sheet.rows.size(); ++r)
            for (size_t c = 0; c < sheet.rows[r].size(); ++c) {
                const std::string& text = sheet.rows[r][c];
                const auto row = lxw_row_t(r);
                const auto col = lxw_col_t(c);
                std::string left, right;
                double number;
                if (text.empty()) continue;
                // The checks run in order: an error value; "=F|R" with a numeric R (for example
                // "=A1+1|5"); "=F|R" with a text R; "N|FORMAT" (for example "0.5|0.00%"); a plain
                // number; and finally a string. So "a|b" stays the text "a|b".
                if (error_value(text))
                    worksheet_write_formula_str(ws, row, col, "=NA()", nullptr, text.c_str());
                else if (split_hand(text, left, right) && left[0] == '=' && as_number(right, &number))
                    worksheet_write_formula_num(ws, row, col, left.c_str(), nullptr, number);
                else if (split_hand(text, left, right) && left[0] == '=')
                    worksheet_write_formula_str(ws, row, col, left.c_str(), nullptr, right.c_str());
                else if (split_hand(text, left, right) && as_number(left, &number))
                    worksheet_write_number(ws, row, col, number, format_of(right));
                else if (as_number(text, &number))
                    worksheet_write_number(ws, row, col, number, nullptr);
                else
                    worksheet_write_string(ws, row, col, text.c_str(), nullptr);
            }
        // The listed rows and columns are hidden and keep the default height and width.
        lxw_row_col_options hidden{};
        hidden.hidden = 1;
        for (int r : sheet.hidden_rows)
            worksheet_set_row_opt(ws, lxw_row_t(r), LXW_DEF_ROW_HEIGHT, nullptr, &hidden);
        for (int c : sheet.hidden_cols)
            worksheet_set_column_opt(ws, lxw_col_t(c), lxw_col_t(c), LXW_DEF_COL_WIDTH, nullptr, &hidden);
    }
    if (workbook_close(wb) != LXW_NO_ERROR) throw std::runtime_error("cannot write " + written.string());
    // An error value is stored as such: the cell's type says so.
    rewrite_parts(written, file, [](std::string& body) {
        // Only the seven characters `t="str"` are replaced, so the formula and the error text
        // after them are kept. The next search can start at the same position because `t="e"` no
        // longer matches.
        const std::string from = "t=\"str\"><f>NA()</f>";
        for (size_t at = body.find(from); at != std::string::npos; at = body.find(from, at))
            body.replace(at, 7, "t=\"e\"");
    });
}

// Returns the uncompressed body of one named part of an Office Open XML file, or an empty string
// when the zip, the part or the read fails.
std::string workbook_part(const std::filesystem::path& file, const std::string& name) {
    unzFile in = unzOpen(file.c_str());
    if (!in) return "";
    std::string body;
    unz_file_info info{};
    if (unzLocateFile(in, name.c_str(), 0) == UNZ_OK &&
        unzGetCurrentFileInfo(in, &info, nullptr, 0, nullptr, 0, nullptr, 0) == UNZ_OK &&
        unzOpenCurrentFile(in) == UNZ_OK) {
        body.resize(info.uncompressed_size);
        if (unzReadCurrentFile(in, body.data(), unsigned(body.size())) != int(body.size())) body.clear();
        unzCloseCurrentFile(in);
    }
    unzClose(in);
    return body;
}

namespace {

// Each part is read whole, passed through `change`, and written again deflated at level 1 under
// the same name. The side file is removed only after every part has been copied.
void rewrite_parts(const std::filesystem::path& written, const std::filesystem::path& file,
                   const std::function<void(std::string&)>& change) {
    unzFile in = unzOpen(written.c_str());
    zipFile out = zipOpen(file.c_str(), APPEND_STATUS_CREATE);
    if (!in || !out) throw std::runtime_error("cannot rewrite " + file.string());
    for (int rc = unzGoToFirstFile(in); rc == UNZ_OK; rc = unzGoToNextFile(in)) {
        // Part names are read into a 512-byte buffer.
        char entry[512];
        unz_file_info info{};
        if (unzGetCurrentFileInfo(in, &info, entry, sizeof entry, nullptr, 0, nullptr, 0) != UNZ_OK)
            throw std::runtime_error("cannot read " + written.string());
        std::string body(info.uncompressed_size, '\0');
        unzOpenCurrentFile(in);
        if (unzReadCurrentFile(in, body.data(), unsigned(body.size())) != int(body.size()))
            throw std::runtime_error("cannot read " + written.string());
        unzCloseCurrentFile(in);
        change(body);
        zipOpenNewFileInZip(out, entry, nullptr, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 1);
        zipWriteInFileInZip(out, body.data(), unsigned(body.size()));
        zipCloseFileInZip(out);
    }
    unzClose(in);
    zipClose(out, nullptr);
    std::filesystem::remove(written);
}

} // namespace

namespace {

// Little-endian: `put16(s, 0x0600)` appends the bytes 00 06.
void put16(std::string& s, uint16_t v) {
    s += char(v & 0xFF);
    s += char(v >> 8);
}
void put32(std::string& s, uint32_t v) {
    put16(s, uint16_t(v & 0xFFFF));
    put16(s, uint16_t(v >> 16));
}
// Overwrites 4 bytes that already exist, so it can fill in placeholders after later data has been
// appended.
void set32(std::string& s, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        s[at + i] = char((v >> (8 * i)) & 0xFF);
}
// Each record is a 16-bit type, a 16-bit body length, then the body; a body over 65535 bytes would
// wrap its length.
void record(std::string& s, uint16_t type, const std::string& body) {
    put16(s, type);
    put16(s, uint16_t(body.size()));
    s += body;
}

// UTF-8 to UTF-16 code units.
std::u16string utf16(const std::string& text) {
    // For example "é" (C3 A9) gives lead bits 110, so cp = 0x03, then (0x03 << 6) | 0x29 = 0xE9. A
    // code point at or above 0x10000 becomes a surrogate pair: U+1F600 gives D83D DE00.
    std::u16string out;
    for (size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        uint32_t cp;
        int n;
        if (c < 0x80)
            cp = c, n = 1;
        else if ((c >> 5) == 6)
            cp = c & 0x1F, n = 2;
        else if ((c >> 4) == 14)
            cp = c & 0x0F, n = 3;
        else
            cp = c & 0x07, n = 4;
        // A sequence cut short at the end of the text just stops at the bytes that are present.
        for (int k = 1; k < n && i + k < text.size(); ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        i += n;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out += char16_t(0xD800 + (cp >> 10));
            out += char16_t(0xDC00 + (cp & 0x3FF));
        } else {
            out += char16_t(cp);
        }
    }
    return out;
}

// An XLUnicodeString body (16-bit count when `wide_count`, else 8-bit).
std::string unicode_string(const std::string& text, bool wide_count) {
    // One flag byte follows the count: it is 1 when any unit is above 0xFF, and then every unit
    // takes two bytes; otherwise every unit takes one. "Arial" with an 8-bit count is 05 00
    // followed by five bytes.
    std::u16string u = utf16(text);
    bool high = false;
    for (char16_t ch : u)
        if (ch > 0xFF) high = true;
    std::string s;
    if (wide_count)
        put16(s, uint16_t(u.size()));
    else
        s += char(u.size());
    s += char(high ? 1 : 0);
    for (char16_t ch : u) {
        if (high)
            put16(s, uint16_t(ch));
        else
            s += char(ch);
    }
    return s;
}

std::string bof(uint16_t kind) {
    std::string b;
    put16(b, 0x0600);
    put16(b, kind);
    put16(b, 0x0DBB);
    put16(b, 0x07CC);
    put32(b, 0);
    put32(b, 0x06);
    return b;
}

uint8_t error_code(const std::string& text) {
    if (text == "#NULL!") return 0x00;
    if (text == "#DIV/0!") return 0x07;
    if (text == "#VALUE!") return 0x0F;
    if (text == "#REF!") return 0x17;
    if (text == "#NAME?") return 0x1D;
    if (text == "#NUM!") return 0x24;
    return 0x2A;
}

// With `hand`, cells are written in the hand-cell notation of write_hand_workbook().
std::string workbook_stream(const std::vector<SheetSpec>& sheets, size_t filler, bool hand) {
    // Cell format 17 + i goes with number format 164 + i, matching the extended formats written
    // after the sixteen style formats and the one cell format at index 16.
    std::vector<std::string> formats; // number format codes, ids 164 on, cell formats 17 on
    auto format_index = [&](const std::string& code) {
        for (size_t i = 0; i < formats.size(); ++i)
            if (formats[i] == code) return uint16_t(17 + i);
        formats.push_back(code);
        return uint16_t(17 + formats.size() - 1);
    };
    // Shared strings in order of first use.
    std::vector<std::string> sst;
    // A text used in several cells is stored once; `total_strings` counts every use, so cells "a",
    // "b", "a" give a total of 3 and 2 unique strings.
    auto sst_index = [&](const std::string& text) {
        for (size_t i = 0; i < sst.size(); ++i)
            if (sst[i] == text) return uint32_t(i);
        sst.push_back(text);
        return uint32_t(sst.size() - 1);
    };
    // The sheet streams are built first, because the globals need their shared strings and
    // formats; the globals are then written ahead of them.
    std::vector<std::string> sheet_streams;
    uint32_t total_strings = 0;
    for (const SheetSpec& sheet : sheets) {
        std::string s;
        record(s, 0x0809, bof(0x0010));
        uint32_t rows = 0;
        uint16_t cols = 0;
        // The extent goes up to the last non-empty row and column, plus one: a single value at row
        // 2, column 0 gives 3 rows and 1 column.
        for (size_t r = 0; r < sheet.rows.size(); ++r)
            for (size_t c = 0; c < sheet.rows[r].size(); ++c)
                if (!sheet.rows[r][c].empty()) {
                    rows = std::max<uint32_t>(rows, uint32_t(r + 1));
                    cols = std::max<uint16_t>(cols, uint16_t(c + 1));
                }
        std::string dim;
        put32(dim, 0);
        put32(dim, rows);
        put16(dim, 0);
        put16(dim, cols);
        put16(dim, 0);
        record(s, 0x0200, dim);
        for (size_t r = 0; r < sheet.rows.size(); ++r)
            for (size_t c = 0; c < sheet.rows[r].size(); ++c) {
                const std::string& text = sheet.rows[r][c];
                if (text.empty()) continue;
                std::string cell;
                // Row and column are stored as 16 bits, so larger indices wrap.
                put16(cell, uint16_t(r));
                put16(cell, uint16_t(c));
                std::string left, right;
                double number;
                if (hand && error_value(text)) {
                    // A typed error value: a BOOLERR record.
                    put16(cell, 15);
                    cell += char(error_code(text));
                    cell += char(1);
                    record(s, 0x0205, cell);
                    continue;
                }
                // Only the stored result comes from the hand text. A non-numeric result takes the
                // non-number form of the 8 result bytes, and its text follows in the separate
                // record written after the formula.
                if (hand && split_hand(text, left, right) && left[0] == '=') {
                    // A formula (the constant 1 as its expression) with its stored result.
                    put16(cell, 15);
                    const bool numeric = as_number(right, &number);
                    if (numeric) {
                        char raw[8];
                        std::memcpy(raw, &number, 8);
                        cell.append(raw, 8);
                    } else {
                        put16(cell, 0);
                        put16(cell, 0);
                        put16(cell, 0);
                        put16(cell, 0xFFFF);
                    }
                    put16(cell, 0);
                    put32(cell, 0);
                    put16(cell, 3);
                    cell += char(0x1E);
                    put16(cell, 1);
                    record(s, 0x0006, cell);
                    if (!numeric) record(s, 0x0207, unicode_string(right, true));
                    continue;
                }
                // A "N|FORMAT" cell: the number with the cell format of its code.
                if (hand && split_hand(text, left, right) && as_number(left, &number)) {
                    put16(cell, format_index(right));
                    char raw[8];
                    std::memcpy(raw, &number, 8);
                    cell.append(raw, 8);
                    record(s, 0x0203, cell);
                    continue;
                }
                put16(cell, 15);
                if (as_number(text, &number)) {
                    char raw[8];
                    std::memcpy(raw, &number, 8);
                    cell.append(raw, 8);
                    record(s, 0x0203, cell);
                } else {
                    // A string cell holds its index into the shared strings, not the text itself.
                    put32(cell, sst_index(text));
                    ++total_strings;
                    record(s, 0x00FD, cell);
                }
            }
        // Closes the sheet's stream.
        record(s, 0x000A, "");
        sheet_streams.push_back(s);
    }

    std::string g;
    record(g, 0x0809, bof(0x0005));
    std::string cp;
    put16(cp, 1200);
    record(g, 0x0042, cp);
    // Filler in the globals (an interface-header record, ignored by readers): streams under 4096
    // bytes would live in the mini stream, which this writer does not make.
    while (filler > 0) {
        // Record bodies are capped at 2000 bytes, each with its 4-byte header.
        size_t n = std::min<size_t>(filler, 2000);
        record(g, 0x00E1, std::string(n, '\0'));
        filler -= n;
    }
    // One font and the sixteen style formats plus one cell format, as readers expect.
    std::string font;
    put16(font, 200);
    put16(font, 0);
    put16(font, 0x7FFF);
    put16(font, 400);
    put16(font, 0);
    font += char(0);
    font += char(0);
    font += char(0);
    font += char(0);
    font += unicode_string("Arial", false);
    // The same font record is written five times.
    for (int i = 0; i < 5; ++i)
        record(g, 0x0031, font);
    // The number formats, with ids from 164 in order of first use.
    for (size_t i = 0; i < formats.size(); ++i) {
        std::string f;
        put16(f, uint16_t(164 + i));
        f += unicode_string(formats[i], true);
        record(g, 0x041E, f);
    }
    // Sixteen style formats occupy cell-format indices 0 to 15.
    for (int i = 0; i < 16; ++i) {
        std::string xf;
        put16(xf, 0);
        put16(xf, 0);
        put16(xf, i == 0 ? 0xFFF5 : 0xFFF5);
        put16(xf, 0x20);
        put16(xf, 0);
        put32(xf, 0);
        put32(xf, 0);
        put16(xf, 0x20C0);
        record(g, 0x00E0, xf);
    }
    {
        // The cell format at index 16, before the per-format ones from 17.
        std::string xf;
        put16(xf, 0);
        put16(xf, 0);
        put16(xf, 0x0001);
        put16(xf, 0x20);
        put16(xf, 0);
        put32(xf, 0);
        put32(xf, 0);
        put16(xf, 0x20C0);
        record(g, 0x00E0, xf);
    }
    for (size_t i = 0; i < formats.size(); ++i) {
        std::string xf;
        put16(xf, 0);
        put16(xf, uint16_t(164 + i));
        put16(xf, 0x0001);
        put16(xf, 0x20);
        put16(xf, 0x0400); // the number format is the cell's own
        put32(xf, 0);
        put32(xf, 0);
        put16(xf, 0x20C0);
        record(g, 0x00E0, xf);
    }
    // The first field of each sheet record holds the sheet stream's offset. It is 0 for now, and
    // its position in `g` (past the 4-byte record header) is remembered so it can be filled in
    // later.
    std::vector<size_t> offsets_at;
    for (const SheetSpec& sheet : sheets) {
        std::string bs;
        put32(bs, 0);
        bs += char(0);
        bs += char(0);
        bs += unicode_string(sheet.name, false);
        offsets_at.push_back(g.size() + 4);
        record(g, 0x0085, bs);
    }
    // The shared strings as a sheet program splits them over CONTINUE records of 8224 bytes: a
    // string's head is never split; characters that run on start the next record with their
    // width there, 8-bit when all of the rest fit in 8 bits.
    std::vector<std::string> bodies(1);
    // The body starts with the total number of uses and the number of unique strings.
    put32(bodies[0], total_strings);
    put32(bodies[0], uint32_t(sst.size()));
    for (const std::string& text : sst) {
        const std::u16string u = utf16(text);
        auto narrow = [&](size_t from) {
            for (size_t i = from; i < u.size(); ++i)
                if (u[i] > 0xFF) return false;
            return true;
        };
        // A new record is started when fewer than 4 bytes are left, so the 3-byte head (count and
        // flag) plus at least one byte always fits.
        if (8224 - bodies.back().size() < 4) bodies.emplace_back();
        std::string& head = bodies.back();
        put16(head, uint16_t(u.size()));
        // The flag covers the whole string; after a split it is worked out again for the remaining
        // characters only.
        bool wide = !narrow(0);
        head += char(wide ? 1 : 0);
        size_t i = 0;
        while (i < u.size()) {
            std::string& body = bodies.back();
            // A wide character needs 2 bytes of room, so a record with one byte left ends there
            // and the character moves to the next record.
            while (i < u.size() && 8224 - body.size() >= (wide ? 2u : 1u)) {
                if (wide)
                    put16(body, uint16_t(u[i]));
                else
                    body += char(u[i]);
                ++i;
            }
            // An empty string stops here after its head alone.
            if (i == u.size()) break;
            wide = !narrow(i);
            // Each continuation record opens with the width flag for the characters it carries.
            bodies.emplace_back(1, char(wide ? 1 : 0));
        }
    }
    // The first body goes into the shared-string record; the rest go into CONTINUE records.
    record(g, 0x00FC, bodies[0]);
    for (size_t i = 1; i < bodies.size(); ++i)
        record(g, 0x003C, bodies[i]);
    record(g, 0x000A, "");

    // `g` begins the stream, so the positions noted in `offsets_at` are still valid. Each sheet's
    // offset is its start within the final stream.
    std::string stream = g;
    for (size_t i = 0; i < sheets.size(); ++i) {
        set32(stream, offsets_at[i], uint32_t(stream.size()));
        stream += sheet_streams[i];
    }
    return stream;
}

constexpr uint32_t kFree = 0xFFFFFFFF, kEnd = 0xFFFFFFFE, kFatSect = 0xFFFFFFFD, kNoStream = 0xFFFFFFFF;

// The sector is zero-filled in advance, so writing the ASCII name bytes at even positions gives
// UTF-16LE. The stored length counts bytes including the terminator: "Workbook" gives (8 + 1) * 2
// = 18.
void dir_entry(std::string& sector, size_t at, const std::string& name, uint8_t type, uint32_t child,
               uint32_t start, uint32_t size) {
    for (size_t i = 0; i < name.size(); ++i)
        sector[at + 2 * i] = name[i];
    uint16_t len = uint16_t((name.size() + 1) * 2);
    sector[at + 64] = char(len & 0xFF);
    sector[at + 65] = char(len >> 8);
    sector[at + 66] = char(type);
    sector[at + 67] = char(1);
    set32(sector, at + 68, kNoStream);
    set32(sector, at + 72, kNoStream);
    set32(sector, at + 76, child);
    set32(sector, at + 116, start);
    set32(sector, at + 120, size);
}

} // namespace

namespace {

// A compound document holding `stream` (4096 bytes at the least) as its Workbook stream.
std::string compound_file(std::string stream) {
    // The stream is padded to whole 512-byte sectors.
    size_t stream_sectors = (stream.size() + 511) / 512;
    stream.resize(stream_sectors * 512, '\0');
    // A 512-byte FAT sector holds 128 four-byte entries, and it must cover the FAT itself, one
    // directory sector and the stream. With 137 stream sectors, 1 FAT sector gives 139 > 128, so 2
    // are used (140 ≤ 256).
    size_t fat_sectors = 1;
    while ((fat_sectors + 1 + stream_sectors) > fat_sectors * 128)
        ++fat_sectors;
    // The header lists at most 109 FAT sectors, which limits the stream to about 109 * 128 sectors
    // minus the FAT and directory sectors.
    if (fat_sectors > 109) throw std::runtime_error("legacy fixture too large");

    std::string header(512, '\0');
    const unsigned char magic[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::memcpy(header.data(), magic, 8);
    header[24] = 0x3E;
    header[26] = 0x03;
    header[28] = char(0xFE);
    header[29] = char(0xFF);
    header[30] = 0x09;
    header[32] = 0x06;
    // The FAT sector count, and the directory's sector right after the FAT sectors.
    set32(header, 44, uint32_t(fat_sectors));
    set32(header, 48, uint32_t(fat_sectors));
    set32(header, 56, 4096);
    set32(header, 60, kEnd);
    set32(header, 68, kEnd);
    // FAT sectors are numbered 0 to fat_sectors - 1 in the header's list; the unused slots are
    // kFree.
    for (size_t i = 0; i < 109; ++i)
        set32(header, 76 + 4 * i, i < fat_sectors ? uint32_t(i) : kFree);

    std::string fat(fat_sectors * 512, '\0');
    for (size_t i = 0; i < fat_sectors * 128; ++i)
        set32(fat, 4 * i, kFree);
    // The FAT marks its own sectors, ends the one-sector directory chain, then chains the stream's
    // sectors in order up to kEnd.
    for (size_t i = 0; i < fat_sectors; ++i)
        set32(fat, 4 * i, kFatSect);
    set32(fat, 4 * fat_sectors, kEnd);
    size_t first = fat_sectors + 1;
    for (size_t i = 0; i < stream_sectors; ++i)
        set32(fat, 4 * (first + i), i + 1 < stream_sectors ? uint32_t(first + i + 1) : kEnd);

    std::string dir(512, '\0');
    // The root's child is entry 1, the Workbook stream at offset 128. Entries 2 and 3 are unused
    // and get kNoStream in their link fields.
    dir_entry(dir, 0, "Root Entry", 5, 1, kEnd, 0);
    dir_entry(dir, 128, "Workbook", 2, kNoStream, uint32_t(first), uint32_t(stream.size()));
    for (size_t at : {size_t(256), size_t(384)}) {
        set32(dir, at + 68, kNoStream);
        set32(dir, at + 72, kNoStream);
        set32(dir, at + 76, kNoStream);
    }
    // Layout: header, FAT sectors, one directory sector, then the stream from sector fat_sectors +
    // 1.
    return header + fat + dir + stream;
}

std::string legacy_bytes(const std::vector<SheetSpec>& sheets, bool hand) {
    std::string stream = workbook_stream(sheets, 0, hand);
    // The stream is rebuilt with filler when it is short. The extra 4 bytes cover a record header,
    // so one filler record always reaches the minimum: a 3000-byte stream gets a 1100-byte body
    // and becomes 4104 bytes.
    if (stream.size() < 4096) stream = workbook_stream(sheets, 4096 - stream.size() + 4, hand);
    return compound_file(stream);
}

} // namespace

std::string legacy_workbook_bytes(const std::vector<SheetSpec>& sheets) {
    return legacy_bytes(sheets, false);
}

void write_hand_legacy_workbook(const std::filesystem::path& file, const std::vector<SheetSpec>& sheets) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    std::string bytes = legacy_bytes(sheets, true);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + file.string());
}

void write_legacy_workbook(const std::filesystem::path& file, const std::vector<SheetSpec>& sheets) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    std::string bytes = legacy_workbook_bytes(sheets);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + file.string());
}

// The hand-notation stream with no filler, split back into records so a test can edit them before
// `legacy_workbook_from_records`. A length that runs past the end is cut short by `substr`.
std::vector<BiffRecord> legacy_workbook_records(const std::vector<SheetSpec>& sheets) {
    const std::string stream = workbook_stream(sheets, 0, true);
    std::vector<BiffRecord> out;
    for (size_t at = 0; at + 4 <= stream.size();) {
        const uint16_t type = uint16_t(uint8_t(stream[at]) | uint8_t(stream[at + 1]) << 8);
        const size_t length = uint8_t(stream[at + 2]) | uint8_t(stream[at + 3]) << 8;
        out.push_back({type, stream.substr(at + 4, length)});
        at += 4 + length;
    }
    return out;
}

std::string legacy_workbook_from_records(std::vector<BiffRecord> records) {
    // When the records total less than 4096 bytes, a filler record goes in right after the first
    // record. Its body is 4096 minus the old size, and with its 4-byte header the total becomes
    // 4100.
    auto size_of = [&] {
        size_t n = 0;
        for (const BiffRecord& r : records)
            n += 4 + r.data.size();
        return n;
    };
    // Streams under 4096 bytes would live in the mini stream, which this writer does not make:
    // an interface-header record's room, ignored by readers, makes up the rest.
    if (size_of() < 4096) records.insert(records.begin() + 1, {0x00E1, std::string(4096 - size_of(), '\0')});
    std::vector<uint32_t> sheet_at;
    size_t at = 0;
    int depth = 0;
    // Offsets of the opening records at depth 0, except the one at offset 0 that starts the
    // globals. Depth counting keeps nested opening and closing records out of the list.
    for (const BiffRecord& r : records) {
        if (r.type == 0x0809 && depth++ == 0 && at > 0) sheet_at.push_back(uint32_t(at));
        if (r.type == 0x000A) --depth;
        at += 4 + r.data.size();
    }
    size_t next = 0;
    std::string stream;
    // Sheet records are given these offsets in order; records beyond the number of sheets found,
    // or with bodies under 4 bytes, are left as they are.
    for (BiffRecord& r : records) {
        if (r.type == 0x0085 && r.data.size() >= 4 && next < sheet_at.size())
            set32(r.data, 0, sheet_at[next++]);
        put16(stream, r.type);
        // A non-negative `stated_length` is written in place of the real body length, so a test
        // can make the header disagree with the body.
        put16(stream, r.stated_length >= 0 ? uint16_t(r.stated_length) : uint16_t(r.data.size()));
        stream += r.data;
    }
    return compound_file(stream);
}

} // namespace ortz::test
