// The table of the standard-part dialog's operations that placement calls (see dialog_hooks.h).
#include "placement/dialog_hooks.h"

#include "core/std_names.h"

namespace {
// The one table every forwarder below reads; its pointers start null, so it answers as unset until
// set_dialog_hooks copies a table in.
ortz::placement::DialogHooks g_dialog_hooks;
}

namespace ortz::placement {

void set_dialog_hooks(const DialogHooks& hooks) {
    // The whole table is replaced, so a member left null in the new table clears a hook that was
    // set earlier.
    g_dialog_hooks = hooks;
}

int dialog_put_name(int dialog, const char* name) {
    return g_dialog_hooks.put_name ? g_dialog_hooks.put_name(dialog, name) : -1;
}

int dialog_add_to_subcomponents(int dialog, tag_t occurrence) {
    return g_dialog_hooks.add_to_subcomponents ? g_dialog_hooks.add_to_subcomponents(dialog, occurrence) : -1;
}

void dialog_prefer_family_member(char** names, char** values) {
    // There is no answer to give when unset, so the call is simply skipped.
    if (g_dialog_hooks.prefer_family_member) g_dialog_hooks.prefer_family_member(names, values);
}

int dialog_choose_family_member(const char* template_file, char** member_file, int* response) {
    if (g_dialog_hooks.choose_family_member)
        return g_dialog_hooks.choose_family_member(template_file, member_file, response);
    return -1;
}

int dialog_change_option(int dialog, kq_std_client_data* client, const char* item) {
    return g_dialog_hooks.change_option ? g_dialog_hooks.change_option(dialog, client, item) : -1;
}

std::vector<std::string> catalog_texts_follow(const std::vector<tag_t>& parts) {
    if (g_dialog_hooks.catalog_texts_follow) return g_dialog_hooks.catalog_texts_follow(parts);
    // This fallback runs when no hook is set and gives one explanatory line per part, in the order
    // given; no parts gives an empty list.
    std::vector<std::string> not_followed;
    for (tag_t part : parts)
        not_followed.push_back(part_simple_stem(part) + ": the catalogs are not read here");
    return not_followed;
}

} // namespace ortz::placement
