// The library's own operations beside those of ortzcomint/std_concept_design.h: shared by the sources and the
// tests, never exported.
#pragma once

#include "ortzcomint/std_concept_design.h"

#ifndef ORTZ_LEGACY_BUILD
extern "C" {
void zb_std_free_part_info(TOOLING_std_part_info_t* info);
}
#endif
