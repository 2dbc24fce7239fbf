// Saving the standard-part dialog's choices on a part and restoring them into the caches.
#include "core/std_saved_choices_internal.h"
#include "ortzcomint/std_saved_choices.h"

#include "core/part_guard.h"
#include "core/std_option_cache_internal.h"
#include "core/text_copy.h"
#include "core/text_split.h"
#include "ortzcomint/std_engine.h"
#include "ortzcomint/std_option_cache.h"
#include "ortzshare/libneeds_engine.h"
#include "ortzshare/strlist.h"
#include "qx/assemblies.h"
#include "qx/attributes.h"
#include "qx/layers.h"
#include "qx/memory.h"
#include "qx/parts.h"
#include "qx/styler.h"
#include "qx/udobj.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Limit for the joined main option and extra records, and the length read_record cuts every
// attribute it reads down to.
constexpr std::size_t kRecordMax = 1023;    // record buffers (1023 characters)
// Limit for the main and extra records put into the string list by zb_save_option_string_list; its
// scale pair uses kAttrRecordMax instead.
constexpr std::size_t kListRecordMax = 255; // string-list form (256-byte buffers)
// A main option record longer than this makes zb_save_option_cache move both main records to the
// index-10 user object. Scale records are always joined up to this length.
constexpr std::size_t kAttrRecordMax = 132; // main records written as attributes
// Both the saved selection record and each remembered selection token are cut to this length.
constexpr std::size_t kSelectionMax = 256;
// Buffer for one dialog item's text, read by choice_text and selected_cut.
constexpr std::size_t kChoiceItemTextSize = 133;
// Passing this as the part file to zb_ask_standard_cache clears the remembered selection instead
// of reading a part.
const char* const kInitial = "ZB_STD_CACHE_INITIAL";

using Text = char[ZB_CACHE_TEXT_SIZE];

// Four label/value table pairs, one pair per group: main options, main scales, extra options,
// extra scales. Slot i of a label table goes with slot i of its value table. The readers below
// take an empty label or value as the end of a group.
struct SavedChoices {
    Text option_labels[ZB_OPTION_MAX], option_values[ZB_OPTION_MAX];
    Text scale_labels[ZB_SCALE_MAX], scale_values[ZB_SCALE_MAX];
    Text extra_option_labels[ZB_OPTION_MAX], extra_option_values[ZB_OPTION_MAX];
    Text extra_scale_labels[ZB_SCALE_MAX], extra_scale_values[ZB_SCALE_MAX];
};
// The cache that the restore functions fill and that saved_choice, zb_fill_all_cache and
// zb_ask_option_cache read. It is value-initialised, so every text starts empty.
SavedChoices g_saved{};

// Tokens 0, 1 and 2 of a part's ZB_STD_DIM record, filled by read_part_records.
// zb_ask_standard_cache matches a menu's entries against them.
struct RememberedSelection {
    std::string catalog, classification, part_list;
};
RememberedSelection g_selection;

// Builds an item id from a format and a number, so "OPT_%d" with 3 gives "OPT_3". The id is at
// most 31 characters.
std::string choice_item(const char* format, int n) {
    char buf[32];
    std::snprintf(buf, sizeof buf, format, n);
    return buf;
}

// Keeps the text before the first "(", so "M6 (fine)" gives "M6 " with its blank. A text with no
// bracket is kept whole, because find gives npos and substr(0, npos) takes everything.
std::string cut_at_bracket(std::string text) {
    return text.substr(0, text.find('('));
}

// ---- Writing ----

bool item_visible(int dialog, const std::string& id) {
    // Asks for the item's visibility with subitem -1. A failed ask or a value that is not an
    // integer counts as hidden.
    QX_STYLER_item_value_type_t v{};
    v.item_id = id.c_str();
    v.item_attr = QX_STYLER_VISIBILITY;
    v.subitem_index = -1;
    if (QX_STYLER_ask_value(dialog, &v) != 0) return false;
    bool on = v.value_type == QX_STYLER_INTEGER_VALUE && v.value.integer != 0;
    // The value is freed only on the path where the ask succeeded.
    QX_STYLER_free_value(&v);
    return on;
}

// The text of item n (named by `format`) as `ask` reads it; " " for a hidden or empty item.
std::string choice_text(int dialog, const char* format, int n, int (*ask)(int, const char*, char*)) {
    std::string id = choice_item(format, n);
    char text[kChoiceItemTextSize] = "";
    // A failed read also gives " ". The single blank keeps each item a token of its own in the
    // joined record, which is what places token i in slot i when the record is read back.
    if (!item_visible(dialog, id) || ask(dialog, id.c_str(), text) != 0 || text[0] == '\0') return " ";
    return text;
}

// Option n is read from the item "OPT_n". Extra options continue the same numbering after the main
// ones.
std::string option_text(int dialog, int n) {
    return choice_text(dialog, "OPT_%d", n, zb_ask_option_string);
}
// Scale n is read from the item "SCALE_n". Extra scales are numbered after the main ones.
std::string scale_text(int dialog, int n) {
    return choice_text(dialog, "SCALE_%d", n, zb_ask_scale_string);
}

// The entry selected in an option menu, cut at its first "("; " " when there is none.
std::string selected_cut(int dialog, const char* id) {
    char text[kChoiceItemTextSize] = "";
    // A failed read gives " ". Otherwise the text is cut at its first "(", the same cut
    // cut_at_bracket makes, so saved tokens and menu entries compare alike later.
    if (zb_ask_option_string(dialog, id, text) != 0) return " ";
    if (char* at = std::strchr(text, '(')) *at = '\0';
    return text[0] == '\0' ? std::string(" ") : std::string(text);
}

// A null or empty label becomes " " for the same reason as in choice_text.
std::string or_blank(const char* text) {
    return text == nullptr || text[0] == '\0' ? " " : text;
}

// Tokens joined with a "*" after each; a record never grows past `limit` characters: tokens
// that would not fit are left out whole.
std::string join(const std::vector<std::string>& tokens, std::size_t limit) {
    std::string record;
    for (const std::string& t : tokens) {
        // The first token that does not fit ends the record, so shorter tokens after it are
        // dropped too. With limit 10 and tokens "abc", "defgh", "ij": "abc*" has size 4; 4+5+1 =
        // 10 fits, giving "abc*defgh*"; then 10+2+1 > 10 stops the loop.
        if (record.size() + t.size() + 1 > limit) break;
        record += t;
        record += '*';
    }
    return record;
}

// The dialog's texts, in the same groups as SavedChoices but unbounded in count until join cuts
// them.
struct Records {
    std::vector<std::string> option_labels, option_values, scale_labels, scale_values;
    std::vector<std::string> extra_option_labels, extra_option_values, extra_scale_labels, extra_scale_values;
};

// Labels come from the engine's caches and values from the dialog. Extra items follow the main
// ones in item numbering: with 4 main options, extra option 0 is read from "OPT_4".
Records gather(int dialog) {
    Records r;
    char text[ZB_CACHE_TEXT_SIZE];
    int main_options = kq_ask_OPT_main_count();
    for (int n = 0; n < main_options; ++n) {
        r.option_labels.push_back(or_blank(ortz::item_map_name(0, n)));
        r.option_values.push_back(option_text(dialog, n));
    }
    int main_scales = kq_ask_SCALE_main_count();
    for (int n = 0; n < main_scales; ++n) {
        kq_get_SCALE_main_lab(n, text);
        r.scale_labels.push_back(or_blank(text));
        r.scale_values.push_back(scale_text(dialog, n));
    }
    // The extra counts are asked again on each pass.
    for (int k = 0; k < kq_ask_OPT_extra_count(); ++k) {
        kq_get_OPT_extra_lab(k, text);
        r.extra_option_labels.push_back(or_blank(text));
        r.extra_option_values.push_back(option_text(dialog, main_options + k));
    }
    for (int k = 0; k < kq_ask_SCALE_extra_count(); ++k) {
        const ortz::ScaleSlot* s = ortz::extra_scale_slot(k);
        // An extra scale slot that does not exist gives the label " ".
        r.extra_scale_labels.push_back(or_blank(s ? s->label : nullptr));
        r.extra_scale_values.push_back(scale_text(dialog, main_scales + k));
    }
    return r;
}

void write_attr(tag_t part, const char* title, const std::string& record) {
    // The assign call's result is not checked.
    QX_ATTR_assign_string(part, title, record.c_str());
}

// The LIST_DIM rows as they stand (markers kept); false when the list cannot be read.
bool read_dim_rows(int dialog, std::vector<std::string>& rows) {
    QX_STYLER_item_value_type_t v{};
    v.item_id = "LIST_DIM";
    v.item_attr = QX_STYLER_SUBITEM_VALUES;
    v.subitem_index = -1;
    // False only when the ask itself fails. A value that is not a list of strings gives true with
    // no rows, and a null row becomes "".
    if (QX_STYLER_ask_value(dialog, &v) != 0) return false;
    if (v.value_type == QX_STYLER_STRINGS_VALUE)
        for (int i = 0; i < v.count; ++i)
            rows.emplace_back(v.value.strings[i] ? v.value.strings[i] : "");
    QX_STYLER_free_value(&v);
    return true;
}

// ---- Reading ----

// Reads a string attribute (at most 1023 characters); false when the object has none.
bool read_record(tag_t object, const char* title, std::string& record) {
    QX_ATTR_value_t v{};
    // Fails when the object has no such attribute or the value read is not a string. Any string
    // returned is freed on both paths.
    if (QX_ATTR_read_value(object, title, QX_ATTR_string, &v) != 0 || v.type != QX_ATTR_string) {
        if (v.string) QX_free(v.string);
        return false;
    }
    record = v.string ? v.string : "";
    if (v.string) QX_free(v.string);
    // A value longer than 1023 characters is cut to 1023.
    if (record.size() > kRecordMax) record.resize(kRecordMax);
    return true;
}

// Token i into slot i; a token too long for a slot leaves the slot empty but still counts.
void fill_table(Text* table, std::size_t size, const std::string& record) {
    std::size_t i = 0;
    for (const std::string& t : ortz::split_nonempty(record, '*')) {
        // Tokens past the table's size are ignored. A token of ZB_CACHE_TEXT_SIZE characters or
        // more leaves its slot as it was; the callers reset the tables first, so that slot is
        // empty.
        if (i >= size) break;
        if (t.size() < ZB_CACHE_TEXT_SIZE) ortz::copy_text(table[i], t);
        ++i;
    }
}
// Takes the size from the array type, so fill_table(g_saved.option_values, r) fills at most
// ZB_OPTION_MAX slots.
template <std::size_t N> void fill_table(Text (&table)[N], const std::string& record) {
    fill_table(table, N, record);
}

void clear_saved() {
    // Every text of every table becomes empty.
    g_saved = SavedChoices{};
}

// The records after the main option pair, in reading order.
struct TitleTable {
    const char* title;
    Text* table;
    std::size_t size;
};

// Reads the six records in the order listed. The first missing record returns -1, leaving the
// tables read so far filled and the later ones as they were. Without a second argument it fills
// g_saved.
int read_scale_and_extra_records(tag_t object, SavedChoices& into = g_saved) {
    const TitleTable rest[] = {
        {"ZB_STD_SCALE_DIM", into.scale_values, ZB_SCALE_MAX},
        {"ZB_STD_SCALE_LAB", into.scale_labels, ZB_SCALE_MAX},
        {"ZB_STD_OPT_EXTRA_DIM", into.extra_option_values, ZB_OPTION_MAX},
        {"ZB_STD_OPT_EXTRA_LAB", into.extra_option_labels, ZB_OPTION_MAX},
        {"ZB_STD_SCALE_EXTRA_DIM", into.extra_scale_values, ZB_SCALE_MAX},
        {"ZB_STD_SCALE_EXTRA_LAB", into.extra_scale_labels, ZB_SCALE_MAX},
    };
    for (const TitleTable& t : rest) {
        std::string record;
        if (!read_record(object, t.title, record)) return -1;
        fill_table(t.table, t.size, record);
    }
    return 0;
}

// Switches the work part to the standard part (or, for other units, the displayed part) and
// back on every way out.
class StandardPartCurrent {
public:
    // Nothing is switched when there is no part or no work part. When the units match, only the
    // work part changes and only it is marked for restoring.
    StandardPartCurrent(tag_t part) {
        const tag_t work = restore_.work_part();
        if (part == NULL_TAG || work == NULL_TAG) return;
        int part_units = 0, work_units = 0;
        QX_PART_ask_units(part, &part_units);
        QX_PART_ask_units(work, &work_units);
        if (part_units == work_units) {
            ASSY_set_work_part(part);
            restore_.mark(ortz::PartGuard::work);
            return;
        }
        // With different units the part becomes the displayed part as well as the work part.
        // Screen display is off across the two switches, and both parts are marked.
        QX_DISP_set_display(0);
        PART_set_displayed_part(part);
        ASSY_set_work_part(part);
        QX_DISP_set_display(1);
        restore_.mark(ortz::PartGuard::both);
        restore_.hide_while_restoring();
    }

private:
    // Constructed before the constructor body runs, with nothing marked yet. The body marks only
    // what it actually changed.
    ortz::PartGuard restore_{ortz::PartGuard::none,
                             ortz::PartGuard::reset_work | ortz::PartGuard::reset_displayed};
};

} // namespace

namespace ortz {
std::string remembered_selection(int which) {
    // 0 gives the catalog, 1 the classification, and any other number the part list.
    return which == 0 ? g_selection.catalog : which == 1 ? g_selection.classification : g_selection.part_list;
}

std::string saved_choice(int group, int slot, bool value) {
    // Groups 0 and 2 are option groups and the others scale groups. A group outside 0..3 passes
    // this check with the scale size but reaches the default case and gives "". For example, group
    // 2, slot 5, value false gives extra_option_labels[5].
    int size = group == 0 || group == 2 ? ZB_OPTION_MAX : ZB_SCALE_MAX;
    if (slot < 0 || slot >= size) return "";
    switch (group) {
    case 0:
        return value ? g_saved.option_values[slot] : g_saved.option_labels[slot];
    case 1:
        return value ? g_saved.scale_values[slot] : g_saved.scale_labels[slot];
    case 2:
        return value ? g_saved.extra_option_values[slot] : g_saved.extra_option_labels[slot];
    case 3:
        return value ? g_saved.extra_scale_values[slot] : g_saved.extra_scale_labels[slot];
    default:
        return "";
    }
}
} // namespace ortz

// ---- Saving ----

extern "C" int zb_save_option_cache(int dialog) {
    // The records are written on whichever part is the work part when this runs.
    tag_t work = CONTEXT_ask_work_part();
    Records r = gather(dialog);
    std::string labels = join(r.option_labels, kRecordMax);
    std::string values = join(r.option_values, kRecordMax);
    // Either main record past 132 characters sends both to the user object, and no attribute is
    // written for them then. read_saved_choices takes a non-empty user-object string over its
    // attribute. For example, 200 characters of labels go to the object even when the values are
    // short.
    if (labels.size() > kAttrRecordMax || values.size() > kAttrRecordMax) {
        ZB_STD_set_opt_label_dim_to_udo(work, labels.c_str(), values.c_str());
    } else {
        // Strings left in the index-10 object by an earlier long save would win over these
        // records when read: empty them.
        if (ZB_UDO_ask_udo_tag(work, 10) != NULL_TAG) ZB_STD_set_opt_label_dim_to_udo(work, "", "");
        write_attr(work, "ZB_STD_OPT_DIM", values);
        write_attr(work, "ZB_STD_OPT_LAB", labels);
    }
    // Scale records are cut at 132 characters. The extra records may run to 1023.
    write_attr(work, "ZB_STD_SCALE_DIM", join(r.scale_values, kAttrRecordMax));
    write_attr(work, "ZB_STD_SCALE_LAB", join(r.scale_labels, kAttrRecordMax));
    write_attr(work, "ZB_STD_OPT_EXTRA_DIM", join(r.extra_option_values, kRecordMax));
    write_attr(work, "ZB_STD_OPT_EXTRA_LAB", join(r.extra_option_labels, kRecordMax));
    write_attr(work, "ZB_STD_SCALE_EXTRA_DIM", join(r.extra_scale_values, kRecordMax));
    write_attr(work, "ZB_STD_SCALE_EXTRA_LAB", join(r.extra_scale_labels, kRecordMax));
    // Returns 0 whatever the writes did.
    return 0;
}

extern "C" int zb_save_option_string_list(int dialog, char*** list) {
    // A null list adds nothing and still returns 0.
    if (list == nullptr) return 0;
    Records r = gather(dialog);
    struct Group {
        const char* label_title;
        const char* value_title;
        std::string labels, values;
    } groups[] = {
        {"ZB_STD_OPT_LAB", "ZB_STD_OPT_DIM", join(r.option_labels, kListRecordMax),
         join(r.option_values, kListRecordMax)},
        {"ZB_STD_SCALE_LAB", "ZB_STD_SCALE_DIM", join(r.scale_labels, kAttrRecordMax),
         join(r.scale_values, kAttrRecordMax)},
        {"ZB_STD_OPT_EXTRA_LAB", "ZB_STD_OPT_EXTRA_DIM", join(r.extra_option_labels, kListRecordMax),
         join(r.extra_option_values, kListRecordMax)},
        {"ZB_STD_SCALE_EXTRA_LAB", "ZB_STD_SCALE_EXTRA_DIM", join(r.extra_scale_labels, kListRecordMax),
         join(r.extra_scale_values, kListRecordMax)},
    };
    for (const Group& g : groups) {
        // A group with either record empty adds nothing. Each other group adds four entries: label
        // title, labels, value title, values. The list grows by at most 16.
        if (g.labels.empty() || g.values.empty()) continue;
        zb_add_str_list(list, g.label_title);
        zb_add_str_list(list, g.labels.c_str());
        zb_add_str_list(list, g.value_title);
        zb_add_str_list(list, g.values.c_str());
    }
    return 0;
}

extern "C" int zb_save_standard_ui(int dialog, tag_t object) {
    // A null object gives -1 before anything is switched.
    if (object == NULL_TAG) return -1;
    tag_t part = QX_ASSEM_is_occurrence(object) ? QX_ASSEM_ask_prototype_of_occ(object) : object;
    StandardPartCurrent current(part);
    // The work part after the switch receives the records: the standard part when the guard could
    // make it the work part.
    tag_t work = CONTEXT_ask_work_part();

    std::string selection;
    // Builds three tokens, each followed by "*". For example, "ISO(metric)", an empty class and
    // "A" give "ISO* *A*".
    for (const char* id : {"CAT", "CLASS", "PARTLIST"}) {
        selection += selected_cut(dialog, id);
        selection += '*';
    }
    if (selection.size() > kSelectionMax) selection.resize(kSelectionMax);
    write_attr(work, "ZB_STD_DIM", selection);

    // Writes the option records on the same work part, because zb_save_option_cache asks for the
    // work part itself.
    zb_save_option_cache(dialog);

    // The stored rows are replaced only once the new rows are in hand.
    std::vector<std::string> rows;
    // The row object is looked up on the object as passed, which may be the occurrence rather than
    // its prototype.
    tag_t udo = ZB_UDO_ask_udo_tag(object, 2);
    if (udo != NULL_TAG && read_dim_rows(dialog, rows)) {
        // Once the rows are read, the stored strings are cleared even when no row came back. An
        // empty list therefore leaves the object with no strings.
        UDOBJ_remove_all_strings(udo);
        std::vector<const char*> texts;
        // The pointers point into rows, which outlives the add call.
        for (const std::string& row : rows)
            texts.push_back(row.c_str());
        if (!texts.empty()) UDOBJ_add_strings(udo, static_cast<int>(texts.size()), texts.data());
    }
    return 0;
}

// ---- Restoring ----

namespace {

// The choices saved on a standard part: its option pair from its user object when that holds them,
// else from its attributes, then its scale and extra records.
int read_saved_choices(tag_t part, SavedChoices& into) {
    // The reset leaves every slot that the records do not reach empty.
    into = SavedChoices{};
    char* udo_labels = nullptr;
    char* udo_values = nullptr;
    // A non-empty user-object string replaces its attribute on its own. Values and labels are
    // decided separately, so one may come from the object and the other from the attribute.
    ZB_STD_ask_opt_label_dim_from_udo(part, &udo_labels, &udo_values);
    std::string labels, values;
    bool have_values = udo_values != nullptr && udo_values[0] != '\0';
    bool have_labels = udo_labels != nullptr && udo_labels[0] != '\0';
    if (have_values) values = udo_values;
    if (have_labels) labels = udo_labels;
    if (udo_labels) QX_free(udo_labels);
    if (udo_values) QX_free(udo_values);
    // Values are read before labels. A failure on the labels returns -1 with the values already
    // filled.
    if (!have_values && !read_record(part, "ZB_STD_OPT_DIM", values)) return -1;
    fill_table(into.option_values, values);
    if (!have_labels && !read_record(part, "ZB_STD_OPT_LAB", labels)) return -1;
    fill_table(into.option_labels, labels);
    return read_scale_and_extra_records(part, into);
}

} // namespace

extern "C" int zb_set_standard_option_cache(tag_t part) {
    // The result replaces the whole cache, including on failure, when it is left partly filled.
    return read_saved_choices(part, g_saved);
}

std::vector<std::pair<std::string, std::string>> ortz::saved_choices_of(tag_t part) {
    // Reads into a local copy, so g_saved is left as it was.
    SavedChoices saved;
    std::vector<std::pair<std::string, std::string>> out;
    if (part == NULL_TAG || read_saved_choices(part, saved) != 0) return out;
    auto take = [&out](const Text* labels, const Text* values, std::size_t size) {
        // A group stops at its first slot with an empty label or value, so pairs after a gap are
        // dropped. Hidden items saved as " " are not empty and come back as pairs with " ".
        for (std::size_t i = 0; i < size && labels[i][0] != '\0' && values[i][0] != '\0'; ++i)
            out.emplace_back(labels[i], values[i]);
    };
    take(saved.option_labels, saved.option_values, ZB_OPTION_MAX);
    take(saved.scale_labels, saved.scale_values, ZB_SCALE_MAX);
    take(saved.extra_option_labels, saved.extra_option_values, ZB_OPTION_MAX);
    take(saved.extra_scale_labels, saved.extra_scale_values, ZB_SCALE_MAX);
    return out;
}

extern "C" int zb_set_concept_option_cache(tag_t object) {
    // The cache is cleared before the checks, so a null object or a missing record leaves it empty
    // or partly filled. Only attributes are read here, never the user object.
    clear_saved();
    if (object == NULL_TAG) return -1;
    std::string record;
    if (!read_record(object, "ZB_STD_OPT_DIM", record)) return -1;
    fill_table(g_saved.option_values, record);
    if (!read_record(object, "ZB_STD_OPT_LAB", record)) return -1;
    fill_table(g_saved.option_labels, record);
    return read_scale_and_extra_records(object);
}

extern "C" int zb_set_pierce_insert_option_cache(int option_count, char** option_labels, char** option_values,
                                                 int scale_count, char** scale_labels, char** scale_values) {
    clear_saved();
    // At most ZB_OPTION_MAX option pairs and ZB_SCALE_MAX scale pairs are copied. A null array or
    // entry gives an empty text, which ends the group for zb_fill_all_cache. The extra tables stay
    // empty.
    for (int i = 0; i < option_count && i < ZB_OPTION_MAX; ++i) {
        ortz::copy_text(g_saved.option_labels[i], option_labels && option_labels[i] ? option_labels[i] : "");
        ortz::copy_text(g_saved.option_values[i], option_values && option_values[i] ? option_values[i] : "");
    }
    for (int i = 0; i < scale_count && i < ZB_SCALE_MAX; ++i) {
        ortz::copy_text(g_saved.scale_labels[i], scale_labels && scale_labels[i] ? scale_labels[i] : "");
        ortz::copy_text(g_saved.scale_values[i], scale_values && scale_values[i] ? scale_values[i] : "");
    }
    return 0;
}

extern "C" int zb_fill_all_cache(void) {
    zb_init_main_cache();
    int options = 0;
    // Only the leading run of slots with both texts filled is pushed into the main option list.
    while (options < ZB_OPTION_MAX && g_saved.option_labels[options][0] &&
           g_saved.option_values[options][0]) {
        zb_put_main_opt_label_list(options, g_saved.option_labels[options], g_saved.option_values[options]);
        ++options;
    }
    int scales = 0;
    while (scales < ZB_SCALE_MAX && g_saved.scale_labels[scales][0] && g_saved.scale_values[scales][0]) {
        // The value is parsed with strtod, so a text that is not a number, such as " ", gives 0.
        zb_put_main_scale_label_list(scales, g_saved.scale_labels[scales], "",
                                     std::strtod(g_saved.scale_values[scales], nullptr), 0.0, 0.0, 0.0);
        ++scales;
    }

    // The main parameter slots take the options first and then the scales. Only the scale loop
    // checks ZB_MAIN_PARA_MAX.
    int slot = 0;
    char label[ZB_CACHE_TEXT_SIZE];
    for (int i = 0; i < options; ++i, ++slot)
        ortz::set_main_para_slot(slot, g_saved.option_labels[i], g_saved.option_values[i]);
    for (int i = 0; i < scales && slot < ZB_MAIN_PARA_MAX; ++i, ++slot) {
        // The label and value are read back from the main scale cache filled above, and the value
        // is written with %f, so 30 gives "30.000000".
        kq_get_SCALE_main_lab(i, label);
        double v = 0;
        kq_get_SCALE_main_val(i, &v);
        char text[512];
        std::snprintf(text, sizeof text, "%f", v);
        ortz::set_main_para_slot(slot, label, text);
    }

    zb_init_extra_cache();
    int extra_options = 0;
    while (extra_options < ZB_OPTION_MAX && g_saved.extra_option_labels[extra_options][0] &&
           g_saved.extra_option_values[extra_options][0]) {
        kq_put_OPT_extra_lab(extra_options, g_saved.extra_option_labels[extra_options]);
        kq_put_OPT_extra_val(extra_options, g_saved.extra_option_values[extra_options]);
        ++extra_options;
    }
    // The extra counts are set to the length of the leading filled run, so the engine sees exactly
    // the pairs just put.
    kq_set_OPT_extra_count(extra_options);
    int extra_scales = 0;
    while (extra_scales < ZB_SCALE_MAX && g_saved.extra_scale_labels[extra_scales][0] &&
           g_saved.extra_scale_values[extra_scales][0]) {
        ortz::set_extra_scale_slot(extra_scales, g_saved.extra_scale_labels[extra_scales],
                                   std::strtod(g_saved.extra_scale_values[extra_scales], nullptr));
        ++extra_scales;
    }
    kq_set_SCALE_extra_count(extra_scales);
    return 0;
}

extern "C" int zb_ask_option_cache(int slot, const char* field, char** choices) {
    // Returns the index of the slot's saved value among the null-terminated choices, but only when
    // the slot's saved label equals field. For example, label "THREAD" with value "M8" and choices
    // {"M6","M8"} gives 1.
    if (slot < 0 || slot >= ZB_OPTION_MAX || field == nullptr || choices == nullptr) return -1;
    if (std::strcmp(g_saved.option_labels[slot], field) != 0) return -1;
    for (int i = 0; choices[i] != nullptr; ++i)
        if (std::strcmp(choices[i], g_saved.option_values[slot]) == 0) return i;
    return -1;
}

namespace {

// Only a part already loaded under that file name is read; with none, neither cache changes.
void read_part_records(const char* file_name) {
    tag_t display = QX_PART_ask_display_part();
    tag_t work = CONTEXT_ask_work_part();
    QX_DISP_set_display(0);
    tag_t part = NULL_TAG;
    PART_ask_part_of_filename(file_name, &part);
    if (part != NULL_TAG) {
        zb_set_standard_option_cache(part);
        std::string record;
        // Fills g_saved first, then the remembered selection.
        if (read_record(part, "ZB_STD_DIM", record)) {
            std::vector<std::string> tokens = ortz::split_nonempty(record, '*');
            std::string* targets[] = {&g_selection.catalog, &g_selection.classification,
                                      &g_selection.part_list};
            // Up to three tokens are taken, and fewer leave the remaining selections as they were.
            // Each is cut at "(" and to 256 characters.
            for (std::size_t i = 0; i < 3 && i < tokens.size(); ++i)
                *targets[i] = cut_at_bracket(tokens[i]).substr(0, kSelectionMax);
        }
    }
    // The displayed and work parts are put back only when they changed, and the display is then
    // switched on again.
    if (display != NULL_TAG && QX_PART_ask_display_part() != display) PART_set_displayed_part(display);
    if (work != NULL_TAG && CONTEXT_ask_work_part() != work) ASSY_set_work_part(work);
    QX_DISP_set_display(1);
}

} // namespace

extern "C" int zb_ask_standard_cache(const char* part_file, const char* item_name, char** choices) {
    // With a part file the result is always 0. The part is read only when both item_name and
    // choices are null.
    if (part_file != nullptr) {
        if (std::strcmp(part_file, kInitial) == 0) {
            g_selection = RememberedSelection{};
            return 0;
        }
        if (item_name == nullptr && choices == nullptr) read_part_records(part_file);
        return 0;
    }
    if (item_name != nullptr) {
        // An empty choice list gives -1.
        if (zb_str_list_count(choices) == 0) return -1;
        // An item name other than the three leaves " ", which matches only an entry that cuts to "
        // ".
        std::string remembered = " ";
        if (std::strcmp(item_name, "CAT") == 0)
            remembered = g_selection.catalog;
        else if (std::strcmp(item_name, "CLASS") == 0)
            remembered = g_selection.classification;
        else if (std::strcmp(item_name, "PARTLIST") == 0)
            remembered = g_selection.part_list;
        for (int i = 0; choices[i] != nullptr; ++i)
            if (cut_at_bracket(choices[i]) == remembered) return i;
        return -1;
    }
    if (choices != nullptr) return 0;
    // With nothing given, the result is -1 when both the catalog and the part list are empty; the
    // classification is not checked.
    return g_selection.catalog.empty() && g_selection.part_list.empty() ? -1 : 0;
}
