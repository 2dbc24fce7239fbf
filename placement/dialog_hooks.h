// What placement asks of the standard-part dialog, which stands above it: the component name and
// sub-component list the add loop shows, the family chooser and its preselection, an option
// change of the dialog, and the catalog text of a placed part made again from its catalog. The dialog
// registers its operations when the library is loaded (std_dialogs/dialog_hooks_register.cpp), so that
// placement never calls up into std_dialogs. Before that, each call does nothing and answers -1 (the chooser
// picks no member).
#pragma once

#include "ortzcomint/std_client_data.h"
#include "qx/core_types.h"

#include <string>
#include <vector>

namespace ortz::placement {

struct DialogHooks {
    int (*put_name)(int dialog, const char* name) = nullptr;
    int (*add_to_subcomponents)(int dialog, tag_t occurrence) = nullptr;
    void (*prefer_family_member)(char** names, char** values) = nullptr;
    int (*choose_family_member)(const char* template_file, char** member_file, int* response) = nullptr;
    int (*change_option)(int dialog, kq_std_client_data* client, const char* item) = nullptr;
    std::vector<std::string> (*catalog_texts_follow)(const std::vector<tag_t>& parts) = nullptr;
};

void set_dialog_hooks(const DialogHooks& hooks);

// zb_std_putname1: the name in STD_NAME.
int dialog_put_name(int dialog, const char* name);
// zb_std_add_to_subcomp_item: the edited part's sub-component list.
int dialog_add_to_subcomponents(int dialog, tag_t occurrence);
// zb_std_prefer_family_member: the member the next chooser preselects (null lists forget it).
void dialog_prefer_family_member(char** names, char** values);
// ZB_STD_choose_family_member: the family member chooser.
int dialog_choose_family_member(const char* template_file, char** member_file, int* response);
// zb_std_change_option: an option item of the dialog changed.
int dialog_change_option(int dialog, kq_std_client_data* client, const char* item);
// ortz::catalog_texts_follow: the parts' catalog texts made again from their catalogs and present
// sizes; a "NAME: why" line for each that could not follow (each part before the hook is set).
std::vector<std::string> catalog_texts_follow(const std::vector<tag_t>& parts);

} // namespace ortz::placement
