// Part import: the annotation of a part's first drawing copied onto the current drawing of the work
// part, gathered in a group named after the imported file. A parts list that stands on that drawing
// comes along as the work part's parts list (its fields, its note where the imported part has it),
// unless the work part has one already.
#include "draft/draft_adapters.h"
#include "draft/draft_api.h"
#include "draft/draft_file.h"
#include "draft/tables.h"
#include "model/parts.h"
#include "qx/plist.h"

#include <nlohmann/json.hpp>

using namespace qx;
using namespace qx::draft;
using nlohmann::json;

namespace {

// Drops everything up to the last '/' or '\' and then the last extension. A dot at position 0 is
// kept, so "dir/a.b.prt" gives "a.b" while ".cfg" stays ".cfg".
std::string file_base_name(const std::string& file) {
    std::string name = file;
    size_t slash = name.find_last_of("/\\");
    if (slash != std::string::npos) name = name.substr(slash + 1);
    size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) name = name.substr(0, dot);
    return name;
}

// Treats m as a row-major 3x3 matrix: r[i] = origin[i] + scale * (row i · p). Example: identity,
// scale 2, origin (10,0,0) and p (1,2,0) give (12,4,0).
Vec3 place(const Vec3& p, const Vec3& origin, const double* m, double scale) {
    Vec3 r{};
    for (int i = 0; i < 3; ++i)
        r[i] = origin[i] + scale * (m[3 * i] * p[0] + m[3 * i + 1] * p[1] + m[3 * i + 2] * p[2]);
    return r;
}

// json::at and get throw on a missing element or a wrong type. QX_PART_import catches that as
// std::exception and rolls the import back.
Vec3 json_point(const json& j) {
    return {j.at(0).get<double>(), j.at(1).get<double>(), j.at(2).get<double>()};
}

// The imported part's parts list, made the work part's with its note at the imported place.
void import_parts_list(const json& section, const std::string& sheet, const Vec3& origin,
                       const double* matrix, double scale) {
    Tag part = part_store().work_part;
    tag_t existing = kNullTag;
    // Nothing is imported if the work part already has a parts list or if the query fails.
    if (QX_PLIST_ask_tag(part, &existing) != 0 || existing != kNullTag) return;
    const json* list = nullptr;
    // When several parts_list objects exist, the last one in the section wins.
    for (const json& item : section.at("objects")) {
        if (item.at("data").at("kind").get<std::string>() == "parts_list") list = &item.at("data");
    }
    if (list == nullptr) return;
    // The note is referred to as "#" followed by the table item's id, and the next loop matches
    // against exactly that text.
    const std::string note_ref = list->at("note").get<std::string>();
    for (const json& item : section.at("objects")) {
        const json& d = item.at("data");
        if (d.at("kind").get<std::string>() != "table" ||
            "#" + std::to_string(item.at("id").get<Tag>()) != note_ref)
            continue;
        // A note on a sheet other than the imported one stops the import here, before any list is
        // created.
        if (!sheet.empty() && d.at("drawing").get<std::string>() != sheet) return;
        const Vec3 at = place(json_point(d.at("origin")), origin, matrix, scale);
        tag_t made = kNullTag;
        // The created list's fields are cleared and replaced by the imported ones, and its note's
        // column widths are scaled by the same factor as positions.
        if (QX_PLIST_create(part, at.data(), &made) != 0) return;
        PartsList& l = store().parts_lists.at(made);
        l.fields.clear();
        for (const json& f : list->at("fields")) {
            auto ints = f.at("ints").get<std::vector<int>>();
            l.fields.push_back({f.at("label").get<std::string>(), f.at("alt").get<std::string>(),
                                f.at("attribute").get<std::string>(), f.at("kind").get<int>(),
                                f.at("format").get<std::string>(), ints.at(0), ints.at(1), ints.at(2)});
        }
        if (TabularNote* t = find_table(l.note); t != nullptr) {
            // A table without "widths" gets an empty widths vector.
            t->widths = d.value("widths", std::vector<double>{});
            for (double& w : t->widths)
                w *= scale;
        }
        // The update runs only after the fields and widths are in place.
        QX_PLIST_update(made);
        return;
    }
}

// Only notes, ID symbols and sheet lines are copied; other kinds are skipped. When the section
// lists drawings, only items on the first one are taken. The group holds every copied item but not
// the parts list.
int import_section(const json& section, const std::string& group_name, const Vec3& origin,
                   const double* matrix, double scale, tag_t* group) {
    Tag part = part_store().work_part;
    Tag drawing = part_draft(part).current_drawing;
    std::string sheet;
    if (section.contains("drawings") && !section["drawings"].empty())
        sheet = section["drawings"][0].get<std::string>();
    std::vector<Tag> made;
    for (const json& item : section.at("objects")) {
        const json& d = item.at("data");
        std::string kind = d.at("kind").get<std::string>();
        if (kind != "note" && kind != "symbol" && kind != "sheet_line") continue;
        // If the section lists no drawings, sheet stays empty and items from every drawing are
        // copied.
        if (!sheet.empty() && d.at("drawing").get<std::string>() != sheet) continue;
        if (kind == "sheet_line") {
            // The template's border and title block come onto the sheet with its notes.
            Tag tag =
                make_object(kAnnotationType, kSheetLineSubtype, part, item.at("name").get<std::string>()).tag;
            store().sheet_lines[tag] = {
                part, drawing, place(json_point(d.at("start")), origin, matrix, scale),
                place(json_point(d.at("end")), origin, matrix, scale), d.at("weight").get<int>()};
            made.push_back(tag);
            continue;
        }
        // Notes and symbols are both positioned from "origin", while sheet lines above use their
        // own start and end points.
        Vec3 at = place(json_point(d.at("origin")), origin, matrix, scale);
        if (kind == "note") {
            Tag tag =
                make_object(kAnnotationType, kNoteSubtype, part, item.at("name").get<std::string>()).tag;
            store().notes[tag] = {part, drawing, d.at("lines").get<std::vector<std::string>>(), at};
            made.push_back(tag);
        } else {
            Tag tag =
                make_object(kAnnotationType, kIdSymbolSubtype, part, item.at("name").get<std::string>()).tag;
            IdSymbol& y = store().symbols[tag];
            y.part = part;
            y.drawing = drawing;
            y.type = d.at("symbol_type").get<int>();
            y.upper = d.at("upper").get<std::string>();
            y.lower = d.at("lower").get<std::string>();
            y.origin = at;
            made.push_back(tag);
        }
    }
    import_parts_list(section, sheet, origin, matrix, scale);
    // The group is made last, so it holds only objects that were created successfully.
    Tag g = make_object(kGroupType, 0, part, group_name).tag;
    store().groups[g] = {part, 0, made};
    *group = g;
    return 0;
}

} // namespace

// Every failure is returned negated, and modes is ignored. scale must be positive because it
// multiplies every placed coordinate and width.
extern "C" int QX_PART_import(const char* file_name, const QX_PART_import_modes_t* modes,
                              const double origin[3], const double matrix[9], double scale, tag_t* group) {
    // This call answers failures negated.
    if (int rc = injected_failure("QX_PART_import")) return -rc;
    (void)modes;
    if (file_name == nullptr || *file_name == '\0' || group == nullptr || scale <= 0)
        return -QX_DRAFT_ERR_BAD_ARGUMENT;
    *group = kNullTag;
    Tag part = part_store().work_part;
    if (part == kNullTag || find_part(part) == nullptr) return -QX_DRAFT_ERR_NO_PART;
    json section;
    // A part that is already loaded has its in-memory drafting serialised into section; otherwise
    // the file's "drafting" section is read.
    if (Tag loaded = adapter_loaded_part(file_name); loaded != kNullTag) {
        save_drafting(loaded, section);
    } else if (!adapter_read_part_file_section(file_name, "drafting", &section)) {
        return -QX_DRAFT_ERR_FILE;
    }
    static const double kIdentityMatrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    // A null matrix means no rotation.
    const double* m = matrix != nullptr ? matrix : kIdentityMatrix;
    // Read everything first, so that a section that does not read leaves the part unchanged.
    const DraftStore before = store();
    // The store snapshot and the next tag mark what to undo if the section fails partway through.
    const Tag first_new = object_table().next_tag;
    try {
        if (!section.is_object() || !section.contains("objects")) return -QX_DRAFT_ERR_FILE;
        int rc = import_section(section, file_base_name(file_name), vec(origin), m, scale, group);
        // The import is recorded only when no exception was thrown.
        adapter_record("part import " + std::string(file_name));
        return rc == 0 ? 0 : -rc;
    } catch (const std::exception&) {
        store() = before;
        // Objects made during the failed attempt are marked deleted rather than removed from the
        // object table.
        for (auto& [tag, header] : object_table().objects) {
            if (tag >= first_new) header.status = kStatusDeleted;
        }
        *group = kNullTag;
        return -QX_DRAFT_ERR_FILE;
    }
}
