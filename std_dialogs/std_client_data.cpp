// The standard-part dialog's client data: reset and the caller's integer list.
#include "ortzcomint/std_client_data.h"

#include "qx/memory.h"
#include "qx/parts.h"
#include "qx/session.h"
#include "qx/ui.h"

#include <cstring>

extern "C" int kq_client_data_init(kq_std_client_data* record) {
    if (record == nullptr) return -1;
    if (CONTEXT_ask_work_part() == NULL_TAG) {
        uc1601(QX_MSG_translate("Please load a part file"), 1);
        return -1;
    }
    std::memset(record, 0, sizeof *record);
    record->current_catalog = -1;
    record->operation_enabled = 1;
    record->install_type = KQ_INSTALL_COPY;
    return 0;
}

extern "C" int zb_std_add_int_client_data(kq_std_client_data* record, int n, int value) {
    if (record == nullptr || n < 1) return -1;
    if (record->int_count >= n) return 0;
    int error = 0;
    void* grown = QX_reallocate_memory(record->int_list, static_cast<unsigned>(n) * sizeof(int), &error);
    if (grown == nullptr || error != 0) return error != 0 ? error : -1;
    record->int_list = static_cast<int*>(grown);
    // The reallocation zeroes the bytes it adds, so the entries between stay 0.
    record->int_list[n - 1] = value;
    record->int_count = n;
    return 0;
}
