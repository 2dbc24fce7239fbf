// The parts of an Office Open XML workbook package that the reader and the writer look at.
#pragma once

#include "workbook/zip_archive.h"

#include <string>
#include <vector>

namespace ortzshare {

struct SheetEntry {
    std::string name;
    std::string part;
    std::string relation; // the id of the workbook's relation to the part
};

struct Package {
    std::string workbook_part;
    std::string workbook_rels_part;
    std::vector<SheetEntry> sheets;
    std::string shared_strings_part;
    std::string styles_part;
    std::string repeated; // a sheet name the list holds twice (case ignored)
};

// The workbook part, its relations and its sheet list; false when the package holds no sheet, or
// two sheets of one name (`repeated` then names it).
bool read_package(const ZipArchive& zip, Package& pkg);

} // namespace ortzshare
