// The standard-part occurrence the dialog remembers (being edited or last placed).
#include "ortzcomint/std_engine.h"

namespace {
tag_t g_std_occ_save = 0;
}

extern "C" tag_t kq_ask_std_occ_save(void) { return g_std_occ_save; }
extern "C" void kq_set_std_occ_save(tag_t occurrence) { g_std_occ_save = occurrence; }
