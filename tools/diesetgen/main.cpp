// diesetgen: writes the die assembly of the die application's data tree through the host's part
// calls: a top part carrying "SVX_PROJECT" with the die's data part ("SVX_DB") and variable part
// ("SVX_VAR") as components.
//
//   diesetgen DATA_DIR
//
// The parts go to DATA_DIR/stamvex/templates/die_set/. Run it again after changing the lists
// below and commit the written ".prt" files.
#include "qx/assemblies.h"
#include "qx/attributes.h"
#include "qx/expressions.h"
#include "qx/parts.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

using Expressions = std::vector<std::pair<std::string, std::string>>;

const Expressions kData = {{"DIE_LENGTH", "300"}, {"DIE_WIDTH", "200"}, {"PLATE_THK", "30"}, {"PUNCH_THK", "20"}};
const Expressions kVariables = {{"STRIP_THK", "1.2"}, {"DIE_CLEARANCE", "0.05"}};

int write_part(const std::string& path, const char* title, const Expressions& exps) {
    tag_t part = NULL_TAG;
    if (int rc = QX_PART_new(path.c_str(), QX_PART_UNITS_MM, &part)) return rc;
    for (const auto& [name, rhs] : exps) {
        tag_t exp = NULL_TAG;
        if (int rc = QX_EXP_create_in_part(part, (name + "=" + rhs).c_str(), &exp)) return rc;
    }
    QX_ATTR_assign_string(part, title, "1");
    int rc = QX_PART_save(part);
    QX_PART_close(part, 0);
    return rc;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: diesetgen DATA_DIR\n");
        return 2;
    }
    // Written from inside their folder, so the assembly names its components by file name only.
    std::error_code error;
    std::filesystem::current_path(std::string(argv[1]) + "/stamvex/templates/die_set", error);
    if (error) return std::fprintf(stderr, "diesetgen: %s\n", error.message().c_str()), 1;
    std::string db = "die_db.prt", var = "die_var.prt", top = "die_top.prt";
    if (int rc = write_part(db, "SVX_DB", kData)) return std::fprintf(stderr, "diesetgen: %s: %d\n", db.c_str(), rc), 1;
    if (int rc = write_part(var, "SVX_VAR", kVariables)) return std::fprintf(stderr, "diesetgen: %s: %d\n", var.c_str(), rc), 1;
    tag_t part = NULL_TAG;
    if (int rc = QX_PART_new(top.c_str(), QX_PART_UNITS_MM, &part)) return std::fprintf(stderr, "diesetgen: %d\n", rc), 1;
    QX_ATTR_assign_string(part, "SVX_PROJECT", "die_set");
    double origin[3] = {0, 0, 0};
    double axes[6] = {1, 0, 0, 0, 1, 0};
    for (const std::string& child : {db, var}) {
        tag_t instance = NULL_TAG;
        if (int rc = QX_ASSEM_add_part_to_assembly(part, child.c_str(), "", "", origin, axes, -1, &instance, nullptr))
            return std::fprintf(stderr, "diesetgen: %s: %d\n", child.c_str(), rc), 1;
    }
    int rc = QX_PART_save(part);
    if (rc != 0) std::fprintf(stderr, "diesetgen: %s: %d\n", top.c_str(), rc);
    return rc != 0;
}
