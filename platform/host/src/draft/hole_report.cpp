// Hole-report services of the mold application: preferences, default hole descriptions, the
// choose-attribute dialog, the table builder with its internal record, the texts of the report's
// cells, and the loader of run-time libraries.
#include "draft/draft_adapters.h"
#include "draft/draft_api.h"
#include "draft/tables.h"
#include "ui/ui_session.h"

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

using namespace qx;
using namespace qx::draft;

namespace {

// The preferences the host holds; before any are stored, a record of zeros with no fit title.
KQ_HT_hole_prefs_t current_prefs() {
    const DraftStore& s = store();
    KQ_HT_hole_prefs_t p{};
    if (!s.has_hole_prefs) return p;
    // The ints hold category id style, category decimals, category sort, hole id style, enclosure,
    // hole decimals and hole sort, in that order, as QX_KQ_set_hole_report_prefs writes them; the
    // doubles hold the diameter tolerance, then the depth tolerance.
    p.category_id_style = s.hole_prefs_ints[0];
    p.category_decimal_places = s.hole_prefs_ints[1];
    p.category_sort = s.hole_prefs_ints[2];
    p.diameter_tolerance = s.hole_prefs_doubles[0];
    p.depth_tolerance = s.hole_prefs_doubles[1];
    p.hole_id_style = s.hole_prefs_ints[3];
    p.enclosure = s.hole_prefs_ints[4];
    p.hole_decimal_places = s.hole_prefs_ints[5];
    p.hole_sort = s.hole_prefs_ints[6];
    copy_text(p.fit_attribute_title, sizeof p.fit_attribute_title, s.hole_prefs_fit);
    return p;
}

std::vector<std::pair<std::string, std::string>> all_descriptions() {
    const auto& list = store().hole_descriptions;
    // Once any description is stored, the stored list replaces the four built-in ones entirely.
    // Each pair is (name, variable), and header_text puts the variable in front of the value.
    if (!list.empty()) return list;
    return {{"Hole ID", ""}, {"Main Diameter", "<O>"}, {"Main Depth", "DP"}, {"Type", ""}};
}

// The descriptions the report texts carry: the ones the user chose, in the chosen order, or all.
std::vector<std::pair<std::string, std::string>> descriptions() {
    const auto all = all_descriptions();
    const auto& chosen = store().chosen_hole_descriptions;
    if (chosen.empty()) return all;
    std::vector<std::pair<std::string, std::string>> out;
    // Chosen names that are not held are dropped, and a name chosen twice appears twice. If none
    // survive, all are used. Example: a choice of {"Type", "Hole ID"} gives those two in that
    // order.
    for (const std::string& name : chosen) {
        auto it = std::find_if(all.begin(), all.end(), [&name](const auto& d) { return d.first == name; });
        if (it != all.end()) out.push_back(*it);
    }
    return out.empty() ? all : out;
}

std::string number_text(double value, int decimals) {
    // Decimals are clamped to 0 through 12. Example: 2.5 with 2 decimals gives "2.50".
    if (decimals < 0) decimals = 0;
    if (decimals > 12) decimals = 12;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    return buffer;
}

std::string category_id(int number, int style) {
    // A nonzero style gives the plain number. Style 0 gives letters in bijective base 26: 1 gives
    // "A", 26 gives "Z", and 27 gives (26 % 26 = 0, so 'A') and then n = 26 / 26 = 1, so 'A',
    // making "AA". A number of 0 or less gives "A".
    if (style != 0) return std::to_string(number);
    std::string id;
    for (int n = number; n > 0; n = (n - 1) / 26)
        id.insert(id.begin(), static_cast<char>('A' + (n - 1) % 26));
    return id.empty() ? "A" : id;
}

std::string hole_id(int number, int count, const KQ_HT_hole_prefs_t& prefs) {
    std::string text;
    // Style 1 pads with zeros to the digit count of count: hole 7 of 120 gives "007". Style 2
    // gives "7/120", and any other style gives the plain number.
    if (prefs.hole_id_style == 1) {
        int width = static_cast<int>(std::to_string(std::max(count, 1)).size());
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%0*d", width, number);
        text = buffer;
    } else if (prefs.hole_id_style == 2) {
        text = std::to_string(number) + "/" + std::to_string(count);
    } else {
        text = std::to_string(number);
    }
    // Enclosure 1 wraps the text in round brackets and 2 in square brackets; any other value
    // leaves it bare.
    if (prefs.enclosure == 1) return "(" + text + ")";
    if (prefs.enclosure == 2) return "[" + text + "]";
    return text;
}

std::string header_text(int category, int holes, const KQ_HT_hole_category_info_t& info,
                        const KQ_HT_hole_prefs_t& prefs) {
    (void)holes;
    // Each token is the description's variable followed by the value at category_decimal_places,
    // and tokens are joined by single spaces. Example: with the built-in descriptions, category 1
    // in style 0, diameter 10, depth 20, one place and an empty type, the text is "A <O>10.0
    // DP20.0 -".
    std::string text;
    // A hole without a sub hole (plain and through holes) or without a thread has no sizes for
    // it: those descriptions are left out of its text rather than printed as zeros.
    const bool sub_hole = std::fabs(info.sub_hole_diameter) > 1e-10;
    const bool thread = std::fabs(info.thread_length) > 1e-10 || std::fabs(info.tap_hole_diameter) > 1e-10;
    for (const auto& [name, variable] : descriptions()) {
        if (!sub_hole && (name == "Sub Hole Diameter" || name == "Sub Hole Depth")) continue;
        if (!thread && (name == "Thread Length" || name == "Tap Hole Diameter")) continue;
        std::string token;
        int places = prefs.category_decimal_places;
        if (name == "Hole ID")
            token = category_id(category, prefs.category_id_style);
        else if (name == "Main Diameter")
            token = variable + number_text(info.main_diameter, places);
        else if (name == "Main Depth")
            token = variable + number_text(info.main_depth, places);
        else if (name == "Thread Length")
            token = variable + number_text(info.thread_length, places);
        else if (name == "Tap Hole Diameter")
            token = variable + number_text(info.tap_hole_diameter, places);
        else if (name == "Sub Hole Diameter")
            token = variable + number_text(info.sub_hole_diameter, places);
        else if (name == "Sub Hole Depth")
            token = variable + number_text(info.sub_hole_depth, places);
        else if (name == "Type")
            token = std::string(info.type, strnlen(info.type, sizeof info.type));
        else
            token = variable;
        // An empty token, such as an empty type or an unknown name with no variable, prints as "-"
        // so the columns of words stay in step.
        if (token.empty()) token = "-";
        if (!text.empty()) text += ' ';
        text += token;
    }
    return text;
}

} // namespace

extern "C" int QX_KQ_ask_hole_report_prefs(int* has, int* category_id_style, int* category_decimal_places,
                                           int* category_sort, double* diameter_tolerance,
                                           double* depth_tolerance, int* hole_id_style, int* enclosure,
                                           int* hole_decimal_places, int* hole_sort, char fit_title[133]) {
    QX_CHECK_FAIL("QX_KQ_ask_hole_report_prefs");
    DRAFT_REQUIRE(has != nullptr && category_id_style != nullptr && category_decimal_places != nullptr &&
                      category_sort != nullptr && diameter_tolerance != nullptr &&
                      depth_tolerance != nullptr && hole_id_style != nullptr && enclosure != nullptr &&
                      hole_decimal_places != nullptr && hole_sort != nullptr && fit_title != nullptr,
                  QX_DRAFT_ERR_BAD_ARGUMENT);
    *has = store().has_hole_prefs ? 1 : 0;
    // has tells whether preferences were stored; only then are the outputs written, and the title
    // is cut to fit 133 bytes.
    if (!store().has_hole_prefs) return 0; // the caller's values stay
    KQ_HT_hole_prefs_t p = current_prefs();
    *category_id_style = p.category_id_style;
    *category_decimal_places = p.category_decimal_places;
    *category_sort = p.category_sort;
    *diameter_tolerance = p.diameter_tolerance;
    *depth_tolerance = p.depth_tolerance;
    *hole_id_style = p.hole_id_style;
    *enclosure = p.enclosure;
    *hole_decimal_places = p.hole_decimal_places;
    *hole_sort = p.hole_sort;
    copy_text(fit_title, 133, p.fit_attribute_title);
    return 0;
}

extern "C" int QX_KQ_set_hole_report_prefs(int category_id_style, int category_decimal_places,
                                           int category_sort, double diameter_tolerance,
                                           double depth_tolerance, int hole_id_style, int enclosure,
                                           int hole_decimal_places, int hole_sort, const char* fit_title) {
    QX_CHECK_FAIL("QX_KQ_set_hole_report_prefs");
    // Only the tolerances are checked, and they must not be negative; every other value is stored
    // as given. Each call replaces the whole set.
    DRAFT_REQUIRE(diameter_tolerance >= 0 && depth_tolerance >= 0, QX_DRAFT_ERR_BAD_ARGUMENT);
    DraftStore& s = store();
    s.has_hole_prefs = true;
    s.hole_prefs_ints = {category_id_style, category_decimal_places, category_sort, hole_id_style,
                         enclosure,         hole_decimal_places,     hole_sort};
    // The fit title is cut to 132 characters, so it fits the 133-byte title buffers.
    s.hole_prefs_doubles = {diameter_tolerance, depth_tolerance};
    s.hole_prefs_fit = text_or_empty(fit_title).substr(0, 132);
    return 0;
}

extern "C" int KQ_HT_ask_prefs(KQ_HT_hole_prefs_t* prefs) {
    QX_CHECK_FAIL("KQ_HT_ask_prefs");
    DRAFT_REQUIRE(prefs != nullptr, QX_DRAFT_ERR_BAD_ARGUMENT);
    *prefs = current_prefs();
    return 0;
}

extern "C" int QX_KQ_set_ith_def_hole_desc(int index, const char* name, const char* variable) {
    QX_CHECK_FAIL("QX_KQ_set_ith_def_hole_desc");
    auto& list = store().hole_descriptions;
    DRAFT_REQUIRE(name != nullptr, QX_DRAFT_ERR_BAD_ARGUMENT);
    // An index equal to the list size appends; anything larger fails. The first call on an empty
    // list starts a list that replaces the four built-in descriptions.
    DRAFT_REQUIRE(index >= 0 && index <= static_cast<int>(list.size()), QX_DRAFT_ERR_INDEX);
    std::pair<std::string, std::string> entry{text_or_empty(name).substr(0, 132),
                                              text_or_empty(variable).substr(0, 132)};
    if (index == static_cast<int>(list.size()))
        list.push_back(entry);
    else
        list[static_cast<size_t>(index)] = entry;
    return 0;
}

extern "C" int QX_KQ_ask_num_hole_desc(int* count) {
    QX_CHECK_FAIL("QX_KQ_ask_num_hole_desc");
    DRAFT_REQUIRE(count != nullptr, QX_DRAFT_ERR_BAD_ARGUMENT);
    *count = static_cast<int>(descriptions().size());
    return 0;
}

extern "C" int QX_KQ_ask_ith_hole_desc(int index, char name[133], char variable[133]) {
    QX_CHECK_FAIL("QX_KQ_ask_ith_hole_desc");
    DRAFT_REQUIRE(name != nullptr && variable != nullptr, QX_DRAFT_ERR_BAD_ARGUMENT);
    auto list = descriptions();
    DRAFT_REQUIRE(index >= 0 && index < static_cast<int>(list.size()), QX_DRAFT_ERR_INDEX);
    copy_text(name, 133, list[static_cast<size_t>(index)].first);
    copy_text(variable, 133, list[static_cast<size_t>(index)].second);
    return 0;
}

// The choose-attribute dialog lists every hole description; the user's answer is the names of the
// ones the report texts carry, in their order (names the host does not hold are passed over; an
// empty choice shows them all again). Leaving the dialog changes nothing.
extern "C" int QX_KQ_create_choose_attr_dlg(void) {
    QX_CHECK_FAIL("QX_KQ_create_choose_attr_dlg");
    std::vector<std::string> names;
    for (const auto& d : all_descriptions())
        names.push_back(d.first);
    // Example of the shown text: "[Hole ID|Main Diameter|Main Depth|Type]".
    std::string shown = "[" + ui::join(names, "|") + "]";
    transcript_add(TranscriptKind::DialogShown, "Choose Attribute", shown);
    // Both a lines answer and a response are accepted; only a lines answer changes the choice, and
    // anything else keeps result "cancelled".
    std::optional<Answer> a = ui::take({Answer::Lines, Answer::Response}, "QX_KQ_create_choose_attr_dlg",
                                       "Choose Attribute: cancelled");
    std::string result = "cancelled";
    if (a && a->kind == Answer::Lines) {
        std::vector<std::string> chosen;
        for (const std::string& line : a->lines)
            if (std::find(names.begin(), names.end(), line) != names.end()) chosen.push_back(line);
        // An empty choice is stored as well, and descriptions() then falls back to all of them.
        store().chosen_hole_descriptions = chosen;
        result = "[" + ui::join(chosen, "|") + "]";
    }
    transcript_add(TranscriptKind::DialogClosed, "Choose Attribute", result);
    adapter_record("choose attribute dialog: " + result);
    return 0;
}

extern "C" int QX_KQ_HR_hole_id_text(int hole_number, int hole_count, const KQ_HT_hole_prefs_t* prefs,
                                     char text[133]) {
    QX_CHECK_FAIL("QX_KQ_HR_hole_id_text");
    DRAFT_REQUIRE(text != nullptr && prefs != nullptr, QX_DRAFT_ERR_BAD_ARGUMENT);
    copy_text(text, 133, hole_id(hole_number, hole_count, *prefs));
    return 0;
}

extern "C" int QX_KQ_HR_number_text(double value, int decimals, char text[133]) {
    QX_CHECK_FAIL("QX_KQ_HR_number_text");
    // Non-finite values are rejected before formatting.
    DRAFT_REQUIRE(text != nullptr && std::isfinite(value), QX_DRAFT_ERR_BAD_ARGUMENT);
    copy_text(text, 133, number_text(value, decimals));
    return 0;
}

extern "C" int QX_KQ_HR_category_header_text(int category, int hole_count,
                                             const KQ_HT_hole_category_info_t* info,
                                             const KQ_HT_hole_prefs_t* prefs, char** text) {
    QX_CHECK_FAIL("QX_KQ_HR_category_header_text");
    // Category numbers start at 1, which category_id needs to give "A" for the first.
    DRAFT_REQUIRE(info != nullptr && prefs != nullptr && text != nullptr && category >= 1,
                  QX_DRAFT_ERR_BAD_ARGUMENT);
    *text = host_strdup(header_text(category, hole_count, *info, *prefs).c_str());
    return 0;
}

namespace {

struct Category {
    // info holds the sizes and type shared by the category's holes; holes indexes the input
    // arrays.
    KQ_HT_hole_category_info_t info{};
    std::vector<int> holes; // row indices of the input
};

bool same_category(const KQ_HT_hole_category_info_t& a, const KQ_HT_hole_category_info_t& b) {
    // Each size must be equal within 1e-10, and the type text must match exactly.
    auto eq = [](double x, double y) { return std::fabs(x - y) <= 1e-10; };
    return eq(a.main_diameter, b.main_diameter) && eq(a.main_depth, b.main_depth) &&
           eq(a.thread_length, b.thread_length) && eq(a.tap_hole_diameter, b.tap_hole_diameter) &&
           eq(a.sub_hole_diameter, b.sub_hole_diameter) && eq(a.sub_hole_depth, b.sub_hole_depth) &&
           std::strcmp(a.type, b.type) == 0;
}

void set_row_texts(Tag row, const std::vector<std::string>& texts) {
    // The row must exist, because at throws otherwise; cells past the end of texts keep their
    // text, and extra texts are dropped.
    const Row& r = store().rows.at(row);
    for (size_t c = 0; c < r.cells.size() && c < texts.size(); ++c)
        store().cells[r.cells[c]].text = texts[c];
}

void merge_row(Tag row) {
    // Marks every cell of the row merged, for the category header row whose one text spans it.
    for (Tag c : store().rows.at(row).cells)
        store().cells[c].merged = true;
}

// What a column of a hole row holds, from its heading text in the template's last heading row.
enum class HoleColumn { Id, X, Y, Z, Fit, Other };

HoleColumn column_of(std::string heading) {
    // The heading is upper-cased and trimmed of spaces before matching. Example: " Hole No. "
    // becomes "HOLE NO." and maps to Id. A heading that contains "FIT" anywhere maps to Fit.
    heading = upper(heading);
    heading.erase(0, heading.find_first_not_of(' '));
    heading.erase(heading.find_last_not_of(' ') + 1);
    if (heading.rfind("HOLE", 0) == 0 || heading == "ID" || heading == "NO.") return HoleColumn::Id;
    if (heading == "X") return HoleColumn::X;
    if (heading == "Y") return HoleColumn::Y;
    if (heading == "Z") return HoleColumn::Z;
    if (heading.find("FIT") != std::string::npos) return HoleColumn::Fit;
    return HoleColumn::Other;
}

// The standard layout of a report whose template does not read: a merged title row and the
// headings hole number, X, Y and fit, in columns of the sheet's default width.
TableTemplate standard_layout() {
    TableTemplate t;
    t.columns = 4;
    t.heading.push_back(
        {{"HOLE REPORT", true, {}, {}}, {"", true, {}, {}}, {"", true, {}, {}}, {"", true, {}, {}}});
    t.heading.push_back(
        {{"HOLE No.", false, {}, {}}, {"X", false, {}, {}}, {"Y", false, {}, {}}, {"FIT", false, {}, {}}});
    return t;
}

} // namespace

extern "C" int QX_KQ_ui_create_hole_report(const char* template_path, int n, const double* main_diameters,
                                           const double* main_depths, const double* thread_lengths,
                                           const double* tap_hole_diameters, const double* sub_hole_diameters,
                                           const double* sub_hole_depths, const double* positions,
                                           const char* const* types, const char* const* fits, tag_t* table) {
    // Each of the eight arrays holds n entries, and positions holds 3n values, x, y and z per
    // hole.
    QX_CHECK_FAIL("QX_KQ_ui_create_hole_report");
    DRAFT_REQUIRE(table != nullptr && template_path != nullptr && n >= 1, QX_DRAFT_ERR_BAD_ARGUMENT);
    DRAFT_REQUIRE(main_diameters != nullptr && main_depths != nullptr && thread_lengths != nullptr &&
                      tap_hole_diameters != nullptr && sub_hole_diameters != nullptr &&
                      sub_hole_depths != nullptr && positions != nullptr && types != nullptr &&
                      fits != nullptr,
                  QX_DRAFT_ERR_BAD_ARGUMENT);
    *table = kNullTag;
    Tag part = default_part();
    DRAFT_REQUIRE(part != kNullTag, QX_DRAFT_ERR_NO_PART);
    // The report goes on the default part's current drawing.
    Tag drawing = part_draft(part).current_drawing;
    DRAFT_REQUIRE(drawing != kNullTag, QX_DRAFT_ERR_NO_DRAWING);
    KQ_HT_hole_prefs_t prefs = current_prefs();
    adapter_record("hole report template " + std::string(template_path));
    // The template part's table lays out the report; without one the standard layout does.
    TableTemplate layout;
    if (!read_table_template(template_path, false, &layout)) {
        adapter_record("hole report template not read: standard layout");
        layout = standard_layout();
    }
    std::vector<HoleColumn> columns;
    // Column kinds come from the template's last heading row; a column past that row's end, or any
    // column when there is no heading, is Other and gets empty text.
    for (int c = 0; c < layout.columns; ++c) {
        const std::vector<TemplateCell>* last = layout.heading.empty() ? nullptr : &layout.heading.back();
        HoleColumn kind = last != nullptr && static_cast<size_t>(c) < last->size()
                              ? column_of((*last)[static_cast<size_t>(c)].text)
                              : HoleColumn::Other;
        columns.push_back(kind);
    }

    // Categories of equal sizes and type text, in the order they first appear.
    std::vector<Category> categories;
    // Example: holes 0 and 2 with equal sizes and type form one category with holes {0, 2}, placed
    // where hole 0 first appears.
    for (int i = 0; i < n; ++i) {
        Category c;
        // The braces follow the struct's field order; the empty braces zero type before copy_text
        // fills it.
        c.info = {main_diameters[i],
                  main_depths[i],
                  thread_lengths[i],
                  tap_hole_diameters[i],
                  sub_hole_diameters[i],
                  sub_hole_depths[i],
                  {}};
        copy_text(c.info.type, sizeof c.info.type, text_or_empty(types[i]));
        auto it = std::find_if(categories.begin(), categories.end(),
                               [&](const Category& k) { return same_category(k.info, c.info); });
        if (it == categories.end()) {
            categories.push_back(c);
            it = categories.end() - 1;
        }
        it->holes.push_back(i);
    }

    // The report is ordered as its later updates keep it: categories by main diameter, the holes
    // of a category by X and then Y, both ascending for hole sort 0 and descending otherwise.
    const bool ascending = prefs.hole_sort == 0;
    // A comparator that reports false for diameters within 1e-10 leaves such categories in
    // first-appearance order under stable_sort.
    std::stable_sort(categories.begin(), categories.end(), [ascending](const Category& a, const Category& b) {
        const double da = a.info.main_diameter, db = b.info.main_diameter;
        if (std::fabs(da - db) <= 1e-10) return false;
        return ascending ? da < db : da > db;
    });
    for (Category& c : categories) {
        std::stable_sort(c.holes.begin(), c.holes.end(), [ascending, positions](int a, int b) {
            // Hole a's position starts at positions[3 * a], with x, y and z in turn.
            const double xa = positions[3 * a], xb = positions[3 * b];
            const double ya = positions[3 * a + 1], yb = positions[3 * b + 1];
            if (std::fabs(xa - xb) > 1e-10) return ascending ? xa < xb : xa > xb;
            if (std::fabs(ya - yb) > 1e-10) return ascending ? ya < yb : ya > yb;
            return false;
        });
    }

    // The table is made not placed; its origin is set at the end only if the user gives one.
    Tag note =
        make_table_from_template(part, drawing, {QX_TABNOT_NOT_PLACED, QX_TABNOT_NOT_PLACED, 0}, layout);

    // The internal record links the table. Each category record links its header row, carries its
    // sizes, type and {number, count}, and links its hole records under link 4. Each hole record
    // links its row and carries its position.
    Tag record = adapter_udo_create(part, "HOLE_REPORT_INTERNAL_TABLE_UDO");
    adapter_udo_add_link(record, 1, note);
    // Data rows start after the template's heading rows.
    int next_row = static_cast<int>(layout.heading.size());
    for (size_t k = 0; k < categories.size(); ++k) {
        const Category& c = categories[k];
        int number = static_cast<int>(k) + 1;
        int count = static_cast<int>(c.holes.size());
        Tag header = make_row(note, next_row++, false);
        set_row_texts(header, {header_text(number, count, c.info, prefs)});
        merge_row(header);
        Tag category = adapter_udo_create(part, "HOLE_REPORT_INTERNAL_CATEGORY_UDO");
        adapter_udo_add_link(category, 1, header);
        // Here the sub-hole sizes come before the tap hole diameter, unlike the struct's order; a
        // reader of the record has to follow this order.
        adapter_udo_add_doubles(category,
                                {c.info.main_diameter, c.info.main_depth, c.info.thread_length,
                                 c.info.sub_hole_diameter, c.info.sub_hole_depth, c.info.tap_hole_diameter});
        adapter_udo_add_string(category, c.info.type);
        adapter_udo_add_ints(category, {number, count});
        for (int h = 0; h < count; ++h) {
            int i = c.holes[static_cast<size_t>(h)];
            Tag row = make_row(note, next_row++, false);
            std::vector<std::string> texts;
            for (HoleColumn column : columns) {
                switch (column) {
                case HoleColumn::Id:
                    // Hole ids start again at 1 in each category, following the sorted order, and
                    // are padded against that category's count.
                    texts.push_back(hole_id(h + 1, count, prefs));
                    break;
                case HoleColumn::X:
                    texts.push_back(number_text(positions[3 * i], prefs.hole_decimal_places));
                    break;
                case HoleColumn::Y:
                    texts.push_back(number_text(positions[3 * i + 1], prefs.hole_decimal_places));
                    break;
                case HoleColumn::Z:
                    texts.push_back(number_text(positions[3 * i + 2], prefs.hole_decimal_places));
                    break;
                case HoleColumn::Fit:
                    texts.push_back(text_or_empty(fits[i]));
                    break;
                case HoleColumn::Other:
                    texts.emplace_back();
                    break;
                }
            }
            set_row_texts(row, texts);
            Tag hole = adapter_udo_create(part, "HOLE_REPORT_INTERNAL_HOLE_UDO");
            adapter_udo_add_link(hole, 1, row);
            adapter_udo_add_doubles(hole, {positions[3 * i], positions[3 * i + 1], positions[3 * i + 2]});
            adapter_udo_add_link(category, 4, hole);
        }
        adapter_udo_add_link(record, 1, category);
    }
    // The ints repeat the preferences in the same order as hole_prefs_ints, followed by the
    // category count twice.
    adapter_udo_add_ints(record,
                         {prefs.category_id_style, prefs.category_decimal_places, prefs.category_sort,
                          prefs.hole_id_style, prefs.enclosure, prefs.hole_decimal_places, prefs.hole_sort,
                          static_cast<int>(categories.size()), static_cast<int>(categories.size())});
    adapter_udo_add_doubles(record, {prefs.diameter_tolerance, prefs.depth_tolerance});
    adapter_udo_add_string(record, prefs.fit_attribute_title);

    Vec3 origin;
    // If no position is given, the table keeps its not-placed origin; the call returns 0 either
    // way.
    if (adapter_ask_position("Specify hole report origin", &origin)) store().tables.at(note).origin = origin;
    *table = note;
    return 0;
}

// Run-time libraries. Only plain names are taken: the library is looked for beside this one.
extern "C" int LDR_load_image(const char* name, int flags, void** handle) {
    QX_CHECK_FAIL("LDR_load_image");
    (void)flags;
    DRAFT_REQUIRE(name != nullptr && *name != '\0' && handle != nullptr, QX_DRAFT_ERR_BAD_ARGUMENT);
    *handle = nullptr;
    // Every character must be a letter, digit or underscore, so no '/' or '.' can reach a path.
    for (const char* p = name; *p != '\0'; ++p) {
        bool plain =
            (*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z') || (*p >= '0' && *p <= '9') || *p == '_';
        DRAFT_REQUIRE(plain, QX_DRAFT_ERR_BAD_ARGUMENT);
    }
    // Example: the name "tools" gives "libtools.so".
    std::string file = std::string("lib") + name + ".so";
    std::vector<std::string> candidates;
    Dl_info self{};
    // dladdr on this function gives the file it was loaded from. With its directory D, the
    // candidates are D/libtools.so, then D/../tools/libtools.so, and last the bare name, which
    // dlopen looks up on its own search path.
    if (dladdr(reinterpret_cast<void*>(&LDR_load_image), &self) != 0 && self.dli_fname != nullptr) {
        std::string dir = self.dli_fname;
        size_t slash = dir.rfind('/');
        dir = slash == std::string::npos ? "." : dir.substr(0, slash);
        candidates.push_back(dir + "/" + file);
        candidates.push_back(dir + "/../" + name + "/" + file);
    }
    candidates.push_back(file);
    for (const std::string& path : candidates) {
        // RTLD_NOW resolves every symbol at load, so a missing one fails here; RTLD_LOCAL keeps
        // the library's symbols out of global lookup. The first candidate that loads wins.
        if (void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
            *handle = h;
            return 0;
        }
    }
    adapter_record("cannot load run-time library " + std::string(name));
    return QX_DRAFT_ERR_NO_LIBRARY;
}

extern "C" int LDR_find_symbol_tol(void* handle, const char* symbol, void** address) {
    QX_CHECK_FAIL("LDR_find_symbol_tol");
    DRAFT_REQUIRE(handle != nullptr && symbol != nullptr && address != nullptr, QX_DRAFT_ERR_BAD_ARGUMENT);
    *address = dlsym(handle, symbol);
    // dlsym returning null maps to QX_DRAFT_ERR_NOT_FOUND.
    return *address != nullptr ? 0 : QX_DRAFT_ERR_NOT_FOUND;
}

extern "C" int LDR_unload_image(void* handle, int flags) {
    QX_CHECK_FAIL("LDR_unload_image");
    (void)flags;
    DRAFT_REQUIRE(handle != nullptr, QX_DRAFT_ERR_BAD_ARGUMENT);
    // flags is ignored; a failing dlclose is reported as QX_DRAFT_ERR_BAD_ARGUMENT.
    return dlclose(handle) == 0 ? 0 : QX_DRAFT_ERR_BAD_ARGUMENT;
}
