// Session script command component PART: each occurrence of the loaded part under the displayed
// part is listed with its origin and the box of its bodies in the displayed part's frame
// (`[listing] Component: NAME #N origin: (X, Y, Z) box: (X0, Y0, Z0)-(X1, Y1, Z1)`), then the
// part's expressions with their values (`NAME: EXP=DEFINITION = VALUE`).
#include "session_components.h"
#include "qx/assemblies.h"
#include "qx/expressions.h"
#include "qx/memory.h"
#include "qx/modeling.h"
#include "qx/parts.h"
#include "qx/transcript.h"

#include <cstdio>
#include <string>

namespace ortzhost {

namespace {

void component_listing(const std::string& text) {
    qx::transcript_add(qx::TranscriptKind::Listing, "Component", text);
}

// Numbers as the checks read them: three decimals, never "-0.000".
std::string number(double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%.3f", v);
    std::string s = text;
    return s == "-0.000" ? "0.000" : s;
}

std::string triple(const double* v) {
    return "(" + number(v[0]) + ", " + number(v[1]) + ", " + number(v[2]) + ")";
}

void list_component(tag_t part) {
    const std::string name = part_stem(part);
    int n = 0;
    tag_t* occurrences = nullptr;
    QX_ASSEM_ask_occs_of_part(QX_PART_ask_display_part(), part, &n, &occurrences);
    for (int i = 0; i < n; ++i) {
        double transform[4][4] = {};
        double box[6] = {};
        std::string text = name + " #" + std::to_string(i + 1);
        if (QX_ASSEM_ask_transform_of_occ(occurrences[i], transform) == 0) {
            const double origin[3] = {transform[0][3], transform[1][3], transform[2][3]};
            text += " origin: " + triple(origin);
        }
        if (QX_MODL_ask_component_box(occurrences[i], box) == 0)
            text += " box: " + triple(box) + "-" + triple(box + 3);
        component_listing(text);
    }
    QX_free(occurrences);
    tag_t* exps = nullptr;
    if (QX_EXP_ask_part_expressions(part, &n, &exps) == 0) {
        for (int i = 0; i < n; ++i) {
            char* definition = nullptr;
            double value = 0;
            if (QX_EXP_ask_definition(exps[i], &definition) == 0 && definition != nullptr &&
                QX_EXP_ask_value(exps[i], &value) == 0)
                component_listing(name + ": " + definition + " = " + number(value));
            QX_free(definition);
        }
    }
    QX_free(exps);
}

} // namespace

std::string part_stem(tag_t part) {
    char name[QX_FSPEC_BUFSIZE] = "";
    QX_PART_ask_simple_name(part, name);
    std::string s = name;
    std::size_t dot = s.rfind('.');
    return dot == std::string::npos ? s : s.substr(0, dot);
}

void add_component_commands(Session& session) {
    session.add_command(
        "component",
        [&session](const Line& l) {
            tag_t part = NULL_TAG;
            PART_ask_part_of_filename(l.args[0].c_str(), &part);
            if (part == NULL_TAG) return session.fail(l, "no loaded part: " + l.args[0], kExitScriptFailed);
            list_component(part);
            return static_cast<int>(kExitOk);
        },
        [](const Line& l) {
            return l.args.size() == 1 ? std::string() : std::string("usage: component PART");
        });
}

} // namespace ortzhost
