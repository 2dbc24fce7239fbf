// Where the core model reads expressions: the values of component suppression expressions go
// through the expression evaluator, and the tooling library's replacement of node tokens in an
// expression text.
#include "core_model/core.h"
#include "expr/store.h"
#include "model/faults.h"
#include "model/hooks.h"
#include "qx/assemblies.h"
#include "qx/attributes.h"
#include "qx/memory.h"
#include "qx/parts.h"
#include "qx/tooling.h"

#include <cctype>

namespace qx {
namespace {

// Registers an expression-value hook that evaluates a text against a part. It also exports a
// tooling entry point that rewrites node tokens, written as <name> or {name} inside an expression
// text, into quoted part names. The rewrite scans the text left to right. Each token goes to
// node_part to find the part it names, then to reference_to to spell that part as seen from the
// context part. The hook passes the caller's double by reference to the evaluator and returns the
// evaluator's result.
Registrar expression_joins_registrar([] {
    set_expression_value_fn([](Tag part, const std::string& text, double* value) {
        return expr_evaluate_text(part, text, *value);
    });
});

// True when the part has an attribute of this title, of any attribute type; the find call's return
// code is ignored, so a failed lookup counts as absent.
bool carries(Tag part, const std::string& title) {
    int found = 0;
    QX_ATTR_find_attribute(part, QX_ATTR_any, title.c_str(), &found);
    return found != 0;
}

// The part a node token names, seen from a part occurrence (or from the work part when none).
Tag node_part(Tag occurrence, Tag context, const std::string& name) {
    // Only the PARENT keyword is matched case-insensitively, on a copy; attribute titles below are
    // looked up with the name exactly as given.
    std::string upper = name;
    for (char& c : upper)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    if (upper == "PARENT") {
        // With no occurrence, or at the top of the assembly, PARENT resolves to no part, which the
        // caller turns into QX_ERR_not_found.
        Tag parent = occurrence != kNullTag ? QX_ASSEM_ask_parent_component(occurrence) : kNullTag;
        return parent != kNullTag ? QX_ASSEM_ask_prototype_of_occ(parent) : kNullTag;
    }
    // Searches from the occurrence up through its ancestors, so the nearest part carrying an
    // attribute with the token's title wins over parts higher up.
    for (Tag occ = occurrence; occ != kNullTag; occ = QX_ASSEM_ask_parent_component(occ)) {
        Tag part = QX_ASSEM_ask_prototype_of_occ(occ);
        if (part != kNullTag && carries(part, name)) return part;
    }
    // Falls back to the context part, then to the tooling library's own lookup by name; the result
    // stays null if that finds nothing too.
    if (context != kNullTag && carries(context, name)) return context;
    tag_t part = NULL_TAG;
    TOOLING_ask_attribute_part(name.c_str(), &part);
    return part;
}

std::string reference_to(Tag part, Tag context) {
    char name[QX_FSPEC_BUFSIZE] = {};
    int pdm = 0;
    // Names the part by its display name while PDM is active, otherwise by its simple name.
    QX_PDM_is_active(&pdm);
    if (pdm)
        QX_PART_ask_display_name(part, name);
    else
        QX_PART_ask_simple_name(part, name);
    std::string factor;
    const PartRecord* from = find_part(part);
    const PartRecord* to = find_part(context);
    // A factor is added only when both parts have records and their units differ: a reference read
    // from a millimetre part becomes 25.4*"name", and the other case becomes (1/25.4)*"name".
    if (from != nullptr && to != nullptr && from->units != to->units)
        factor = to->units == kUnitsMm ? "25.4*" : "(1/25.4)*";
    return factor + "\"" + name + "\"";
}

} // namespace
} // namespace qx

using namespace qx;

extern "C" int TOOLING_EXP_replace_expression_name(tag_t occurrence, const char* text, char** replaced) {
    QX_CHECK_FAIL("TOOLING_EXP_replace_expression_name");
    // The output is cleared after the argument checks, so every later failure return leaves it
    // null.
    if (text == nullptr || replaced == nullptr) return QX_ERR_bad_argument;
    *replaced = nullptr;
    Tag context = kNullTag;
    // A given occurrence must be a part occurrence, and its prototype becomes the context; with
    // none, the work part is the context, and either way it must be a loaded part.
    if (occurrence != NULL_TAG) {
        if (!QX_ASSEM_is_part_occurrence(occurrence)) return QX_ERR_not_occurrence;
        context = QX_ASSEM_ask_prototype_of_occ(occurrence);
    } else {
        context = part_store().work_part;
    }
    if (find_part(context) == nullptr) return QX_ERR_no_work_part;
    std::string in = text, out;
    size_t i = 0;
    while (i < in.size()) {
        char open = in[i];
        if (open != '<' && open != '{') {
            out += in[i++];
            continue;
        }
        // Either closing sign ends either opening sign, so <name} is read as a token too.
        size_t close = in.find_first_of(">}", i + 1);
        if (close == std::string::npos) { // an unclosed bracket is plain text
            out += in.substr(i);
            break;
        }
        std::string name = in.substr(i + 1, close - i - 1);
        // Only a non-empty run of letters, digits and underscores counts: in "a < b + c > d" the
        // text between is " b + c ", so the '<' is copied and scanning resumes right after it.
        bool is_token = !name.empty();
        for (char c : name)
            is_token = is_token && (std::isalnum(static_cast<unsigned char>(c)) || c == '_');
        if (!is_token) { // a comparison sign, not a node token
            out += in[i++];
            continue;
        }
        Tag part = node_part(occurrence, context, name);
        // One unresolved token fails the whole rewrite, and no text is returned.
        if (part == kNullTag) return QX_ERR_not_found;
        out += reference_to(part, context);
        // Scanning resumes after the closing sign; for "<len>*2" where len is found on part P in
        // the same units, the output is "P"*2 with the quotes kept.
        i = close + 1;
    }
    *replaced = host_strdup(out.c_str());
    return 0;
}
