// Session script command for pockets: what the host's pocket command class does when the
// library's KQ_POCKET_entry starts it, on the plates named in the script: the plates' bodies are
// picked as targets, the tools are found by the library's search (or the parts named after "with"
// are picked as tool parts), and the pockets are cut or removed (those of the tool parts picked, or
// every standard part's); each plate's volume and linked bodies
// are listed before and after. The library's operations are found by name.
#include "session_pockets.h"

#include "qx/assemblies.h"
#include "qx/command_class.h"
#include "qx/layers.h"
#include "qx/memory.h"
#include "qx/modeling.h"
#include "qx/objects.h"
#include "qx/parts.h"
#include "qx/refsets.h"
#include "qx/taglist.h"
#include "qx/transcript.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace ortzhost {

namespace {

constexpr const char* kPocketClass = "OKV::ToolingUI::UICompPocket";

struct PocketServices {
    void (*entry)() = nullptr;
    qx_list_p_t (*targets)() = nullptr;
    qx_list_p_t (*tools)() = nullptr;
    int (*free_lists)(int) = nullptr;
    void (*free_cache)() = nullptr;
    int (*find_tools)(int, const tag_t*) = nullptr;
    int (*cut)(tag_t, int, const tag_t*) = nullptr;
    int (*remove)(int) = nullptr;

    bool find(const Library& library) {
        entry = reinterpret_cast<decltype(entry)>(library.find("KQ_POCKET_entry"));
        targets = reinterpret_cast<decltype(targets)>(library.find("ZB_POCKET_ask_target_list"));
        tools = reinterpret_cast<decltype(tools)>(library.find("ZB_POCKET_ask_tool_list"));
        free_lists = reinterpret_cast<decltype(free_lists)>(library.find("ZB_POCKET_free_target_tool_list"));
        free_cache = reinterpret_cast<decltype(free_cache)>(library.find("ortzcom_pocket_free_occs_array"));
        find_tools = reinterpret_cast<decltype(find_tools)>(library.find("ZB_POCKET_find_tool_bodies"));
        cut = reinterpret_cast<decltype(cut)>(library.find("zb_std_target_sub"));
        remove = reinterpret_cast<decltype(remove)>(library.find("zb_remove_pocket"));
        return entry && targets && tools && free_lists && free_cache && find_tools && cut && remove;
    }
};

void listing(const std::string& text) {
    qx::transcript_add(qx::TranscriptKind::Listing, "Pocket", text);
}

std::vector<tag_t> take(int n, tag_t* tags) {
    std::vector<tag_t> out;
    if (tags != nullptr && n > 0) out.assign(tags, tags + n);
    QX_free(tags);
    return out;
}

std::string simple_name(tag_t part) {
    char name[QX_FSPEC_BUFSIZE] = "";
    QX_PART_ask_simple_name(part, name);
    std::string s = name;
    std::size_t dot = s.rfind('.');
    return dot == std::string::npos ? s : s.substr(0, dot);
}

bool solid(tag_t body) {
    int type = 0;
    return QX_MODL_ask_body_type(body, &type) == 0 && type == QX_MODL_SOLID_BODY;
}

// Volume of a plate's solid bodies, and its linked bodies with the parts they copy.
void list_plate(tag_t part, const std::string& when) {
    int n = 0;
    tag_t* list = nullptr;
    QX_MODL_ask_bodies_of_part(part, &n, &list);
    double volume = 0;
    for (tag_t body : take(n, list)) {
        double v = 0;
        if (solid(body) && QX_MODL_ask_body_volume(body, &v) == 0) volume += v;
    }
    // To a thousandth of a cubic millimetre in either unit (an inch part to 1e-8 in3, 0.00016 mm3),
    // so that a die clearance's few cubic millimetres show in an inch plate too.
    int units = QX_PART_UNITS_MM;
    QX_PART_ask_units(part, &units);
    char text[200];
    std::snprintf(text, sizeof text, "%s %s volume: %.*f", simple_name(part).c_str(), when.c_str(),
                  units == QX_PART_UNITS_MM ? 3 : 8, volume);
    listing(text);
    QX_MODL_ask_features_of_part(part, &n, &list);
    int links = 0;
    std::string sources;
    for (tag_t f : take(n, list)) {
        char* type = nullptr;
        QX_MODL_ask_feat_type(f, &type);
        bool link = type != nullptr && std::string(type) == "LINKED_BODY";
        QX_free(type);
        if (!link) continue;
        ++links;
        tag_t source = NULL_TAG, source_part = NULL_TAG;
        QX_MODL_ask_link_source(f, &source, nullptr, nullptr, nullptr);
        QX_MODL_ask_owning_part(source, &source_part);
        sources += " " + simple_name(source_part);
    }
    listing(simple_name(part) + " " + when + " linked bodies: " + std::to_string(links) + (links ? ":" : "") +
            sources);
    // The threads of its tapped holes: the hole's diameter and the thread's sizes.
    QX_MODL_ask_features_of_part(part, &n, &list);
    for (tag_t f : take(n, list)) {
        char* type = nullptr;
        QX_MODL_ask_feat_type(f, &type);
        bool thread = type != nullptr && std::string(type) == "SYMBOLIC_THREAD";
        QX_free(type);
        QX_MODL_symb_thread_data_t t{};
        if (!thread || QX_MODL_ask_symb_thread_parms(f, &t) != 0) continue;
        int face_type = 0;
        double point[3], dir[3], box[6], radius = 0, radius2 = 0;
        int sense = 0;
        if (QX_MODL_ask_face_data(t.cyl_face, &face_type, point, dir, box, &radius, &radius2, &sense) != 0)
            radius = 0;
        auto text = [](const char* s) { return std::string(s != nullptr ? s : ""); };
        char hole[64];
        std::snprintf(hole, sizeof hole, "%.3f", 2 * radius);
        listing(simple_name(part) + " " + when + " thread: hole " + hole + " form " + text(t.form) +
                " major " + text(t.major_dia) + " minor " + text(t.minor_dia) + " tapped " +
                text(t.tapped_dia) + " pitch " + text(t.pitch) + " length " +
                (t.length_flag == 1 ? std::string("full") : text(t.length)) + " callout \"" +
                text(t.callout) + "\"");
        QX_MODL_free_symb_thread_data(&t);
    }
}

// Whether the component shows the body, so that the user can pick it: its whole part ("" or
// "Entire Part"), nothing ("Empty"), or the members of its reference set.
bool shown_in(tag_t component, tag_t body) {
    char name[QX_NAME_BUFSIZE] = "";
    if (QX_ASSEM_ask_ref_set_name(component, name) != 0) return true;
    const std::string shown = name;
    if (shown.empty() || shown == "Entire Part") return true;
    if (shown == "Empty") return false;
    tag_t part = NULL_TAG, set = NULL_TAG;
    if (QX_OBJ_ask_owning_part(body, &part) != 0) return false;
    while (QX_OBJ_cycle_by_name_and_type(part, name, QX_reference_set_type, &set) == 0 && set != NULL_TAG) {
        int member = 0;
        if (QX_ASSEM_is_ref_set_member(set, body, &member) == 0 && member) return true;
    }
    return false;
}

// The solid bodies of a plate as the displayed assembly shows them.
std::vector<tag_t> plate_targets(tag_t part) {
    std::vector<tag_t> out;
    tag_t display = QX_PART_ask_display_part();
    tag_t occ = part == display ? NULL_TAG : QX_ASSEM_ask_first_occ_of_part(display, part);
    int n = 0;
    tag_t* list = nullptr;
    QX_MODL_ask_bodies_of_part(part, &n, &list);
    for (tag_t body : take(n, list)) {
        if (!solid(body) || (occ != NULL_TAG && !shown_in(occ, body))) continue;
        tag_t target = occ == NULL_TAG ? body : QX_ASSEM_find_occurrence(occ, body);
        if (target != NULL_TAG) out.push_back(target);
    }
    return out;
}

std::string check_pocket(const Line& l) {
    if (l.args.size() < 2 || (l.args[0] != "cut" && l.args[0] != "remove" && l.args[0] != "show"))
        return "usage: pocket-dialog cut|remove|show PLATE... [with TOOL...]";
    const auto with = std::find(l.args.begin(), l.args.end(), "with");
    if (with != l.args.end() &&
        (l.args[0] == "show" || with == l.args.begin() + 1 || with + 1 == l.args.end()))
        return "usage: pocket-dialog cut|remove PLATE... with TOOL...";
    return "";
}

// The displayed part's layers: the work layer, the layers of each other status, and the layer of
// the displayed assembly's first occurrence of each named part.
void list_layers(const std::vector<tag_t>& parts) {
    int work = 0;
    QX_LAYER_ask_work_layer(&work);
    std::string by_status[5];
    for (int layer = 1; layer <= QX_LAYER_MAX; ++layer) {
        int status = 0;
        if (QX_LAYER_ask_status(layer, &status) == 0 && status >= 1 && status <= 4 && status != 2)
            by_status[status] += " " + std::to_string(layer);
    }
    qx::transcript_add(qx::TranscriptKind::Listing, "Layers", "work layer: " + std::to_string(work));
    qx::transcript_add(qx::TranscriptKind::Listing, "Layers", "visible only:" + by_status[3]);
    qx::transcript_add(qx::TranscriptKind::Listing, "Layers", "invisible:" + by_status[4]);
    tag_t display = QX_PART_ask_display_part();
    for (tag_t part : parts) {
        tag_t occ = QX_ASSEM_ask_first_occ_of_part(display, part);
        QX_OBJ_disp_props_t props{};
        if (occ != NULL_TAG && QX_OBJ_ask_display_properties(occ, &props) == 0)
            qx::transcript_add(qx::TranscriptKind::Listing, "Layers",
                               simple_name(part) + " layer: " + std::to_string(props.layer));
    }
}

} // namespace

void add_pocket_commands(Session& session) {
    // layers [set LAYER STATUS] [PART...]: sets a layer's status of the work part, or lists them.
    session.add_command(
        "layers",
        [&session](const Line& l) {
            if (!l.args.empty() && l.args[0] == "set") {
                int rc = QX_LAYER_set_status(std::stoi(l.args[1]), std::stoi(l.args[2]));
                if (rc != 0) return session.fail(l, "layer status refused", kExitScriptFailed);
                return int(kExitOk);
            }
            std::vector<tag_t> parts;
            for (const std::string& name : l.args) {
                tag_t part = NULL_TAG;
                PART_ask_part_of_filename(name.c_str(), &part);
                if (part == NULL_TAG) return session.fail(l, "no loaded part: " + name, kExitScriptFailed);
                parts.push_back(part);
            }
            list_layers(parts);
            return int(kExitOk);
        },
        [](const Line& l) -> std::string {
            if (!l.args.empty() && l.args[0] == "set" &&
                (l.args.size() != 3 || l.args[1].find_first_not_of("0123456789") != std::string::npos ||
                 l.args[2].find_first_not_of("0123456789") != std::string::npos || l.args[1].empty() ||
                 l.args[2].empty()))
                return "usage: layers set LAYER STATUS";
            return "";
        });
    session.add_command(
        "pocket-dialog",
        [&session](const Line& l) {
            PocketServices p;
            if (!p.find(session.library()))
                return session.fail(l, "the library has no pocket command", kExitLibrary);
            // PLATE... [with TOOL...]: the parts after "with" are the tool parts the user picks.
            std::vector<tag_t> plates, picked;
            bool tools_follow = false;
            for (auto it = l.args.begin() + 1; it != l.args.end(); ++it) {
                if (*it == "with") {
                    tools_follow = true;
                    continue;
                }
                tag_t part = NULL_TAG;
                PART_ask_part_of_filename(it->c_str(), &part);
                if (part == NULL_TAG) return session.fail(l, "no loaded part: " + *it, kExitScriptFailed);
                (tools_follow ? picked : plates).push_back(part);
            }
            std::vector<tag_t> picked_occurrences;
            for (tag_t part : picked) {
                int n = 0;
                tag_t* occurrences = nullptr;
                QX_ASSEM_ask_occs_of_part(QX_PART_ask_display_part(), part, &n, &occurrences);
                for (tag_t occ : take(n, occurrences))
                    picked_occurrences.push_back(occ);
            }
            const std::string action = l.args[0];
            if (action == "show") {
                for (tag_t plate : plates)
                    list_plate(plate, "now");
                return int(kExitOk);
            }
            int result = 0;
            qx::install_command_behaviour(kPocketClass, [&](const qx::CommandContext&) {
                for (tag_t plate : plates)
                    list_plate(plate, "before");
                std::vector<tag_t> targets;
                for (tag_t plate : plates)
                    for (tag_t t : plate_targets(plate)) {
                        QX_LIST_put_item(p.targets(), t);
                        targets.push_back(t);
                    }
                if (action == "cut") {
                    // Each target with the standard parts the library finds for it (their
                    // bodies reach into it), or with the tool parts picked.
                    for (tag_t target : targets) {
                        p.free_lists(2);
                        if (picked.empty()) p.find_tools(1, &target);
                        for (tag_t occ : picked_occurrences)
                            QX_LIST_put_item(p.tools(), occ);
                        int n = 0;
                        QX_LIST_ask_count(p.tools(), &n);
                        std::vector<tag_t> tools(static_cast<std::size_t>(n));
                        for (int i = 0; i < n; ++i)
                            QX_LIST_ask_item(p.tools(), i, &tools[static_cast<std::size_t>(i)]);
                        tag_t part =
                            QX_ASSEM_is_occurrence(target) ? QX_ASSEM_ask_prototype_of_occ(target) : target;
                        QX_MODL_ask_owning_part(part, &part);
                        listing(simple_name(part) + " tools found: " + std::to_string(n));
                        if (n > 0) result = p.cut(target, n, tools.data());
                    }
                } else {
                    // The pockets of the tool parts picked go; with none picked, the pockets that
                    // standard parts cut into the targets.
                    p.free_lists(2);
                    for (tag_t occ : picked_occurrences)
                        QX_LIST_put_item(p.tools(), occ);
                    result = p.remove(0);
                }
                for (tag_t plate : plates)
                    list_plate(plate, "after");
                p.free_lists(0);
                p.free_cache();
                return 0;
            });
            p.entry();
            qx::install_command_behaviour(kPocketClass, nullptr);
            session.out() << "pocket-dialog " << action << " returned " << result << "\n";
            session.set_last_result(result);
            return int(kExitOk);
        },
        check_pocket);
}

} // namespace ortzhost
