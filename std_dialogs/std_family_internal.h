// The library's own operations beside those of ortzcomint/std_family.h: shared by the sources and the
// tests, never exported.
#pragma once

#include "ortzcomint/std_family.h"

extern "C" {
/* The member the next chooser preselects: the first whose every column named in `names` holds
   the value of the same index in `values` (numbers compared as numbers). Null lists forget it. */
void zb_std_prefer_family_member(char** names, char** values);
/* The folder members are made in when the application's customer default names none: the
   project's folder, else the work part's. `path` holds QX_FILE_SPEC_BUFSIZE bytes; -1 when
   there is neither. */
int zb_std_default_family_save_dir(char* path);
}
