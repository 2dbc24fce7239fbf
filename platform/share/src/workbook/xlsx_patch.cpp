// Writing a workbook back into the Office Open XML package it was read from, changing only what
// changed: a sheet whose cells are as they were read keeps its part byte for byte; a changed
// sheet keeps every row it still holds as stored (numbers, formulas, formats, hidden rows) and
// gets its new rows as text; every other part (styles, other sheets, hidden columns, pictures)
// is copied packed as it was.
#include "workbook/workbook.h"
#include "workbook/xlsx_package.h"
#include "workbook/zip_archive.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <minizip/zip.h>
#include <pugixml.hpp>
#include <set>
#include <sstream>
#include <strings.h>

namespace ortzshare {

namespace {

bool same_name(const std::string& a, const std::string& b) {
    return strcasecmp(a.c_str(), b.c_str()) == 0;
}

// A row's texts without its trailing empty cells.
Row trimmed(const Row& row) {
    Row r = row;
    while (!r.empty() && (!r.back() || r.back()->empty()))
        r.pop_back();
    for (Cell& c : r)
        if (c && c->empty()) c.reset();
    return r;
}

std::string column_letters(size_t col) {
    std::string s;
    for (size_t c = col + 1; c > 0; c = (c - 1) / 26)
        s.insert(s.begin(), static_cast<char>('A' + (c - 1) % 26));
    return s;
}

std::string local(const char* name) {
    const char* colon = std::strrchr(name, ':');
    return colon ? colon + 1 : name;
}

pugi::xml_node child_named(pugi::xml_node parent, const char* name) {
    for (pugi::xml_node n : parent.children())
        if (local(n.name()) == name) return n;
    return {};
}

bool parse(const std::string& text, pugi::xml_document& doc) {
    return static_cast<bool>(doc.load_buffer(
        text.data(), text.size(), pugi::parse_default | pugi::parse_ws_pcdata | pugi::parse_declaration,
        pugi::encoding_utf8));
}

std::string serialize(const pugi::xml_document& doc) {
    std::ostringstream out;
    doc.save(out, "", pugi::format_raw, pugi::encoding_utf8);
    return out.str();
}

// The cell's row number moved to `row` (1-based) in its reference.
void renumber(pugi::xml_node row_node, size_t row) {
    row_node.attribute("r").set_value(std::to_string(row).c_str());
    for (pugi::xml_node c : row_node.children()) {
        pugi::xml_attribute r = c.attribute("r");
        if (!r) continue;
        std::string ref = r.value();
        size_t digits = ref.find_first_of("0123456789");
        if (digits != std::string::npos) r.set_value((ref.substr(0, digits) + std::to_string(row)).c_str());
    }
}

void text_row(pugi::xml_node sheet_data, const Row& row, size_t index) {
    pugi::xml_node r = sheet_data.append_child("row");
    r.append_attribute("r").set_value(std::to_string(index + 1).c_str());
    for (size_t c = 0; c < row.size(); ++c) {
        if (!row[c] || row[c]->empty()) continue;
        pugi::xml_node cell = r.append_child("c");
        cell.append_attribute("r").set_value((column_letters(c) + std::to_string(index + 1)).c_str());
        cell.append_attribute("t").set_value("inlineStr");
        pugi::xml_node t = cell.append_child("is").append_child("t");
        t.append_attribute("xml:space").set_value("preserve");
        t.text().set(row[c]->c_str());
    }
}

// Where each stored row (0-based) went: its new index, or -1 when it was deleted.
using RowMap = std::map<size_t, long>;

// The new 1-based row of a stored 1-based row; 0 when it went. Rows past the map stay as they are.
size_t moved_row(const RowMap& map, size_t row) {
    auto it = map.find(row - 1);
    if (it == map.end()) return row;
    return it->second < 0 ? 0 : static_cast<size_t>(it->second) + 1;
}

bool ref_char(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.';
}

// The cell references of a formula (outside its texts) that point into the moved sheet, moved
// with their rows: unqualified ones when the formula stands in that sheet (`own`), and those
// qualified with its name. False (`why` says which) when a reference points to a deleted row.
bool move_references(std::string& formula, bool own, const std::string& sheet, const RowMap& map,
                     std::string& why) {
    std::string out;
    bool in_text = false, last_here = false;
    size_t i = 0;
    while (i < formula.size()) {
        const char c = formula[i];
        if (c == '\'' && !in_text) { // a quoted sheet name, whole
            size_t close = i + 1;
            while (close < formula.size() &&
                   (formula[close] != '\'' || (close + 1 < formula.size() && formula[close + 1] == '\'')))
                close += formula[close] == '\'' ? 2 : 1;
            out.append(formula, i, std::min(close + 1, formula.size()) - i);
            i = close + 1;
            continue;
        }
        if (c == '"') in_text = !in_text;
        if (in_text || (i > 0 && ref_char(formula[i - 1])) ||
            !(c == '$' || std::isalpha(static_cast<unsigned char>(c)))) {
            out += c;
            ++i;
            continue;
        }
        // $?LETTERS$?DIGITS not followed by a name's character or "(".
        size_t j = i + (c == '$');
        const size_t letters = j;
        while (j < formula.size() && std::isalpha(static_cast<unsigned char>(formula[j])) && j - letters < 4)
            ++j;
        const size_t letters_end = j;
        if (j < formula.size() && formula[j] == '$') ++j;
        const size_t digits = j;
        while (j < formula.size() && std::isdigit(static_cast<unsigned char>(formula[j])))
            ++j;
        const bool is_ref =
            letters_end > letters && letters_end - letters <= 3 && j > digits &&
            (j == formula.size() || (!ref_char(formula[j]) && formula[j] != '(' && formula[j] != '!'));
        if (!is_ref) {
            // A name or function: copied whole, so that no reference is found inside it.
            size_t k = i + 1;
            while (k < formula.size() && ref_char(formula[k]))
                ++k;
            out.append(formula, i, k - i);
            i = k;
            continue;
        }
        // Its sheet: the name before "!", the one of the reference before ":", else the formula's.
        bool here = own;
        if (i > 0 && formula[i - 1] == '!') {
            size_t end = i - 1, start = end;
            std::string name;
            if (start > 0 && formula[start - 1] == '\'') {
                size_t open = formula.rfind('\'', start - 2);
                name = open == std::string::npos ? "" : formula.substr(open + 1, start - 2 - open);
                for (size_t q; (q = name.find("''")) != std::string::npos;)
                    name.erase(q, 1);
            } else {
                while (start > 0 && ref_char(formula[start - 1]))
                    --start;
                name = formula.substr(start, end - start);
            }
            here = same_name(name, sheet);
        } else if (i > 0 && formula[i - 1] == ':') {
            here = last_here;
        }
        last_here = here;
        const size_t row = static_cast<size_t>(std::stoull(formula.substr(digits, j - digits)));
        if (!here) {
            out.append(formula, i, j - i);
        } else {
            const size_t now = moved_row(map, row);
            if (now == 0) {
                why = "it refers to row " + std::to_string(row) + " of sheet " + sheet + ", which is deleted";
                return false;
            }
            out.append(formula, i, digits - i);
            out += std::to_string(now);
        }
        i = j;
    }
    formula = out;
    return true;
}

// A list of areas ("A2:C3 E5") moved with their rows; false when an area loses a corner row or
// changes its height (rows added or deleted inside it).
bool move_areas(std::string& list, const RowMap& map) {
    std::istringstream in(list);
    std::string area, out;
    while (in >> area) {
        std::string first = area.substr(0, area.find(':'));
        std::string second = area.find(':') == std::string::npos ? first : area.substr(area.find(':') + 1);
        auto split = [](const std::string& ref, std::string& col, size_t& row) {
            size_t d = ref.find_first_of("0123456789");
            if (d == std::string::npos) return false;
            col = ref.substr(0, d);
            row = static_cast<size_t>(std::stoull(ref.substr(d)));
            return true;
        };
        std::string c1, c2;
        size_t r1 = 0, r2 = 0;
        if (!split(first, c1, r1) || !split(second, c2, r2)) {
            out += (out.empty() ? "" : " ") + area; // whole columns stay
            continue;
        }
        const size_t n1 = moved_row(map, r1), n2 = moved_row(map, r2);
        if (n1 == 0 || n2 == 0 || n2 - n1 != r2 - r1) return false;
        out += (out.empty() ? "" : " ") + c1 + std::to_string(n1) +
               (area.find(':') == std::string::npos ? "" : ":" + c2 + std::to_string(n2));
    }
    list = out;
    return true;
}

// The sheet's formulas, merged areas and other row-bound areas moved with the rows; false (`why`
// names what) when one cannot follow them.
bool follow_moved_rows(pugi::xml_node worksheet, const std::string& sheet, const RowMap& map,
                       std::string& why) {
    bool moved = false;
    for (const auto& [from, to] : map)
        moved = moved || to != static_cast<long>(from);
    if (!moved) return true;
    pugi::xml_node data = child_named(worksheet, "sheetData");
    for (pugi::xml_node r : data.children())
        for (pugi::xml_node c : r.children()) {
            pugi::xml_node f = child_named(c, "f");
            if (!f) continue;
            // The cell as the keeper knows it: at its stored place.
            std::string cell = c.attribute("r").value();
            if (size_t d = cell.find_first_of("0123456789"); d != std::string::npos)
                for (const auto& [from, to] : map)
                    if (to >= 0 && std::to_string(to + 1) == cell.substr(d)) {
                        cell = cell.substr(0, d) + std::to_string(from + 1);
                        break;
                    }
            if (std::string(f.attribute("t").value()) == "shared" || f.attribute("ref")) {
                why = "the formula of cell " + cell + " is shared over an area of rows that moved";
                return false;
            }
            std::string text = f.text().get();
            std::string reason;
            if (!move_references(text, true, sheet, map, reason)) {
                why = "the formula of cell " + cell + " cannot follow: " + reason;
                return false;
            }
            f.text().set(text.c_str());
        }
    const struct {
        const char* parent;
        const char* element;
        const char* attribute;
        const char* what;
    } areas[] = {{"mergeCells", "mergeCell", "ref", "the merged cells"},
                 {"conditionalFormatting", nullptr, "sqref", "the conditional format of"},
                 {"dataValidations", "dataValidation", "sqref", "the validation of"},
                 {"hyperlinks", "hyperlink", "ref", "the link of"},
                 {nullptr, "autoFilter", "ref", "the filter of"}};
    for (const auto& a : areas) {
        std::vector<pugi::xml_node> nodes;
        for (pugi::xml_node n : worksheet.children()) {
            if (a.parent == nullptr) {
                if (local(n.name()) == a.element) nodes.push_back(n);
            } else if (local(n.name()) == a.parent) {
                if (a.element == nullptr)
                    nodes.push_back(n);
                else
                    for (pugi::xml_node e : n.children())
                        if (local(e.name()) == a.element) nodes.push_back(e);
            }
        }
        for (pugi::xml_node n : nodes) {
            pugi::xml_attribute at = n.attribute(a.attribute);
            if (!at) continue;
            std::string list = at.value();
            if (!move_areas(list, map)) {
                why = std::string(a.what) + " " + at.value() +
                      " cannot follow rows added or deleted in them; remove it, or keep it off those rows, "
                      "in a "
                      "spreadsheet program and write again";
                return false;
            }
            at.set_value(list.c_str());
        }
    }
    return true;
}

// The sheet part rebuilt for the rows of `now`: each row that is as it was read keeps its stored
// element, moved to its new place; a new or changed row is written as text. `map` tells where each
// stored row went.
bool rebuild_sheet(const std::string& xml, const Sheet& as_read, const Sheet& now, std::string& out,
                   RowMap& map, std::string& why) {
    pugi::xml_document doc;
    if (!parse(xml, doc) || !child_named(doc.document_element(), "sheetData")) {
        why = "it cannot be read again";
        return false;
    }
    pugi::xml_node data = child_named(doc.document_element(), "sheetData");
    // The stored row elements by their 0-based row index.
    std::map<size_t, pugi::xml_node> stored;
    size_t next = 0;
    for (pugi::xml_node r : data.children()) {
        if (local(r.name()) != "row") continue;
        size_t index = r.attribute("r") ? static_cast<size_t>(r.attribute("r").as_ullong()) - 1 : next;
        stored[index] = r;
        next = index + 1;
    }
    std::vector<Row> old_rows;
    for (const Row& r : as_read.rows)
        old_rows.push_back(trimmed(r));
    pugi::xml_document fresh;
    pugi::xml_node rows = fresh.append_child("sheetData");
    size_t j = 0;
    for (size_t i = 0; i < now.rows.size(); ++i) {
        const Row want = trimmed(now.rows[i]);
        // An empty row is the next stored one only when that is empty too; a row of texts is the
        // next stored row that reads the same (the rows between were deleted).
        size_t k = j;
        if (want.empty())
            k = j < old_rows.size() && old_rows[j].empty() ? j : old_rows.size();
        else
            while (k < old_rows.size() && old_rows[k] != want)
                ++k;
        auto kept = k < old_rows.size() ? stored.find(k) : stored.end();
        if (k < old_rows.size() && (kept != stored.end() || want.empty())) {
            if (kept != stored.end()) {
                pugi::xml_node copy = rows.append_copy(kept->second);
                renumber(copy, i + 1);
            }
            for (size_t gone = j; gone < k; ++gone)
                map[gone] = -1;
            map[k] = static_cast<long>(i);
            j = k + 1;
        } else if (!want.empty()) {
            text_row(rows, want, i);
        }
    }
    // A row element past the texts (formats of empty cells, a hidden empty row) stays after them.
    for (size_t gone = j; gone < old_rows.size(); ++gone)
        map[gone] = -1;
    for (auto it = stored.lower_bound(old_rows.size()); it != stored.end(); ++it) {
        pugi::xml_node copy = rows.append_copy(it->second);
        renumber(copy, it->first - old_rows.size() + now.rows.size() + 1);
        map[it->first] = static_cast<long>(it->first - old_rows.size() + now.rows.size());
    }
    while (data.first_child())
        data.remove_child(data.first_child());
    for (pugi::xml_node r : rows.children())
        data.append_copy(r);
    // The stored extent is no longer known.
    if (pugi::xml_node dim = child_named(doc.document_element(), "dimension"))
        doc.document_element().remove_child(dim);
    if (!follow_moved_rows(doc.document_element(), now.name, map, why)) return false;
    out = serialize(doc);
    return true;
}

std::string new_sheet_xml(const Sheet& sheet) {
    pugi::xml_document doc;
    pugi::xml_node decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version").set_value("1.0");
    decl.append_attribute("encoding").set_value("UTF-8");
    decl.append_attribute("standalone").set_value("yes");
    pugi::xml_node ws = doc.append_child("worksheet");
    ws.append_attribute("xmlns").set_value("http://schemas.openxmlformats.org/spreadsheetml/2006/main");
    ws.append_attribute("xmlns:r").set_value(
        "http://schemas.openxmlformats.org/officeDocument/2006/relationships");
    pugi::xml_node data = ws.append_child("sheetData");
    for (size_t i = 0; i < sheet.rows.size(); ++i) {
        const Row row = trimmed(sheet.rows[i]);
        if (!row.empty()) text_row(data, row, i);
    }
    return serialize(doc);
}

struct Output {
    zipFile zip = nullptr;
    bool ok = true;

    void raw(const ZipArchive::RawPart& p) {
        zip_fileinfo info{};
        info.dosDate = p.dos_date;
        if (zipOpenNewFileInZip2(zip, p.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, p.method,
                                 p.level, 1) != ZIP_OK ||
            (!p.packed.empty() &&
             zipWriteInFileInZip(zip, p.packed.data(), static_cast<unsigned>(p.packed.size())) != ZIP_OK) ||
            zipCloseFileInZipRaw(zip, static_cast<uLong>(p.unpacked_size), p.crc) != ZIP_OK)
            ok = false;
    }
    void text(const std::string& name, const std::string& body, uint32_t dos_date) {
        zip_fileinfo info{};
        info.dosDate = dos_date;
        if (zipOpenNewFileInZip(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                Z_DEFAULT_COMPRESSION) != ZIP_OK ||
            (!body.empty() &&
             zipWriteInFileInZip(zip, body.data(), static_cast<unsigned>(body.size())) != ZIP_OK) ||
            zipCloseFileInZip(zip) != ZIP_OK)
            ok = false;
    }
};

std::string part_path(const std::string& name) {
    return "/" + name;
}

} // namespace

bool patch_xlsx_workbook(const WorkbookSource& source, const Workbook& book, const std::string& target,
                         std::string& failure) {
    ZipArchive zip(source.bytes);
    Package pkg;
    if (!zip.ok() || !read_package(zip, pkg)) {
        failure = "the workbook it was read from cannot be read again";
        return false;
    }
    std::string text;
    pugi::xml_document wb, rels, types;
    const std::string types_part = "[Content_Types].xml";
    if (!zip.read(pkg.workbook_part, text, kMaxPartSize) || !parse(text, wb) ||
        !zip.read(pkg.workbook_rels_part, text, kMaxPartSize) || !parse(text, rels) ||
        !zip.read(types_part, text, kMaxPartSize) || !parse(text, types)) {
        failure = "the workbook's sheet list cannot be read again";
        return false;
    }
    pugi::xml_node sheets_node = child_named(wb.document_element(), "sheets");

    // What becomes of each part: kept (absent from the map), replaced by a text, or dropped.
    std::map<std::string, std::string> replaced;  // part name (lower case) -> new body
    std::map<std::string, std::string> new_parts; // lower case -> the name as written
    std::set<std::string> dropped;
    auto key = [](std::string name) {
        for (char& ch : name)
            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        return name;
    };
    bool cells_changed = false;
    std::vector<std::string> moved_sheets; // sheets whose kept rows moved
    // Sheets that go, and where each kept sheet stands in the book's list.
    std::vector<size_t> removed_positions;
    for (size_t i = 0; i < pkg.sheets.size(); ++i) {
        const SheetEntry& e = pkg.sheets[i];
        const bool kept = std::any_of(book.sheets.begin(), book.sheets.end(),
                                      [&](const Sheet& s) { return same_name(s.name, e.name); });
        if (kept) continue;
        removed_positions.push_back(i);
        dropped.insert(key(e.part));
        cells_changed = true;
        for (pugi::xml_node s : sheets_node.children())
            if (same_name(s.attribute("name").value(), e.name)) {
                sheets_node.remove_child(s);
                break;
            }
        for (pugi::xml_node r : rels.document_element().children())
            if (e.relation == r.attribute("Id").value()) {
                rels.document_element().remove_child(r);
                break;
            }
        for (pugi::xml_node o : types.document_element().children())
            if (same_name(o.attribute("PartName").value(), part_path(e.part))) {
                types.document_element().remove_child(o);
                break;
            }
    }
    // Names kept for one sheet follow it to its new place, or go with it.
    if (!removed_positions.empty())
        if (pugi::xml_node names = child_named(wb.document_element(), "definedNames")) {
            std::vector<pugi::xml_node> gone;
            for (pugi::xml_node n : names.children()) {
                pugi::xml_attribute local_id = n.attribute("localSheetId");
                if (!local_id) continue;
                size_t id = local_id.as_uint();
                if (std::find(removed_positions.begin(), removed_positions.end(), id) !=
                    removed_positions.end()) {
                    gone.push_back(n);
                    continue;
                }
                size_t before = static_cast<size_t>(std::count_if(
                    removed_positions.begin(), removed_positions.end(), [&](size_t p) { return p < id; }));
                local_id.set_value(static_cast<unsigned>(id - before));
            }
            for (pugi::xml_node n : gone)
                names.remove_child(n);
        }

    // Sheets kept or changed, and new sheets.
    unsigned next_id = 1, next_rel = 1, next_part = 1;
    for (pugi::xml_node s : sheets_node.children())
        next_id = std::max(next_id, s.attribute("sheetId").as_uint() + 1);
    const std::string wb_dir = pkg.workbook_part.substr(0, pkg.workbook_part.rfind('/') + 1);
    std::set<std::string> part_names;
    zip.each_raw_part([&](const ZipArchive::RawPart& p) {
        part_names.insert(key(p.name));
        return true;
    });
    for (const Sheet& sheet : book.sheets) {
        const SheetEntry* entry = nullptr;
        for (const SheetEntry& e : pkg.sheets)
            if (same_name(e.name, sheet.name)) entry = &e;
        const Sheet* as_read = nullptr;
        for (const Sheet& s : source.read)
            if (same_name(s.name, sheet.name)) as_read = &s;
        if (entry != nullptr && as_read != nullptr) {
            std::vector<Row> a, b;
            for (const Row& r : as_read->rows)
                a.push_back(trimmed(r));
            for (const Row& r : sheet.rows)
                b.push_back(trimmed(r));
            while (!a.empty() && a.back().empty())
                a.pop_back();
            while (!b.empty() && b.back().empty())
                b.pop_back();
            if (a == b) continue;
            RowMap map;
            std::string why = "it cannot be read again";
            if (!zip.read(entry->part, text, kMaxPartSize) ||
                !rebuild_sheet(text, *as_read, sheet, replaced[key(entry->part)], map, why)) {
                failure = "the sheet " + sheet.name + " is not written back: " + why;
                return false;
            }
            if (std::any_of(map.begin(), map.end(), [](const auto& m) { return m.second != long(m.first); }))
                moved_sheets.push_back(sheet.name);
            cells_changed = true;
            continue;
        }
        // A new sheet: its part, its relation, its content type and its place in the list.
        std::string part;
        do
            part = wb_dir + "worksheets/sheet" + std::to_string(next_part++) + ".xml";
        while (part_names.count(key(part)) != 0 || replaced.count(key(part)) != 0);
        std::string rel;
        for (;;) {
            rel = "rId" + std::to_string(next_rel++);
            bool used = false;
            for (pugi::xml_node r : rels.document_element().children())
                used = used || rel == r.attribute("Id").value();
            if (!used) break;
        }
        replaced[key(part)] = new_sheet_xml(sheet);
        new_parts[key(part)] = part;
        pugi::xml_node r = rels.document_element().append_child("Relationship");
        r.append_attribute("Id").set_value(rel.c_str());
        r.append_attribute("Type").set_value(
            "http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet");
        r.append_attribute("Target").set_value(part.substr(wb_dir.size()).c_str());
        pugi::xml_node o = types.document_element().append_child("Override");
        o.append_attribute("PartName").set_value(part_path(part).c_str());
        o.append_attribute("ContentType")
            .set_value("application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml");
        pugi::xml_node s = sheets_node.append_child("sheet");
        s.append_attribute("name").set_value(sheet.name.c_str());
        s.append_attribute("sheetId").set_value(next_id++);
        s.append_attribute("r:id").set_value(rel.c_str());
        part_names.insert(key(part));
        cells_changed = true;
    }
    // Formulas of the other sheets and names of the workbook that point into a sheet whose rows
    // moved are not rewritten: such a write is refused.
    for (const std::string& moved : moved_sheets) {
        auto points_into = [&](const std::string& formula) {
            std::string lower = key(formula), name = key(moved);
            return lower.find(name + "!") != std::string::npos ||
                   lower.find(name + "'!") != std::string::npos;
        };
        if (pugi::xml_node names = child_named(wb.document_element(), "definedNames"))
            for (pugi::xml_node n : names.children())
                if (points_into(n.text().get())) {
                    failure = "the sheet " + moved + " is not written back: the name " +
                              n.attribute("name").value() +
                              " refers to its rows, which moved; remove the name, or make it refer to "
                              "another sheet, in a spreadsheet program and write again";
                    return false;
                }
        for (const SheetEntry& e : pkg.sheets) {
            if (same_name(e.name, moved) || dropped.count(key(e.part)) != 0) continue;
            std::string body;
            auto it = replaced.find(key(e.part));
            if (it != replaced.end())
                body = it->second;
            else if (!zip.read(e.part, body, kMaxPartSize))
                continue;
            pugi::xml_document other;
            if (!parse(body, other)) continue;
            pugi::xml_node data = child_named(other.document_element(), "sheetData");
            for (pugi::xml_node r : data.children())
                for (pugi::xml_node c : r.children())
                    if (pugi::xml_node f = child_named(c, "f"); f && points_into(f.text().get())) {
                        failure = "the sheet " + moved + " is not written back: the formula of cell " +
                                  c.attribute("r").value() + " of sheet " + e.name +
                                  " refers to its rows, which moved";
                        return false;
                    }
        }
    }
    // The computation chain names cells by place: after rows moved the program builds it anew.
    if (cells_changed)
        for (pugi::xml_node r : rels.document_element().children())
            if (std::string(r.attribute("Type").value()).find("/calcChain") != std::string::npos) {
                std::string chain = wb_dir + r.attribute("Target").value();
                dropped.insert(key(chain));
                for (pugi::xml_node o : types.document_element().children())
                    if (same_name(o.attribute("PartName").value(), part_path(chain))) {
                        types.document_element().remove_child(o);
                        break;
                    }
                rels.document_element().remove_child(r);
                break;
            }
    // The tab shown first is one that is still there.
    if (pugi::xml_node views = child_named(wb.document_element(), "bookViews"))
        for (pugi::xml_node v : views.children())
            if (v.attribute("activeTab").as_uint() >= book.sheets.size())
                v.attribute("activeTab").set_value(0);
    replaced[key(pkg.workbook_part)] = serialize(wb);
    replaced[key(pkg.workbook_rels_part)] = serialize(rels);
    replaced[key(types_part)] = serialize(types);

    Output out;
    out.zip = zipOpen(target.c_str(), APPEND_STATUS_CREATE);
    if (out.zip == nullptr) {
        failure = "cannot create " + target;
        return false;
    }
    uint32_t dos_date = 0;
    std::set<std::string> written;
    const bool read_all = zip.each_raw_part([&](const ZipArchive::RawPart& p) {
        const std::string k = key(p.name);
        dos_date = p.dos_date;
        if (dropped.count(k) != 0) return true;
        written.insert(k);
        auto it = replaced.find(k);
        if (it != replaced.end())
            out.text(p.name, it->second, p.dos_date);
        else
            out.raw(p);
        return out.ok;
    });
    // New parts follow the ones that were there.
    for (const auto& [k, part] : new_parts)
        if (written.count(k) == 0 && out.ok) out.text(part, replaced[k], dos_date);
    if (zipClose(out.zip, nullptr) != ZIP_OK) out.ok = false;
    if (!read_all || !out.ok) {
        failure = "cannot write " + target;
        return false;
    }
    return true;
}

} // namespace ortzshare
