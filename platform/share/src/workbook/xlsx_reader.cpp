// Reading Office Open XML workbooks: the zip, the workbook's sheet list, shared strings, number
// formats, and a streaming scan of a sheet's cells (a sheet can be large; no tree is built for it).
#include "util/scratch.h"
#include "workbook/number_format.h"
#include "workbook/workbook.h"
#include "workbook/xlsx_package.h"
#include "workbook/zip_archive.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <pugixml.hpp>
#include <set>
#include <strings.h>
#include <unordered_map>

namespace ortzshare {

namespace {

constexpr uint32_t kMaxRows = 1048576;
constexpr uint32_t kMaxCols = 16384;
// Parts read as a whole tree (relations, the sheet list, shared strings, styles) take several
// times their size in memory. A catalog's shared strings run to a few MB (60k rows of part
// numbers and texts stay below 10 MB); more than this is no catalog, whatever the zip says.
constexpr size_t kMaxTreePartSize = size_t(64) << 20;
constexpr size_t kMaxSharedStrings = size_t(4) << 20;

std::string_view local_name(std::string_view name) {
    size_t colon = name.rfind(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

void append_utf8(std::string& out, unsigned long cp) {
    if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Character data with the five named entities and numeric references resolved.
void append_unescaped(std::string& out, std::string_view text) {
    size_t i = 0;
    while (i < text.size()) {
        size_t amp = text.find('&', i);
        if (amp == std::string_view::npos) {
            out.append(text.substr(i));
            return;
        }
        out.append(text.substr(i, amp - i));
        size_t semi = text.find(';', amp);
        if (semi == std::string_view::npos || semi - amp > 12) {
            out += '&';
            i = amp + 1;
            continue;
        }
        std::string_view ent = text.substr(amp + 1, semi - amp - 1);
        if (ent == "amp")
            out += '&';
        else if (ent == "lt")
            out += '<';
        else if (ent == "gt")
            out += '>';
        else if (ent == "quot")
            out += '"';
        else if (ent == "apos")
            out += '\'';
        else if (ent.size() > 1 && ent[0] == '#') {
            std::string digits(ent.substr(ent[1] == 'x' || ent[1] == 'X' ? 2 : 1));
            char* endp = nullptr;
            unsigned long cp = std::strtoul(digits.c_str(), &endp, ent[1] == 'x' || ent[1] == 'X' ? 16 : 10);
            if (!digits.empty() && endp && *endp == '\0') append_utf8(out, cp);
        } else {
            out.append(text.substr(amp, semi - amp + 1));
        }
        i = semi + 1;
    }
}

// The shared strings: each <si> is a plain <t> or runs <r><t>; phonetic runs are not shown. Runs
// nested in runs (no program writes them, a crafted file may, a million deep) are walked without
// recursion.
void collect_si_text(const pugi::xml_node& si, std::string& out) {
    pugi::xml_node node = si.first_child();
    while (node) {
        const std::string_view name = local_name(node.name());
        if (name == "t") out += node.text().get();
        if (name == "r" && node.first_child()) {
            node = node.first_child();
            continue;
        }
        while (node != si && !node.next_sibling())
            node = node.parent();
        if (node == si) break;
        node = node.next_sibling();
    }
}

std::string join_part(const std::string& base_dir, const std::string& target) {
    if (!target.empty() && target[0] == '/') return target.substr(1);
    std::string dir = base_dir;
    std::string rest = target;
    while (rest.rfind("../", 0) == 0) {
        rest.erase(0, 3);
        if (!dir.empty()) dir.pop_back();
        size_t slash = dir.rfind('/');
        dir = slash == std::string::npos ? std::string() : dir.substr(0, slash + 1);
    }
    return dir + rest;
}

std::string dir_of(const std::string& part) {
    size_t slash = part.rfind('/');
    return slash == std::string::npos ? std::string() : part.substr(0, slash + 1);
}

bool parse_xml(const std::string& text, pugi::xml_document& doc) {
    return static_cast<bool>(doc.load_buffer(
        text.data(), text.size(), pugi::parse_default | pugi::parse_ws_pcdata, pugi::encoding_utf8));
}

} // namespace

bool read_package(const ZipArchive& zip, Package& pkg) {
    std::string text;
    std::string workbook_part = "xl/workbook.xml";
    if (zip.read("_rels/.rels", text, kMaxTreePartSize)) {
        pugi::xml_document doc;
        if (parse_xml(text, doc)) {
            for (pugi::xml_node rel : doc.document_element().children()) {
                std::string type = rel.attribute("Type").value();
                if (type.size() >= 15 && type.compare(type.size() - 15, 15, "/officeDocument") == 0)
                    workbook_part = join_part("", rel.attribute("Target").value());
            }
        }
    }
    std::unordered_map<std::string, std::string> targets;
    std::string wb_dir = dir_of(workbook_part);
    std::string rels_part = wb_dir + "_rels/" + workbook_part.substr(wb_dir.size()) + ".rels";
    pkg.workbook_part = workbook_part;
    pkg.workbook_rels_part = rels_part;
    if (zip.read(rels_part, text, kMaxTreePartSize)) {
        pugi::xml_document doc;
        if (parse_xml(text, doc)) {
            for (pugi::xml_node rel : doc.document_element().children()) {
                std::string type = rel.attribute("Type").value();
                std::string target = join_part(wb_dir, rel.attribute("Target").value());
                targets[rel.attribute("Id").value()] = target;
                auto ends = [&](const char* tail) {
                    size_t n = std::strlen(tail);
                    return type.size() >= n && type.compare(type.size() - n, n, tail) == 0;
                };
                if (ends("/sharedStrings")) pkg.shared_strings_part = target;
                if (ends("/styles")) pkg.styles_part = target;
            }
        }
    }
    if (!zip.read(workbook_part, text, kMaxTreePartSize)) return false;
    pugi::xml_document doc;
    if (!parse_xml(text, doc)) return false;
    pugi::xml_node sheets;
    for (pugi::xml_node n : doc.document_element().children())
        if (local_name(n.name()) == "sheets") sheets = n;
    int index = 0;
    for (pugi::xml_node s : sheets.children()) {
        if (local_name(s.name()) != "sheet") continue;
        ++index;
        SheetEntry entry;
        entry.name = s.attribute("name").value();
        for (pugi::xml_attribute a : s.attributes()) {
            std::string_view an = a.name();
            if (an != "r:id" && !(local_name(an) == "id" && an.find(':') != std::string_view::npos)) continue;
            auto it = targets.find(a.value());
            if (it != targets.end()) entry.part = it->second;
            entry.relation = a.value();
        }
        if (entry.part.empty()) entry.part = wb_dir + "worksheets/sheet" + std::to_string(index) + ".xml";
        pkg.sheets.push_back(std::move(entry));
    }
    // Two sheets of one name (case ignored, as sheets are found) make no workbook: which of them a
    // name means could not be told.
    std::vector<std::string> names;
    for (const auto& entry : pkg.sheets)
        names.push_back(entry.name);
    pkg.repeated = repeated_name(names);
    if (!pkg.repeated.empty()) return false;
    if (pkg.shared_strings_part.empty()) pkg.shared_strings_part = wb_dir + "sharedStrings.xml";
    if (pkg.styles_part.empty()) pkg.styles_part = wb_dir + "styles.xml";
    return !pkg.sheets.empty();
}

namespace {

bool read_shared_strings(const ZipArchive& zip, const Package& pkg, std::vector<std::string>& strings) {
    std::string text;
    if (!zip.has(pkg.shared_strings_part)) return true;
    if (!zip.read(pkg.shared_strings_part, text, kMaxTreePartSize)) return false;
    pugi::xml_document doc;
    if (!parse_xml(text, doc)) return false;
    text.clear();
    text.shrink_to_fit();
    for (pugi::xml_node si : doc.document_element().children()) {
        if (local_name(si.name()) != "si") continue;
        if (strings.size() >= kMaxSharedStrings) return false;
        std::string s;
        collect_si_text(si, s);
        strings.push_back(std::move(s));
    }
    return true;
}

// Column index of a cell reference such as "AB12"; -1 when it has no letters.
long ref_column(std::string_view ref, long* row) {
    long col = 0;
    size_t i = 0;
    for (; i < ref.size() && i < 4; ++i) {
        char ch = ref[i];
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 32);
        if (ch < 'A' || ch > 'Z') break;
        col = col * 26 + (ch - 'A' + 1);
    }
    if (i == 0) return -1;
    long r = 0;
    size_t digits = 0;
    for (; i < ref.size() && digits < 8; ++i, ++digits) {
        if (ref[i] < '0' || ref[i] > '9') return -1;
        r = r * 10 + (ref[i] - '0');
    }
    if (i != ref.size()) return -1;
    *row = digits ? r : 0;
    return col - 1;
}

// A streaming scan of a worksheet part: the part is unpacked a piece at a time into a small window
// and only the tags of the sheet data are looked at, so a large sheet is never held whole.
class SheetScanner {
public:
    SheetScanner(ZipArchive& zip, const std::vector<std::string>& sst, CellSink& sink)
        : zip_(zip), buf_(scratch_buf_.text()), sst_(sst), sink_(sink) {}

    // False for a damaged or truncated part; `cells` counts the cells handed on.
    bool run(size_t& cells);

private:
    struct Tag {
        std::string_view local;
        bool closing = false;
        bool self_closing = false;
        std::string_view attrs;
    };

    bool refill(size_t keep_from);
    bool finish();
    bool next_tag(Tag& tag);
    bool skip_special();
    bool read_chars(std::string& out);
    bool read_cell(const Tag& c, size_t& cells);
    static std::string_view attribute(std::string_view attrs, std::string_view name);
    static void cell_attributes(std::string_view attrs, std::string_view& r, std::string_view& t,
                                std::string_view& s);

    static constexpr size_t kChunk = 256 * 1024;

    ZipArchive& zip_;
    ScratchText scratch_buf_;
    std::string& buf_;
    std::string_view xml_;
    size_t pos_ = 0;
    size_t total_ = 0;
    bool eof_ = false;
    bool short_ = false; // the window ended inside the current element
    const std::vector<std::string>& sst_;
    CellSink& sink_;
    long row_ = -1;
    long col_ = 0;
    std::string value_, inline_, scratch_, formula_;
};

// Drops the window before `keep_from` and unpacks the next piece. False at the end of the part
// (after checking it was whole) or when it is damaged. An element longer than the window is
// scanned again after each refill: the piece grows with what is kept, so that the scans of one
// element together stay within a few times its length.
bool SheetScanner::refill(size_t keep_from) {
    if (eof_) return false;
    buf_.erase(0, keep_from);
    pos_ -= keep_from;
    size_t n = buf_.size();
    const size_t piece = std::max(kChunk, n);
    buf_.resize(n + piece);
    long got = zip_.read_part(buf_.data() + n, piece);
    if (got < 0) return false;
    buf_.resize(n + static_cast<size_t>(got));
    total_ += static_cast<size_t>(got);
    if (total_ > kMaxPartSize) return false;
    if (got == 0) {
        eof_ = true;
        if (!zip_.close_part()) return false;
    }
    xml_ = buf_;
    return true;
}

// The rest of the part after the sheet data is unpacked too, so that its stored checksum is
// checked: a part changed after it was written is refused, not read.
bool SheetScanner::finish() {
    while (!eof_) {
        buf_.resize(kChunk);
        long got = zip_.read_part(buf_.data(), kChunk);
        if (got < 0) return false;
        total_ += static_cast<size_t>(got);
        if (total_ > kMaxPartSize) return false;
        if (got == 0) {
            eof_ = true;
            return zip_.close_part();
        }
    }
    return true;
}

std::string_view SheetScanner::attribute(std::string_view attrs, std::string_view name) {
    size_t i = 0;
    while (i < attrs.size()) {
        while (i < attrs.size() &&
               (attrs[i] == ' ' || attrs[i] == '\t' || attrs[i] == '\r' || attrs[i] == '\n'))
            ++i;
        size_t eq = attrs.find('=', i);
        if (eq == std::string_view::npos) return {};
        std::string_view key = attrs.substr(i, eq - i);
        while (!key.empty() && (key.back() == ' ' || key.back() == '\t'))
            key.remove_suffix(1);
        size_t q = eq + 1;
        while (q < attrs.size() && attrs[q] == ' ')
            ++q;
        if (q >= attrs.size() || (attrs[q] != '"' && attrs[q] != '\'')) return {};
        size_t close = attrs.find(attrs[q], q + 1);
        if (close == std::string_view::npos) return {};
        if (key == name) return attrs.substr(q + 1, close - q - 1);
        i = close + 1;
    }
    return {};
}

// The r, t and s attributes of a cell tag in one pass.
void SheetScanner::cell_attributes(std::string_view attrs, std::string_view& r, std::string_view& t,
                                   std::string_view& s) {
    size_t i = 0, n = attrs.size();
    const char* a = attrs.data();
    while (i < n) {
        while (i < n && (a[i] == ' ' || a[i] == '\t' || a[i] == '\r' || a[i] == '\n'))
            ++i;
        size_t key = i;
        while (i < n && a[i] != '=' && a[i] != ' ')
            ++i;
        size_t key_end = i;
        while (i < n && (a[i] == ' ' || a[i] == '='))
            ++i;
        if (i >= n || (a[i] != '"' && a[i] != '\'')) return;
        char q = a[i++];
        size_t value = i;
        while (i < n && a[i] != q)
            ++i;
        if (i >= n) return;
        if (key_end == key + 1) {
            std::string_view v(a + value, i - value);
            if (a[key] == 'r')
                r = v;
            else if (a[key] == 't')
                t = v;
            else if (a[key] == 's')
                s = v;
        }
        ++i;
    }
}

// At a '<': skips a comment, processing instruction or declaration.
bool SheetScanner::skip_special() {
    std::string_view rest = xml_.substr(pos_);
    if (rest.size() < 9 && !eof_) {
        short_ = true;
        return false;
    }
    const char* close = ">";
    size_t from = pos_ + 1;
    if (rest.rfind("<!--", 0) == 0)
        close = "-->", from = pos_ + 4;
    else if (rest.rfind("<![CDATA[", 0) == 0)
        close = "]]>", from = pos_ + 9;
    size_t end = xml_.find(close, from);
    if (end == std::string_view::npos) {
        short_ = true;
        return false;
    }
    pos_ = end + std::strlen(close);
    return true;
}

bool SheetScanner::next_tag(Tag& tag) {
    for (;;) {
        size_t lt = xml_.find('<', pos_);
        if (lt == std::string_view::npos || lt + 1 >= xml_.size()) {
            short_ = true;
            return false;
        }
        pos_ = lt;
        if (xml_[lt + 1] == '!' || xml_[lt + 1] == '?') {
            if (!skip_special()) return false;
            continue;
        }
        size_t i = lt + 1;
        tag.closing = xml_[i] == '/';
        if (tag.closing) ++i;
        size_t name_start = i;
        while (i < xml_.size() && xml_[i] != ' ' && xml_[i] != '>' && xml_[i] != '/' && xml_[i] != '\t' &&
               xml_[i] != '\r' && xml_[i] != '\n')
            ++i;
        tag.local = local_name(xml_.substr(name_start, i - name_start));
        // Find the end of the tag, stepping over quoted attribute values.
        size_t attr_start = i;
        char quote = 0;
        while (i < xml_.size()) {
            char ch = xml_[i];
            if (quote) {
                if (ch == quote) quote = 0;
            } else if (ch == '"' || ch == '\'') {
                quote = ch;
            } else if (ch == '>') {
                break;
            }
            ++i;
        }
        if (i >= xml_.size()) {
            short_ = true;
            return false;
        }
        tag.self_closing = i > attr_start && xml_[i - 1] == '/';
        tag.attrs = xml_.substr(attr_start, i - attr_start - (tag.self_closing ? 1 : 0));
        pos_ = i + 1;
        return true;
    }
}

// Character data up to the next tag (CDATA sections included).
bool SheetScanner::read_chars(std::string& out) {
    for (;;) {
        size_t lt = xml_.find('<', pos_);
        if (lt == std::string_view::npos || lt + 9 > xml_.size()) {
            // Too close to the end of the window to tell a CDATA section from a tag.
            if (lt == std::string_view::npos || !eof_) {
                short_ = true;
                return false;
            }
        }
        append_unescaped(out, xml_.substr(pos_, lt - pos_));
        pos_ = lt;
        if (xml_.substr(lt).rfind("<![CDATA[", 0) == 0) {
            size_t end = xml_.find("]]>", lt + 9);
            if (end == std::string_view::npos) {
                short_ = true;
                return false;
            }
            out.append(xml_.substr(lt + 9, end - lt - 9));
            pos_ = end + 3;
            continue;
        }
        return true;
    }
}

bool SheetScanner::read_cell(const Tag& c, size_t& cells) {
    long ref_row = 0;
    long col = col_;
    std::string_view ref, type, style;
    cell_attributes(c.attrs, ref, type, style);
    if (!ref.empty()) {
        long parsed = ref_column(ref, &ref_row);
        if (parsed < 0) return false;
        col = parsed;
        if (ref_row > 0 && ref_row - 1 != row_) {
            if (ref_row - 1 < row_) return false;
            row_ = ref_row - 1;
        }
    }
    if (row_ < 0) row_ = 0;
    if (col < 0 || col >= static_cast<long>(kMaxCols) || row_ >= static_cast<long>(kMaxRows)) return false;
    col_ = col + 1;
    if (c.self_closing) return true;

    value_.clear();
    inline_.clear();
    formula_.clear();
    bool have_value = false, have_formula = false;
    int phonetic = 0;
    Tag tag;
    // The common shapes first: <v>text</v></c> and <is><t>text</t></is></c>.
    std::string_view rest = xml_.substr(pos_);
    bool quick = false;
    if (rest.rfind("<v>", 0) == 0) {
        size_t lt = rest.find('<', 3);
        if (lt != std::string_view::npos && rest.compare(lt, 8, "</v></c>") == 0) {
            append_unescaped(value_, rest.substr(3, lt - 3));
            have_value = true;
            pos_ += lt + 8;
            quick = true;
        }
    } else if (rest.rfind("<is><t>", 0) == 0) {
        size_t lt = rest.find('<', 7);
        if (lt != std::string_view::npos && rest.compare(lt, 13, "</t></is></c>") == 0) {
            append_unescaped(inline_, rest.substr(7, lt - 7));
            pos_ += lt + 13;
            quick = true;
        }
    }
    while (!quick) {
        if (!next_tag(tag)) return false;
        if (tag.local == "c" && tag.closing) break;
        if (tag.local == "f" && !tag.closing) have_formula = true;
        if (tag.closing || tag.self_closing) {
            if (tag.local == "rPh" && tag.closing && phonetic > 0) --phonetic;
            continue;
        }
        if (tag.local == "f") {
            if (!read_chars(formula_)) return false;
        } else if (tag.local == "rPh") {
            ++phonetic;
        } else if (tag.local == "v") {
            if (!read_chars(value_)) return false;
            have_value = true;
        } else if (tag.local == "t") {
            if (!read_chars(phonetic ? scratch_ : inline_)) return false;
            scratch_.clear();
        }
    }

    // A formula's empty <v> (as some scripting libraries write it) holds no result, unless the
    // result is a text: the empty text.
    if (have_formula && have_value && value_.empty() && type != "str") have_value = false;
    std::string_view text;
    if (type == "inlineStr") {
        text = inline_;
    } else if (!have_value) {
        // A formula saved without its result (by a program that does not compute) shows as its
        // formula, as a spreadsheet program's formula bar shows it, so that it is never taken for
        // an empty cell; a formula shared from another cell shows as "=".
        if (!have_formula) return true;
        value_ = "=" + formula_;
        text = value_;
    } else if (type == "s") {
        char* endp = nullptr;
        unsigned long index = std::strtoul(value_.c_str(), &endp, 10);
        if (!endp || *endp != '\0' || index >= sst_.size()) return false;
        text = sst_[index];
    } else if (type == "b") {
        value_ = value_ == "1" ? "TRUE" : "FALSE";
        text = value_;
    } else if (type == "str" || type == "e") {
        text = value_;
    } else {
        // A number is read as stored, whatever format shows it: a size kept as 6.35 and shown
        // as "0.0" is 6.35, 1250 shown as "#,##0" is 1250 (never the list "1,250").
        if (!plain_general_number(value_)) {
            char* endp = nullptr;
            double number = std::strtod(value_.c_str(), &endp);
            if (endp && *endp == '\0' && !value_.empty()) value_ = format_general_number(number);
        }
        text = value_;
    }
    if (!text.empty()) {
        sink_.cell(static_cast<uint32_t>(row_), static_cast<uint32_t>(col), text);
        ++cells;
    }
    return true;
}

bool SheetScanner::run(size_t& cells) {
    cells = 0;
    bool in_data = false;
    for (;;) {
        // Text between the elements is of no cell: a window without a tag is dropped whole.
        if (xml_.find('<', pos_) == std::string_view::npos) {
            pos_ = xml_.size();
            if (!refill(pos_)) return false;
            continue;
        }
        size_t mark = pos_;
        long saved_row = row_, saved_col = col_;
        short_ = false;
        Tag tag;
        bool ok = next_tag(tag);
        bool done = false;
        if (ok) {
            if (!in_data) {
                if (tag.local == "sheetData" && !tag.closing) {
                    if (tag.self_closing) done = true;
                    in_data = true;
                }
            } else if (tag.local == "sheetData" && tag.closing) {
                done = true;
            } else if (tag.closing) {
            } else if (tag.local == "row") {
                std::string_view r = attribute(tag.attrs, "r");
                long next = row_ + 1;
                if (!r.empty()) {
                    char* endp = nullptr;
                    std::string rs(r);
                    long parsed = std::strtol(rs.c_str(), &endp, 10);
                    if (!endp || *endp != '\0' || parsed < 1 || parsed > static_cast<long>(kMaxRows))
                        return false;
                    if (parsed - 1 < row_) return false;
                    next = parsed - 1;
                }
                row_ = next;
                col_ = 0;
            } else if (tag.local == "c") {
                ok = read_cell(tag, cells);
            }
        }
        if (short_) {
            // The window ended inside this element: take it again with more of the part.
            pos_ = mark;
            row_ = saved_row;
            col_ = saved_col;
            if (!refill(mark)) return false;
            continue;
        }
        if (!ok) return false;
        if (done) return finish();
    }
}

} // namespace

ReadStatus read_xlsx_sheet(std::string_view bytes, const std::string& sheet, CellSink& sink) {
    ZipArchive zip(bytes);
    if (!zip.ok()) return ReadStatus::damaged;
    Package pkg;
    if (!read_package(zip, pkg))
        return pkg.repeated.empty() ? ReadStatus::damaged : refuse_repeated_sheet(pkg.repeated);
    const SheetEntry* entry = nullptr;
    if (sheet.empty()) {
        entry = &pkg.sheets.front();
    } else {
        for (const SheetEntry& e : pkg.sheets)
            if (e.name == sheet) {
                entry = &e;
                break;
            }
        if (!entry)
            for (const SheetEntry& e : pkg.sheets)
                if (e.name.size() == sheet.size() &&
                    strncasecmp(e.name.c_str(), sheet.c_str(), sheet.size()) == 0) {
                    entry = &e;
                    break;
                }
    }
    if (!entry) return ReadStatus::no_sheet;
    std::vector<std::string> sst;
    if (!read_shared_strings(zip, pkg, sst)) return ReadStatus::damaged;
    size_t unpacked = 0;
    if (!zip.open_part(entry->part, &unpacked)) return ReadStatus::damaged;
    sink.expect(unpacked);
    SheetScanner scanner(zip, sst, sink);
    size_t cells = 0;
    if (!scanner.run(cells)) return ReadStatus::damaged;
    return cells ? ReadStatus::ok : ReadStatus::empty;
}

ReadStatus read_xlsx_sheet_names(std::string_view bytes, std::vector<std::string>& names) {
    ZipArchive zip(bytes);
    if (!zip.ok()) return ReadStatus::damaged;
    Package pkg;
    if (!read_package(zip, pkg))
        return pkg.repeated.empty() ? ReadStatus::damaged : refuse_repeated_sheet(pkg.repeated);
    for (const SheetEntry& e : pkg.sheets)
        names.push_back(e.name);
    return ReadStatus::ok;
}

} // namespace ortzshare
