// The mold-base dialog's choice of catalog, type and size: the module state of a dialog run, the
// automatic choices (saved on the mold base, fitted to the layout), the detail table of a size in
// index mode, the option items and the dimension list.
#include "ortzcomint/moldbase.h"
#include "std_dialogs/moldbase_internal.h"

#include "moldbase_lookup.h"
#include "moldbase_paths.h"

#include "core/text_copy.h"
#include "core/text_edit.h"
#include "ortzcomint/std_dimension_list.h"
#include "ortzcomint/std_engine.h"
#include "ortzshare/datafile.h"
#include "ortzshare/dialog_items.h"
#include "ortzshare/libneeds_engine.h"
#include "ortzshare/module.h"
#include "ortzshare/strlist.h"
#include "qx/attributes.h"
#include "qx/expressions.h"
#include "qx/memory.h"
#include "qx/parts.h"
#include "qx/tooling.h"
#include "qx/ui.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Texts kept in the module state are cut to this many characters, so a caller's buffer for the
// register spec must hold kSelTextMax + 1 bytes.
constexpr std::size_t kSelTextMax = 256;
// A saved piece of this length or longer is kept as an empty string, and the text buffers for
// saved choices are this size.
constexpr std::size_t kSavedFieldMax = 40;

// Module state of one dialog run, reached only through sel(). catalog holds the type data sheet,
// whose records are the sizes. detail holds the detail table of the chosen size in index mode.
struct SelState {
    kq_std_client_data* client = nullptr;
    std::string register_spec, type_sheet, model, map_file;
    // Read from the index-mode keyword of the type data sheet. When it is nonzero, the options and
    // extra dimension values come from detail and not from catalog.
    int index_mode = 1;
    // Set by the ACTION field of the chosen type: 1 by default, 2 for REFER, 3 for RVM_CLONE and 4
    // for RVM_REFER.
    int action = 1;
    sheet_table catalog{};
    sheet_table detail{};
    bool detail_owned = false; // built from the "index" sheet: freed with kq_moldbase_free_sub_table
    // Exposed only by reference through moldbase_layout_blank_state(). It is not read in this file
    // and reset does not clear it.
    int layout_blank = 0;
    // While it is set, the next kq_moldbase_fill_options restores the edited dimensions from the
    // mold-base part. Each fill clears it, and kq_moldbase_release_state sets it again.
    int restore_dims = 1;
};

// A function-local static: it is created on first use and shared by every entry point below.
SelState& sel() {
    static SelState s;
    return s;
}

// The memo is freed only when the table holds something, so calling this twice is harmless.
// current_record -1 marks that no record is chosen.
void release_table(sheet_table& t) {
    if (t.rows != nullptr || t.row_count != 0) sheet_release_memo(&t);
    t = sheet_table{};
    t.current_record = -1;
}

// The detail table must be freed the way it was built. The index sub-table is a single calloc
// block, while a table read from a spreadsheet goes through sheet_release_memo.
void release_detail() {
    SelState& s = sel();
    if (s.detail_owned) {
        kq_moldbase_free_sub_table(&s.detail);
        s.detail_owned = false;
    } else {
        release_table(s.detail);
    }
}

void sel_message(const char* format, const std::string& text) {
    const char* f = QX_MSG_translate(format);
    // The buffer has room for the format plus the text plus slack for the %s replacement, and
    // snprintf truncates anything beyond it.
    std::vector<char> buf(std::strlen(f) + text.size() + 8);
    std::snprintf(buf.data(), buf.size(), f, text.c_str());
    uc1601(buf.data(), 1);
}

// An empty result means failure, either a spec that climbs with ".." or a failed lookup. Every
// caller treats an empty path as "cannot open".
std::string resolve(const std::string& spec) {
    if (ortz::moldbase_spec_climbs(spec)) return {};
    char path[ORTZSHARE_PATH_SIZE] = "";
    if (ORTZSHARE_ask_mold_fspec0(KVLSHARE_get_wizard_type(), "", spec.c_str(), path) != 0) return {};
    return path;
}

// Reads a field of the table's current record. ok tells a failed read apart from a field that is
// present but empty, since both return an empty string.
std::string sel_field(const sheet_table* t, const char* field, bool* ok) {
    std::vector<char> v(4096);
    int rc = sheet_get_field_value(t, field, v.data(), static_cast<int>(v.size()));
    if (ok) *ok = rc == 0;
    return rc == 0 ? std::string(v.data()) : std::string();
}

std::string sel_item_text(int dialog, const char* item) {
    char text[257] = "";
    if (ORTZSHARE_UI_ask_item_text(dialog, item, text, sizeof text) != 0) return {};
    return text;
}

// Fills a choice item with the list and selects the entry.
void put_choice(int dialog, const char* item, char** list, int index) {
    ORTZSHARE_UI_put_item_entries(dialog, item, list);
    ORTZSHARE_UI_select_item_index(dialog, item, index);
}

// Returns true only when the expression exists and its value was read. Otherwise *value is left as
// the caller set it.
bool read_expression(tag_t part, const char* name, double* value) {
    tag_t exp = NULL_TAG;
    return QX_EXP_ask_tag_of_name(part, name, &exp) == 0 && exp != NULL_TAG &&
           QX_EXP_ask_value(exp, value) == 0;
}

} // namespace

// Starts a dialog run by clearing the chosen texts, restoring the default mode and action, and
// freeing both tables. restore_dims and layout_blank are left as they are.
extern "C" void kq_moldbase_reset_state(kq_std_client_data* client_data) {
    SelState& s = sel();
    s.client = client_data;
    s.register_spec.clear();
    s.type_sheet.clear();
    s.model.clear();
    s.map_file.clear();
    s.index_mode = 1;
    s.action = 1;
    release_table(s.catalog);
    release_detail();
}

// Frees the tables only when they have rows, and arms restore_dims so that the next run restores
// the saved dimensions once.
extern "C" void kq_moldbase_release_state(void) {
    SelState& s = sel();
    if (s.catalog.row_count > 0) release_table(s.catalog);
    if (s.detail.row_count > 0) release_detail();
    s.restore_dims = 1;
}

// Points into the module state. The table behind it is replaced by the next kq_moldbase_set_size
// or reset.
extern "C" sheet_table* kq_moldbase_ask_catalog_table(void) {
    return &sel().catalog;
}
// The c_str() pointers returned here and below stay valid only until the matching member is
// assigned again.
extern "C" const char* kq_moldbase_ask_model(void) {
    return sel().model.c_str();
}
extern "C" const char* kq_moldbase_ask_type_data_sheet(void) {
    return sel().type_sheet.c_str();
}
extern "C" const char* kq_moldbase_ask_register_spec(void) {
    return sel().register_spec.c_str();
}
extern "C" const char* kq_moldbase_ask_map_file(void) {
    return sel().map_file.c_str();
}
extern "C" int kq_moldbase_ask_action(void) {
    return sel().action;
}

namespace ortz {
int& moldbase_layout_blank_state() {
    return sel().layout_blank;
}
} // namespace ortz

// Reads the ZB_MOLDBASE_DIM attribute of the mold-base part, splits it on '#' and looks up the
// piece for the field in list. For example, "C1#T2#S3#" gives CATALOG "C1", TYPE "T2" and PARTLIST
// "S3". Callers treat a negative result as "nothing saved".
extern "C" int kq_moldbase_ask_saved_choice(const char* field, char* text, char** list) {
    tag_t part = ortz::moldbase_attribute_part("ZB_MOLDBASE");
    if (part == NULL_TAG || field == nullptr) return -1;
    char name[QX_FSPEC_BUFSIZE] = "";
    char value[QX_NAME_BUFSIZE] = "";
    int found = 0;
    if (QX_PART_ask_part_name(part, name) != 0 ||
        QX_ATTR_read_string_of_part_name(name, "ZB_MOLDBASE_DIM", value, &found) != 0 || !found)
        return -1;
    std::vector<std::string> fields;
    std::string all = value;
    std::size_t pos = 0;
    // At most ten pieces are kept, and a trailing '#' produces a final empty piece.
    while (fields.size() < 10) {
        std::size_t hash = all.find('#', pos);
        std::string piece = all.substr(pos, hash == std::string::npos ? std::string::npos : hash - pos);
        // An over-long piece is kept as an empty string rather than dropped, so the later pieces
        // keep their positions.
        fields.push_back(piece.size() >= kSavedFieldMax ? std::string() : piece);
        if (hash == std::string::npos) break;
        pos = hash + 1;
    }
    int at = std::strcmp(field, "CATALOG") == 0    ? 0
             : std::strcmp(field, "TYPE") == 0     ? 1
             : std::strcmp(field, "PARTLIST") == 0 ? 2
                                                   : -1;
    // An unknown field name, or a saved text with too few pieces, gives -1.
    if (at < 0 || at >= static_cast<int>(fields.size())) return -1;
    if (text) ortz::copy_text(text, kSavedFieldMax, fields[at]);
    return zb_str_list_find(list, fields[at].c_str());
}

// index -1 chooses the catalog automatically: the saved one, or the first one when nothing is
// saved. That choice is also shown in the CATALOG item. The chosen catalog's spec becomes the
// register spec used by kq_moldbase_set_type.
extern "C" int kq_moldbase_set_catalog(int dialog, int index, char* spec) {
    SelState& s = sel();
    // Without client data nothing is chosen, but the function still returns 0.
    if (s.client == nullptr) return 0;
    char** names = s.client->catalog_names;
    if (index == -1) {
        char saved[kSavedFieldMax] = "";
        index = kq_moldbase_ask_saved_choice("CATALOG", saved, names);
        if (index < 0) index = 0;
        put_choice(dialog, "CATALOG", names, index);
    }
    s.client->current_catalog = index;
    // An index outside catalog_specs leaves an empty register spec.
    const char* reg = index >= 0 && index < zb_str_list_count(s.client->catalog_specs)
                          ? s.client->catalog_specs[index]
                          : "";
    s.register_spec = ortz::cut(reg, kSelTextMax);
    if (spec) ortz::copy_text(spec, kSelTextMax + 1, s.register_spec);
    return 0;
}

// This runs the full chain: the given catalog, then an automatic type, which in turn chooses an
// automatic size.
extern "C" int kq_moldbase_choose_catalog(int dialog, int index) {
    kq_moldbase_set_catalog(dialog, index, nullptr);
    kq_moldbase_choose_type(dialog, -1);
    return 0;
}

// A type without CAT_DAT or MODEL ends the chain here: the size, options and dimension list are
// left as they are.
extern "C" int kq_moldbase_choose_type(int dialog, int index) {
    // Only a negative result stops the chain. Results 0 ("type sheet changed") and 1 ("same
    // sheet") both go on to choose a size.
    if (kq_moldbase_set_type(dialog, index) < 0) return 0;
    kq_moldbase_choose_size(dialog, -1);
    return 0;
}

extern "C" int kq_moldbase_choose_size(int dialog, int index) {
    // Every nonzero result of kq_moldbase_set_size becomes -1.
    return kq_moldbase_set_size(dialog, index) == 0 ? 0 : -1;
}

// Opens the register spreadsheet, lists its type records, picks one and reads CAT_DAT, MODEL, the
// bitmaps, MAP_FILE and ACTION from it. Returns -1 on failure, 1 when CAT_DAT equals the previous
// type sheet, and 0 otherwise.
extern "C" int kq_moldbase_set_type(int dialog, int index) {
    SelState& s = sel();
    std::string path = resolve(s.register_spec);
    if (path.empty()) return -1;
    sheet_table reg{};
    // A failed read may still leave data in reg, so reg is released here as well.
    if (ORTZSHARE_read_spreadsheet(KVLSHARE_get_wizard_type(), path.c_str(), &reg) != 0) {
        sel_message("Cannot open spreadsheet <%s>", path);
        release_table(reg);
        return -1;
    }
    // From here on this guard releases reg on every return.
    struct Release {
        sheet_table* t;
        ~Release() { release_table(*t); }
    } release{&reg};
    char** types = nullptr;
    // The search gives one name per record. A result of zero or less means the sheet lists no
    // types.
    if (sheet_search_record(&reg, "FIND>=ZB_ALL_RECORD", &types, nullptr) <= 0) {
        zb_free_str_list(&types);
        return -1;
    }
    if (index == -1) {
        char saved[kSavedFieldMax] = "";
        index = kq_moldbase_ask_saved_choice("TYPE", saved, types);
        if (index < 0) index = 0;
        put_choice(dialog, "TYPE", types, index);
    }
    zb_free_str_list(&types);
    // The record is chosen by row, so a type name is never read as search language.
    int chosen = ortz::moldbase_record_row(&reg, index);
    if (chosen < 0) return -1;
    reg.current_record = chosen;

    bool ok = false;
    std::string cat_dat = sel_field(&reg, "CAT_DAT", &ok);
    // When CAT_DAT is missing, the type sheet becomes a single space and MODEL, the bitmaps,
    // MAP_FILE and ACTION keep the previous type's values.
    if (!ok || cat_dat.empty()) {
        s.type_sheet = " ";
        return -1;
    }
    // The comparison uses the untruncated CAT_DAT text against the stored text.
    int same = cat_dat == s.type_sheet ? 1 : 0;
    s.type_sheet = ortz::cut(cat_dat, kSelTextMax);
    std::string model = sel_field(&reg, "MODEL", &ok);
    if (!ok || model.empty()) {
        s.model.clear();
        return -1;
    }
    s.model = ortz::cut(model, kSelTextMax);
    std::string bitmap = sel_field(&reg, "BITMAP", &ok);
    // BITMAP_1 is looked at only when BITMAP is present. When BITMAP_1 is missing, PARTICON1 is
    // set to the empty image.
    if (ok && !bitmap.empty()) {
        std::string image = resolve(bitmap);
        if (!image.empty()) zb_put_bitmap(dialog, image.c_str());
        std::string second = sel_field(&reg, "BITMAP_1", &ok);
        if (ok && !second.empty()) {
            char shown[ORTZSHARE_PATH_SIZE] = "";
            // If the second bitmap cannot be resolved, an empty path is passed on.
            ortz::copy_text(shown, resolve(second));
            zb_put_bitmap1(dialog, "PARTICON1", shown);
        } else {
            ORTZSHARE_UI_set_item_image(dialog, "PARTICON1", "kq_empty.ubm");
        }
    }
    std::string map = sel_field(&reg, "MAP_FILE", &ok);
    // A missing MAP_FILE clears the stored map file, so no previous map is kept.
    s.map_file = ok ? ortz::cut(map, kSelTextMax) : std::string();
    std::string action = ortz::upper(sel_field(&reg, "ACTION", &ok));
    // ACTION is compared in upper case. A missing field or an unknown text gives 1.
    s.action = !ok ? 1 : action == "RVM_CLONE" ? 3 : action == "RVM_REFER" ? 4 : action == "REFER" ? 2 : 1;
    return same;
}

// Measures the layout from its bounding expressions and adds a margin of 1 in project unit 2 and
// 25 otherwise. For example, x1 = 300 and x0 = -300 with margin 25 give width 650. z0 = -80 gives
// down = 105, and z0 = 10 gives down = 25. Values whose expressions are missing keep the caller's
// contents.
extern "C" int kq_moldbase_ask_layout_size(kq_moldbase_layout_size_t* size) {
    if (size == nullptr) return -1;
    tag_t layout = ortz::moldbase_attribute_part("ZB_LAYOUT");
    if (layout == NULL_TAG) return -1;
    double margin = zb_ask_proj_unit() == 2 ? 1.0 : 25.0;
    tag_t work = CONTEXT_ask_work_part();
    // The expressions are read with the layout as work part. If that switch fails, its error code
    // is returned and nothing is measured.
    if (int rc = ASSY_set_work_part(layout); rc != 0) return rc;
    double x1 = 0, x0 = 0, y1 = 0, y0 = 0, z1 = 0, z0 = 0;
    if (read_expression(layout, "zb_layout_x1", &x1) && read_expression(layout, "zb_layout_x0", &x0))
        size->width = std::fabs(x1 - x0) + 2 * margin;
    if (read_expression(layout, "zb_layout_y1", &y1) && read_expression(layout, "zb_layout_y0", &y0))
        size->length = std::fabs(y1 - y0) + 2 * margin;
    if (read_expression(layout, "zb_layout_z1", &z1)) size->up = z1 + margin;
    if (read_expression(layout, "zb_layout_z0", &z0)) size->down = z0 > 0 ? margin : margin - z0;
    // The previous work part is restored only when there was one.
    if (work != NULL_TAG) ASSY_set_work_part(work);
    return 0;
}

// Reads the type data sheet into catalog, takes the index mode, lists the sizes and picks one. It
// then fills the options from the detail table in index mode, or from the catalog row otherwise.
extern "C" int kq_moldbase_set_size(int dialog, int index) {
    SelState& s = sel();
    int app = KVLSHARE_get_wizard_type();
    std::string path = resolve(s.type_sheet);
    // The old catalog is freed first, so a failure leaves catalog empty.
    release_table(s.catalog);
    if (path.empty() || ORTZSHARE_read_spreadsheet(app, path.c_str(), &s.catalog) != 0) {
        sel_message("Cannot open spreadsheet <%s>", path);
        release_table(s.catalog);
        return -1;
    }
    // The standard-list button is made sensitive only when the sheet has a standard-list keyword
    // row.
    ORTZSHARE_UI_set_item_sensitive(dialog, "BUTT_GRP", 3,
                                    sheet_ask_keyword_row(&s.catalog, SHEET_KEY_STANDARD_LIST) >= 0);
    char mode[64] = "";
    // A missing keyword gives mode 1. A non-numeric value gives 0 through atoi.
    s.index_mode = sheet_ask_keyword_value(&s.catalog, SHEET_KEY_INDEX_MODE, mode, sizeof mode) == 0
                       ? std::atoi(mode)
                       : 1;

    char** sizes = nullptr;
    if (sheet_search_record(&s.catalog, "FIND>=ZB_ALL_RECORD", &sizes, nullptr) <= 0) {
        zb_free_str_list(&sizes);
        return -1;
    }
    int count = zb_str_list_count(sizes);
    if (index == -1) {
        char saved[kSavedFieldMax] = "";
        index = kq_moldbase_ask_saved_choice("PARTLIST", saved, sizes);
        // With no saved size, the first size whose mold_w and mold_l are both at least the layout
        // width and length is taken. For example, a 650 x 700 layout with sizes 600x600, 700x700
        // and 800x800 picks 700x700. If no size fits, the last one is taken, and if there is no
        // layout, the first.
        if (index < 0) {
            kq_moldbase_layout_size_t layout{};
            if (kq_moldbase_ask_layout_size(&layout) != 0) {
                index = 0;
            } else {
                index = count - 1;
                for (int i = 0; i < count; ++i) {
                    // Rows are taken by position: a size name is never read as search language.
                    int row = ortz::moldbase_record_row(&s.catalog, i);
                    if (row < 0) continue;
                    s.catalog.current_record = row;
                    bool okw = false, okl = false;
                    std::string w = sel_field(&s.catalog, "mold_w", &okw);
                    std::string l = sel_field(&s.catalog, "mold_l", &okl);
                    // A row missing either dimension cannot be compared and is skipped.
                    if (!okw || !okl || w.empty() || l.empty()) continue;
                    if (std::atof(w.c_str()) >= layout.width && std::atof(l.c_str()) >= layout.length) {
                        index = i;
                        break;
                    }
                }
            }
        }
        put_choice(dialog, "PARTLIST", sizes, index);
    }
    // An explicit index is checked here against the number of sizes.
    if (index < 0 || index >= count) {
        zb_free_str_list(&sizes);
        return -1;
    }
    // The size name is copied because the list is freed on the next line.
    std::string size = sizes[index];
    zb_free_str_list(&sizes);
    int row = ortz::moldbase_record_row(&s.catalog, index);
    if (row < 0) return -1;
    s.catalog.current_record = row;
    if (s.index_mode != 0) {
        // The result of reading the detail sheet is not checked. After a failure, detail is empty
        // when it reaches fill_options.
        kq_moldbase_read_detail_sheet(size.c_str());
        kq_moldbase_fill_options(dialog, &s.detail);
    } else {
        kq_moldbase_fill_options(dialog, &s.catalog);
    }
    return 0;
}

// Builds a table from the index sheet that holds its field-names row plus every later row whose
// first cell equals size_name or is empty. Keyword rows and column 0 are dropped. For example, a
// names row and two rows starting "2530" give three rows. Returns -1 when no data row is taken.
extern "C" int kq_moldbase_index_sub_table(const sheet_table* index_sheet, const char* size_name,
                                           sheet_table* out) {
    if (index_sheet == nullptr || size_name == nullptr || out == nullptr) return -1;
    int names_row = sheet_ask_field_name_no(index_sheet);
    if (names_row < 0) return -1;
    // Gives null for a missing row or for a column past col_count.
    auto cell = [&](int r, int c) -> const char* {
        char** row = index_sheet->rows[r];
        return row != nullptr && c < index_sheet->col_count ? row[c] : nullptr;
    };
    std::vector<std::vector<std::string>> cells;
    std::vector<std::vector<bool>> present;
    int cols = index_sheet->col_count;
    auto take = [&](int r) {
        std::vector<std::string> row;
        std::vector<bool> has;
        // Column 0 holds the size name and is left out, so every kept cell moves one column to the
        // left.
        for (int c = 1; c < cols; ++c) {
            const char* t = cell(r, c);
            row.emplace_back(t ? t : "");
            has.push_back(t != nullptr);
        }
        cells.push_back(row);
        present.push_back(has);
    };
    take(names_row);
    for (int r = names_row + 1; r < index_sheet->row_count; ++r) {
        const char* first = cell(r, 0);
        // Keyword rows are skipped even when they would match.
        if (first != nullptr && sheet_str_is_keyword(first) > 0) continue;
        // Rows with an empty first cell are taken along with the matching ones.
        if (first == nullptr || std::strcmp(first, size_name) == 0) take(r);
    }
    // Only the names row was taken, which means no record for this size.
    if (cells.size() < 2) return -1;
    // One block: the row array, each row's cell array (col_count + 1 slots) and the texts.
    int out_cols = cols + 1;
    // For example, 3 rows with cols = 5 give out_cols = 6: three row pointers, 18 cell slots and
    // then the texts. calloc zeroes the block, so absent cells and the unused slots at the end of
    // each row are null.
    std::size_t bytes = cells.size() * sizeof(char**) + cells.size() * out_cols * sizeof(char*);
    for (const auto& row : cells)
        for (const auto& t : row)
            bytes += t.size() + 1;
    char* block = static_cast<char*>(std::calloc(1, bytes));
    if (block == nullptr) return -1;
    char*** rows = reinterpret_cast<char***>(block);
    char** slots = reinterpret_cast<char**>(block + cells.size() * sizeof(char**));
    char* text = block + cells.size() * sizeof(char**) + cells.size() * out_cols * sizeof(char*);
    for (std::size_t r = 0; r < cells.size(); ++r) {
        rows[r] = slots + r * out_cols;
        for (std::size_t c = 0; c < cells[r].size(); ++c) {
            // An absent cell stays null rather than becoming an empty text.
            if (!present[r][c]) continue;
            std::memcpy(text, cells[r][c].c_str(), cells[r][c].size() + 1);
            rows[r][c] = text;
            text += cells[r][c].size() + 1;
        }
    }
    *out = sheet_table{};
    out->rows = rows;
    out->row_count = static_cast<int>(cells.size());
    // col_count is reported as cols + 1, although each row fills only cols - 1 slots.
    out->col_count = out_cols;
    out->current_record = -1;
    // The sub-table reports the index sheet's path as its own.
    ortz::copy_text(out->path, index_sheet->path);
    return 0;
}

extern "C" void kq_moldbase_free_sub_table(sheet_table* table) {
    if (table == nullptr) return;
    // rows is the start of the single block, so this one free releases the rows, the cells and the
    // texts together.
    std::free(table->rows);
    *table = sheet_table{};
    table->current_record = -1;
}

// Removes any "::sheet" suffix from the type sheet path and first tries the sheet named after the
// size. If that fails, it builds the table from the "::index" sheet. For example, "base.xls::std"
// with size 2530 tries "base.xls::2530" and then "base.xls::index".
extern "C" int kq_moldbase_read_detail_sheet(const char* size_name) {
    SelState& s = sel();
    std::string path = resolve(s.type_sheet);
    std::size_t sep = path.find("::");
    if (sep != std::string::npos) path = path.substr(0, sep);
    // The old detail is released before either attempt, so a failure leaves detail empty.
    release_detail();
    int app = KVLSHARE_get_wizard_type();
    std::string size = size_name ? size_name : "";
    sheet_table own{};
    // An empty size name skips straight to the index sheet.
    if (!size.empty() && ORTZSHARE_read_spreadsheet(app, (path + "::" + size).c_str(), &own) == 0) {
        // detail_owned stays false here because release_detail has just cleared it.
        s.detail = own;
        return 0;
    }
    release_table(own);
    std::string index_path = path + "::index";
    sheet_table index{};
    if (ORTZSHARE_read_spreadsheet(app, index_path.c_str(), &index) != 0) {
        release_table(index);
        sel_message("Cannot open spreadsheet <%s>", index_path);
        return -1;
    }
    sheet_table sub{};
    int rc = kq_moldbase_index_sub_table(&index, size.c_str(), &sub);
    // The index sheet can be freed right away because the sub-table copied its texts.
    release_table(index);
    if (rc != 0) {
        uc1601(QX_MSG_translate("Cannot find the data record"), 1);
        return -1;
    }
    s.detail = sub;
    s.detail_owned = true;
    return 0;
}

// In index mode the first option gets the table's first field name, with the distinct first-column
// values as its choices. Otherwise the options come from the enum ranges of the table. Both paths
// then refresh the dimension list and, once per run, restore the saved dimensions.
extern "C" int kq_moldbase_fill_options(int dialog, sheet_table* table) {
    SelState& s = sel();
    zb_mb_init_opt_lab();
    zb_set_moldbase_option_cache();
    if (s.index_mode != 0) {
        char** fields = nullptr;
        // This failure also disarms restore_dims for the rest of the run.
        if (table == nullptr || table->row_count == 0 || sheet_get_field_name_list(table, &fields) <= 0) {
            zb_free_str_list(&fields);
            s.restore_dims = 0;
            return -1;
        }
        char** firsts = nullptr;
        sheet_search_record(table, "FIND>=ZB_ALL_RECORD", &firsts, nullptr);
        char** choices = nullptr;
        // Duplicates are removed and the first order is kept: A, A, B becomes A, B.
        for (char** p = firsts; p && *p; ++p)
            if (zb_str_list_find(choices, *p) < 0) zb_add_str_list(&choices, *p);
        zb_mb_change_option(dialog, 0, fields[0], choices);
        zb_free_str_list(&choices);
        zb_free_str_list(&firsts);
        zb_free_str_list(&fields);
        zb_mb_set_option(dialog, table, 0);
    } else {
        zb_mb_add_enum_range(dialog, table);
        zb_mb_hide_label(dialog);
    }
    kq_moldbase_refresh_dim_list(dialog);
    if (s.restore_dims) {
        tag_t part = NULL_TAG;
        tag_t work = CONTEXT_ask_work_part();
        // The saved dimensions are read with the mold-base part as work part, and the previous
        // work part is restored only when there was one.
        if (TOOLING_ask_attribute_part("ZB_MOLDBASE", &part) == 0 && part != NULL_TAG &&
            ASSY_set_work_part(part) == 0) {
            zb_restore_edit_dimensions1(dialog);
            if (work != NULL_TAG) ASSY_set_work_part(work);
        }
    }
    s.restore_dims = 0;
    return 0;
}

extern "C" int kq_moldbase_refresh_dim_list(int dialog) {
    SelState& s = sel();
    char** names = nullptr;
    char** values = nullptr;
    // The catalog's values are collected first, and in index mode the detail table's values are
    // appended to the same lists.
    zb_mb_read_value_list(dialog, &s.catalog, &names, &values);
    if (s.index_mode != 0 && s.detail.row_count > 0)
        zb_mb_read_value_list(dialog, &s.detail, &names, &values);
    zb_put_dim_list(dialog, names, values);
    zb_free_str_list(&names);
    zb_free_str_list(&values);
    return 0;
}

extern "C" int kq_moldbase_option_changed(int dialog, const char* item) {
    SelState& s = sel();
    if (s.index_mode != 0 && s.detail.row_count > 0 && item != nullptr) {
        const char* under = std::strchr(item, '_');
        // The level is the number after the item's first underscore: "OPT_2" gives 2, and an item
        // with no underscore gives 0.
        int level = under ? std::atoi(under + 1) : 0;
        zb_mb_set_option(dialog, &s.detail, level);
    }
    kq_moldbase_refresh_dim_list(dialog);
    return 0;
}

// Stores the three shown choices on the mold-base part as "catalog#type#size#", the format that
// kq_moldbase_ask_saved_choice splits. The mold-base part is left as work part afterwards.
extern "C" int kq_moldbase_save_choices(int dialog) {
    tag_t part = ortz::moldbase_attribute_part("ZB_MOLDBASE");
    if (part == NULL_TAG || ASSY_set_work_part(part) != 0) return -1;
    std::string text;
    for (const char* item : {"CATALOG", "TYPE", "PARTLIST"}) {
        std::string t = sel_item_text(dialog, item);
        // An empty item is stored as a single space, so all three positions are always written.
        text += (t.empty() ? std::string(" ") : t) + "#";
    }
    QX_ATTR_assign_string(part, "ZB_MOLDBASE_DIM", text.c_str());
    zb_mb_save_option_cache(dialog);
    return 0;
}
