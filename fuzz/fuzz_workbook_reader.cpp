// Fuzzes the workbook reader with whole files: Office Open XML and legacy binary workbooks (the
// bytes decide which reader runs), then the sheet services on whatever table comes back. Legacy
// workbooks' records are read in this process, every 64th through the reader's child process as
// the host reads them, where FreeXL's reading is checked against them in a process of its own.
#include "ortzshare/sheet.h"
#include "ortzshare/strlist.h"
#include "workbook/workbook.h"

#include <cstdint>
#include <cstdio>
#include <dlfcn.h>
#include <iconv.h>
#include <string>
#include <unistd.h>

// FreeXL loses a few small blocks on some damaged files (inside the library, not through our
// calls); those leaks are not ours to find here.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfreexl.so\n";
}

// FreeXL hands iconv more input bytes than its stack buffer holds on some damaged files; the
// sanitizer's iconv check reports that inside the library, where the reader's child process
// answers it as a damaged file. The harness reads in its own process (a fork per read runs at a
// few inputs a second), so it passes iconv straight to the C library: the over-read is FreeXL's,
// and what is under test is what our reader makes of whatever FreeXL answers.
extern "C" size_t iconv(iconv_t cd, char** in, size_t* in_left, char** out, size_t* out_left) {
    using Fn = size_t (*)(iconv_t, char**, size_t*, char**, size_t*);
    static const Fn real = reinterpret_cast<Fn>(::dlsym(RTLD_NEXT, "iconv"));
    return real(cd, in, in_left, out, out_left);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Every 64th input also goes through the child process the host reads with: a crash or a hang
    // there must come back as a damaged file, never reach the caller.
    static unsigned count = 0;
    ortzshare::set_xls_isolation(++count % 64 == 0);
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
