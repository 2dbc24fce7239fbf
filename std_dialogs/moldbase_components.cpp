// The mold base's own components: the standard-part dialog opened on the catalog that the mold
// base's data sheet names in its standard list, with picking kept to mold-base components.
#include "ortzcomint/moldbase.h"

#include "core/text_copy.h"
#include "ortzcomint/std_entry.h"
#include "ortzshare/strlist.h"
#include "qx/assemblies.h"
#include "qx/attributes.h"
#include "qx/objects.h"
#include "qx/ui.h"

extern "C" int kq_mb_std_prepare(kq_std_client_data* record, sheet_table* table) {
    if (record == nullptr || table == nullptr) return -1;
    char** line = nullptr;
    if (sheet_ask_keyword_line(table, SHEET_KEY_STANDARD_LIST, &line) < 0) {
        zb_free_str_list(&line);
        uc1601("No STANDARD_LIST defined", 1);
        return -1;
    }
    int cells = zb_str_list_count(line);
    // Both cells or neither: the two catalog lists stay the same length.
    if (cells < 2 || line[0][0] == '\0' || line[1][0] == '\0') {
        zb_free_str_list(&line);
        return -1;
    }
    zb_add_str_list(&record->catalog_names, line[0]);
    zb_add_str_list(&record->catalog_specs, line[1]);
    ortz::copy_text(record->title, "Edit Moldbase Components");
    record->pick_filter = kq_mb_std_filter;
    zb_free_str_list(&line);
    return 0;
}

extern "C" int kq_mb_std(sheet_table* table) {
    kq_std_client_data record;
    if (kq_client_data_init(&record) != 0) return -1;
    if (kq_mb_std_prepare(&record, table) != 0) {
        zb_free_str_list(&record.catalog_names);
        zb_free_str_list(&record.catalog_specs);
        return -1;
    }
    int response = 0;
    kq_standard_entry(&record, &response);
    zb_free_str_list(&record.catalog_names);
    zb_free_str_list(&record.catalog_specs);
    zb_free_str_list(&record.bitmaps);
    return response;
}

extern "C" int kq_mb_std_filter(tag_t object) {
    tag_t proto = QX_ASSEM_is_occurrence(object) ? QX_ASSEM_ask_prototype_of_occ(object) : object;
    tag_t part = NULL_TAG;
    if (PART_ask_part_of_object(proto, &part) != 0 || part == NULL_TAG) return -1;
    int type = 0, found = 0;
    QX_ATTR_ask_integer(part, "KQ_COMPONENT_TYPE", &type, &found);
    return !found || type == 3 ? 0 : -1;
}
