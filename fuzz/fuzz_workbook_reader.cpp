// Fuzzes the workbook reader with whole files: Office Open XML and legacy binary workbooks (the
// bytes decide which reader runs), then the sheet services on whatever table comes back.
#include "ortzshare/sheet.h"
#include "ortzshare/strlist.h"
#include "workbook/workbook.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

// FreeXL loses a few small blocks on some damaged files (inside the library, not through our
// calls); those leaks are not ours to find here.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfreexl.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = "/tmp/fuzz_workbook_" + std::to_string(::getpid()) + ".xls";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);

    std::vector<std::string> names;
    ortzshare::read_sheet_names(path, names);

    sheet_table table{};
    std::string spec = path;
    if (names.size() > 1) spec += "::" + names[1];
    if (ORTZSHARE_read_spreadsheet(1, spec.c_str(), &table) == 0) {
        char** list = nullptr;
        sheet_search_record(&table, "FIND>=ZB_ALL_RECORD", &list, nullptr);
        zb_free_str_list(&list);
        char** values = nullptr;
        sheet_get_keyword_list(&table, SHEET_KEY_EXPRESSION, &list, &values);
        zb_free_str_list(&list);
        zb_free_str_list(&values);
        sheet_get_field_name_list(&table, &list);
        if (list && list[0]) {
            std::string cond = std::string(list[0]) + "==1";
            char** found = nullptr;
            sheet_search_record(&table, cond.c_str(), &found, nullptr);
            zb_free_str_list(&found);
        }
        zb_free_str_list(&list);
    }
    sheet_release_memo(&table);
    // The file goes with each input: a run that ends, however it ends, leaves nothing behind but
    // the one input it stopped on.
    std::remove(path.c_str());
    return 0;
}
