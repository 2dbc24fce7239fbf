/* The last-settings file of the standard-part dialog ("kq_std_ui_temp.txt" in TQII_TMP_DIR). */
#ifndef ORTZCOMINT_STD_LAST_SETTINGS_H
#define ORTZCOMINT_STD_LAST_SETTINGS_H

#ifdef __cplusplus
#include <string>
#include <utility>
#include <vector>

namespace ortz {

// Path of the file: the folder of TQII_TMP_DIR (or `fallback_folder` when it is undefined or
// empty) joined with "kq_std_ui_temp.txt".
std::string last_settings_path(const char* fallback_folder = "");

struct LastItems {
    bool has_catalog = false, has_class = false, has_part = false, has_unit = false;
    std::string catalog, klass, part;
    int unit = 0;
};
// StdCatItem, StdClaItem, StdPrtListItem (last matching line wins) and StandardCatalogUnit.
// 0, or -1 when the file cannot be opened.
int read_last_items(LastItems& items);

// StdCatItem and StdCatalogSequence (first matching line each). 0, or -1.
int read_catalog_sequence(std::string& catalog, std::string& sequence, bool& has_catalog);

// StdInstanceNewComponent, StdRenameDlg, StdPlanePositionAsscociative, StdReferenceSet and
// StandardCatalogUnit in file order (key lines without a value skipped); the folder "." when
// TQII_TMP_DIR is not set. 0, or -1.
int read_last_toggles(std::vector<std::pair<std::string, int>>& values);
// The first StdPlaneView value; value left when the key is missing. 0, or -1.
int read_plane_view(int& value);
// Rewrites the file with these lines, first carrying over the old StdPlaneView line (with its
// header) when the old file had one and no StdCatItem line. 0, or -1 when it cannot be written.
int write_last_settings(const std::vector<std::string>& lines);

} // namespace ortz
#endif

#endif
