// Session scripts of ortzhost.
#include "session.h"
#include "entries.h"
#include "session_comp_drawing.h"
#include "session_components.h"
#include "session_drafting.h"
#include "session_drawing_lists.h"
#include "session_interference.h"
#include "session_pockets.h"
#include "session_project_tools.h"
#include "session_registration.h"
#include "session_std_update.h"

#include "qx/assemblies.h"
#include "qx/command_class.h"
#include "qx/environment.h"
#include "qx/expressions.h"
#include "qx/files.h"
#include "qx/memory.h"
#include "qx/modeling.h"
#include "qx/parts.h"
#include "qx/scripted_user.h"
#include "qx/session.h"
#include "qx/styler.h"
#include "qx/tooling.h"
#include "qx/transcript.h"
#include "qx/udobj.h"
#include "qx/undo.h"
#include "qx/whole_files.h"

#include "model/objects.h"
#include "ui/number_text.h"
#include "ui/standins.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <set>
#include <sstream>

namespace ortzhost {

namespace {

// The largest number of arguments invoke and invoke_void can pass. check_class and check_call
// reject more words at parse time, and args_of never yields more than this.
constexpr std::size_t kMaxArgs = 4;

using qx::parse_int;
using qx::parse_real;

// Used only to validate words at parse time; the parsed value is thrown away.
bool is_int(const std::string& s) {
    int n = 0;
    return parse_int(s, n);
}
bool is_real(const std::string& s) {
    double x = 0;
    return parse_real(s, x);
}

// An argument of an entry, of the kind its parameter is: a number, a text, or a null pointer for a
// text or pointer parameter no word was given for.
struct Arg {
    // True when the parameter takes a text; the word is then passed as a const char* pointing into
    // text.
    bool is_text = false;
    // Set for a text or pointer parameter that no word was given for; the entry then receives a
    // null const char*.
    bool null = false;
    // Used when neither flag is set; a missing integer word leaves it at 0.
    int number = 0;
    std::string text;
};

// Each step appends one argument of the kind the Arg says (a null const char*, a text's const
// char* or an int) to the pack Done, then recurses. When every Arg is placed, address is cast to a
// function of exactly those types. For example {text "a", number 2} ends in a call through
// int(*)(const char*, int).
template <class... Done>
int invoke(void* address, const std::vector<Arg>& args, std::size_t i, Done... done) {
    if (i == args.size()) return reinterpret_cast<int (*)(Done...)>(address)(done...);
    // The if constexpr stops instantiation once kMaxArgs arguments are placed. Because args_of
    // caps the list at kMaxArgs, the index has reached args.size() by then, and the final return
    // is not reached.
    if constexpr (sizeof...(Done) < kMaxArgs) {
        if (args[i].null) return invoke(address, args, i + 1, done..., static_cast<const char*>(nullptr));
        if (args[i].is_text) return invoke(address, args, i + 1, done..., args[i].text.c_str());
        return invoke(address, args, i + 1, done..., args[i].number);
    }
    return 0;
}

// The same pack-building recursion as invoke, for entries declared to return nothing.
template <class... Done>
void invoke_void(void* address, const std::vector<Arg>& args, std::size_t i, Done... done) {
    if (i == args.size()) {
        reinterpret_cast<void (*)(Done...)>(address)(done...);
        return;
    }
    if constexpr (sizeof...(Done) < kMaxArgs) {
        if (args[i].null)
            return invoke_void(address, args, i + 1, done..., static_cast<const char*>(nullptr));
        if (args[i].is_text) return invoke_void(address, args, i + 1, done..., args[i].text.c_str());
        return invoke_void(address, args, i + 1, done..., args[i].number);
    }
}

// What follows `text` in the newest transcript entry that holds it; false when none does.
bool newest_following(const std::string& text, std::string& value, std::size_t& index) {
    // "Newest" is the highest index. The value is the rest of that entry's text after the first
    // occurrence of text within it.
    const auto& entries = qx::transcript();
    // Counting down with i-- > 0 visits the last entry first and runs no iteration on an empty
    // transcript.
    for (std::size_t i = entries.size(); i-- > 0;) {
        std::size_t at = entries[i].text.find(text);
        if (at == std::string::npos) continue;
        value = entries[i].text.substr(at + text.size());
        index = i;
        return true;
    }
    return false;
}

// Reads "KEY VALUE" options after the fixed words of a line (e.g. "view 3", "at 1 2 3").
struct Options3 {
    // A numeric view tag; a negative integer word is converted to unsigned as it stands.
    unsigned int view = 0;
    std::string view_name; // "view name:NAME": the view looked up when the line runs
    std::array<double, 3> at{};
    bool has_at = false;
    int response = 0;
    bool has_response = false;
    // -1 means no "method" word was given.
    int method = -1;
    bool deselect = false;
};

// Returns "" on success or a one-line reason. Words that are not option keys go to plain when the
// caller gives it, and are an error otherwise.
std::string read_options(const std::vector<std::string>& words, std::size_t from, Options3& o,
                         std::vector<std::string>* plain = nullptr) {
    for (std::size_t i = from; i < words.size(); ++i) {
        const std::string& w = words[i];
        int n = 0;
        // "view name:NAME" is told apart from a numeric view by its prefix and needs a non-empty
        // NAME. A bare "view name:" falls to the integer branch and fails there.
        if (w == "view" && i + 1 < words.size() && words[i + 1].rfind("name:", 0) == 0 &&
            words[i + 1].size() > 5) {
            o.view_name = words[++i];
        } else if (w == "view" || w == "response" || w == "method") {
            if (i + 1 >= words.size() || !parse_int(words[i + 1], n))
                return "'" + w + (w == "view" ? "' needs a tag or name:NAME" : "' needs an integer");
            if (w == "view") o.view = unsigned(n);
            if (w == "response") o.response = n, o.has_response = true;
            if (w == "method") o.method = n;
            ++i;
        } else if (w == "at") {
            // Three words must follow "at"; i is then moved past all three.
            if (i + 3 >= words.size()) return "'at' needs three numbers";
            for (int k = 0; k < 3; ++k)
                if (!parse_real(words[i + 1 + k], o.at[k])) return "'at' needs three numbers";
            o.has_at = true;
            i += 3;
        } else if (w == "deselect") {
            o.deselect = true;
        } else if (plain != nullptr) {
            plain->push_back(w);
        } else {
            return "unexpected word '" + w + "'";
        }
    }
    return "";
}

// Accepts between min and max arguments inclusive, counting the words after the command.
std::string need(const Line& l, std::size_t min, std::size_t max, const std::string& usage) {
    if (l.args.size() < min || l.args.size() > max) return "usage: " + usage;
    return "";
}

const char* const kDialogUsage =
    "dialog set ITEM VALUE [activate|changed|drag] | activate ITEM [ENTRY] | double-click ITEM ENTRY | "
    "ok | apply | back | cancel | page N | check ITEM EXPECTED | check-title EXPECTED";
const char* const kAnswerUsage =
    "answer question N | choice N | text TEXT [response R] | file PATH [response R] | "
    "position X Y Z [view V] [response R] | point X Y Z [method M] [response R] | "
    "rectangle X1 Y1 Z1 X2 Y2 Z2 | lines LINE... | response N | mating N [flag]";
const char* const kCheckUsage =
    "check result N | transcript TEXT | no-transcript TEXT | pending N | faults N | defaults N | sessions N "
    "| "
    "env NAME VALUE | "
    "expression PART NAME VALUE | formula PART NAME TEXT | same NAME TEXT | changed NAME TEXT";

// Runs at parse time and only checks shapes; nothing reaches the host until cmd_dialog queues the
// event.
std::string check_dialog(const Line& l) {
    if (l.args.empty()) return std::string("usage: ") + kDialogUsage;
    const std::string& sub = l.args[0];
    const std::size_t n = l.args.size();
    if (sub == "ok" || sub == "apply" || sub == "back" || sub == "cancel")
        return n == 1 ? "" : "'dialog " + sub + "' takes nothing more";
    if (sub == "set") {
        // The optional fourth word is the reason; cmd_dialog maps it to the host's styler reason
        // constants.
        if (n < 3 || n > 4) return "usage: dialog set ITEM VALUE [activate|changed|drag]";
        if (n == 4 && l.args[3] != "activate" && l.args[3] != "changed" && l.args[3] != "drag")
            return "reason must be activate, changed or drag";
        return "";
    }
    if (sub == "activate") {
        if (n < 2 || n > 3) return "usage: dialog activate ITEM [ENTRY]";
        return n == 3 && !is_int(l.args[2]) ? "ENTRY must be an integer" : "";
    }
    if (sub == "double-click")
        return n == 3 && is_int(l.args[2]) ? "" : "usage: dialog double-click ITEM ENTRY";
    if (sub == "page") return n == 2 && is_int(l.args[1]) ? "" : "usage: dialog page N";
    if (sub == "check") return n == 3 ? "" : "usage: dialog check ITEM EXPECTED";
    if (sub == "check-title") return n == 2 ? "" : "usage: dialog check-title EXPECTED";
    return "unknown dialog event '" + sub + "'";
}

// Only the shape of the words is checked here; cmd_answer later parses the numbers again without
// checking.
std::string check_answer(const Line& l) {
    if (l.args.empty()) return std::string("usage: ") + kAnswerUsage;
    const std::string& sub = l.args[0];
    const std::size_t n = l.args.size();
    Options3 o;
    if (sub == "question" || sub == "choice" || sub == "response")
        return n == 2 && is_int(l.args[1]) ? "" : "usage: answer " + sub + " N";
    if (sub == "mating")
        return (n == 2 || (n == 3 && l.args[2] == "flag")) && is_int(l.args[1])
                   ? ""
                   : "usage: answer mating N [flag]";
    if (sub == "text" || sub == "file") {
        if (n < 2) return "usage: answer " + sub + " TEXT [response R]";
        // Everything after the text must be a KEY VALUE option such as "response R"; a second
        // plain word is an "unexpected word" fault.
        return read_options(l.args, 2, o);
    }
    if (sub == "position" || sub == "point") {
        if (n < 4 || !is_real(l.args[1]) || !is_real(l.args[2]) || !is_real(l.args[3]))
            return "usage: answer " + sub + " X Y Z ...";
        // The three coordinates take words 1 to 3, so options start at word 4.
        return read_options(l.args, 4, o);
    }
    if (sub == "rectangle") {
        if (n != 7) return "usage: answer rectangle X1 Y1 Z1 X2 Y2 Z2";
        for (std::size_t i = 1; i < 7; ++i)
            if (!is_real(l.args[i])) return "usage: answer rectangle X1 Y1 Z1 X2 Y2 Z2";
        return "";
    }
    // Any number of words is accepted, none included.
    if (sub == "lines") return "";
    return "unknown answer '" + sub + "'";
}

// Every sub-command has a fixed word count. The numeric ones also need an integer, so cmd_check
// can parse without checking.
std::string check_check(const Line& l) {
    if (l.args.empty()) return std::string("usage: ") + kCheckUsage;
    const std::string& sub = l.args[0];
    const std::size_t n = l.args.size();
    if (sub == "result" || sub == "pending" || sub == "faults" || sub == "defaults" || sub == "sessions")
        return n == 2 && is_int(l.args[1]) ? "" : "usage: check " + sub + " N";
    if (sub == "transcript" || sub == "no-transcript") return n == 2 ? "" : "usage: check " + sub + " TEXT";
    if (sub == "env") return n == 3 ? "" : "usage: check env NAME VALUE";
    if (sub == "expression" || sub == "formula")
        return n == 4 ? "" : "usage: check " + sub + " PART NAME EXPECTED";
    if (sub == "same" || sub == "changed") return n == 3 ? "" : "usage: check " + sub + " NAME TEXT";
    return "unknown check '" + sub + "'";
}

// Plain words are the objects to pick. They are not resolved here, since names and occurrences may
// not exist until earlier lines have run.
std::string check_pick(const Line& l) {
    std::vector<std::string> objects;
    Options3 o;
    std::string why = read_options(l.args, 0, o, &objects);
    if (!why.empty()) return why;
    // The face/edge form needs exactly one part word after the kind, plus an "at" point.
    // read_options has already ensured that three numbers follow any "at".
    if (!objects.empty() && (objects[0] == "face" || objects[0] == "edge")) {
        bool at = std::find(l.args.begin(), l.args.end(), "at") != l.args.end();
        if (objects.size() != 2 || !at) return "usage: pick face|edge PART at X Y Z [view V] [deselect]";
    }
    return objects.empty() ? "usage: pick OBJECT... [view V] [at X Y Z] [deselect]" : "";
}

// The units word is optional and, when given, must be mm or inch.
std::string check_part(const Line& l) {
    if (l.args.empty())
        return "usage: part new PATH [mm|inch] | open PATH | save [PATH] | save-all | close-all";
    const std::string& sub = l.args[0];
    const std::size_t n = l.args.size();
    if (sub == "new") {
        if (n < 2 || n > 3) return "usage: part new PATH [mm|inch]";
        return n == 3 && l.args[2] != "mm" && l.args[2] != "inch" ? "units must be mm or inch" : "";
    }
    if (sub == "open") return n == 2 ? "" : "usage: part open PATH";
    if (sub == "save") return n <= 2 ? "" : "usage: part save [PATH]";
    if (sub == "save-all" || sub == "close-all") return n == 1 ? "" : "'part " + sub + "' takes nothing more";
    return "unknown part command '" + sub + "'";
}

// The words of a known library entry are checked against its declaration before anything runs.
std::string check_class(const Line& l) {
    // Words are NAME, "call", ENTRY, then the arguments, so the argument count is size - 3.
    if (l.args.size() < 3 || l.args[1] != "call") return "usage: class NAME call ENTRY [ARG...]";
    if (l.args.size() - 3 > kMaxArgs)
        return "an entry takes at most " + std::to_string(kMaxArgs) + " arguments";
    // Only entries whose declaration ortzhost knows are checked now. Others, including entries
    // added by hand, are checked in call_entry when the class runs.
    if (const EntrySignature* s = entry_signature(l.args[2]))
        return entry_arguments_fault(l.args[2], s,
                                     std::vector<std::string>(l.args.begin() + 3, l.args.end()));
    return "";
}

std::string check_call(const Line& l) {
    // args is non-empty here, so size - 1 counts the words after the entry name.
    if (l.args.empty()) return "call takes one command entry name";
    if (l.args.size() - 1 > kMaxArgs)
        return "an entry takes at most " + std::to_string(kMaxArgs) + " arguments";
    if (const EntrySignature* s = entry_signature(l.args[0]))
        return entry_arguments_fault(l.args[0], s,
                                     std::vector<std::string>(l.args.begin() + 1, l.args.end()));
    return "";
}

// The arguments of an entry as its declaration takes them: each word as its parameter's kind, a
// parameter without a word as 0 or a null pointer.
std::vector<Arg> args_of(const EntrySignature& signature, const std::vector<std::string>& words) {
    // The result has one Arg per declared parameter (capped at kMaxArgs), not one per word.
    std::vector<Arg> out;
    for (std::size_t i = 0; i < signature.params.size() && i < kMaxArgs; ++i) {
        Arg a;
        const ParamKind kind = signature.params[i];
        if (i >= words.size()) {
            // A missing integer word becomes 0; a missing text or pointer word becomes a null
            // pointer.
            a.null = kind != ParamKind::Integer;
        } else if (kind == ParamKind::Text) {
            a.is_text = true;
            a.text = words[i];
        } else {
            // Only Text parameters keep the word as text; the other kinds go through parse_int.
            parse_int(words[i], a.number);
        }
        out.push_back(a);
    }
    return out;
}

// A tag given as a number or as "name:NAME" (the first alive object of that name).
bool resolve_object(const std::string& word, unsigned int& tag) {
    int n = 0;
    if (parse_int(word, n) && n > 0) {
        tag = unsigned(n);
        return true;
    }
    if (word.rfind("name:", 0) == 0) {
        const std::string name = word.substr(5);
        // The first alive object with that name in the table's iteration order wins; dead objects
        // of the same name are passed over.
        for (const auto& [t, h] : qx::object_table().objects) {
            if (h.status == qx::kStatusAlive && h.name == name) {
                tag = t;
                return true;
            }
        }
    }
    return false;
}

// The face (or edge) of the loaded part `part_name` that passes through the absolute point `at`, as
// the displayed part sees it: through the part's occurrence there (the object itself when the
// part is the displayed one). Exactly one must: a point on two faces (an edge) or on two edges (a
// corner) says nothing about which is meant. An empty text, or why there is none.
std::string object_at_point(const std::string& kind, const std::string& part_name,
                            const std::array<double, 3>& at, unsigned int& tag) {
    // A part that is not loaded leaves part at NULL_TAG, and that is treated as "no loaded part".
    tag_t part = NULL_TAG;
    PART_ask_part_of_filename(part_name.c_str(), &part);
    if (part == NULL_TAG) return "no loaded part '" + part_name + "'";
    tag_t display = QX_PART_ask_display_part();
    std::vector<tag_t> places;
    // NULL_TAG in places means "the prototype object itself", used when the part is the displayed
    // one.
    if (part == display) {
        places.push_back(NULL_TAG);
    } else {
        int n = 0;
        tag_t* occs = nullptr;
        QX_ASSEM_ask_occs_of_part(display, part, &n, &occs);
        // A null occs array is read as zero occurrences, so a part absent from the displayed
        // assembly is reported rather than searched.
        places.assign(occs, occs + (occs != nullptr ? n : 0));
        QX_free(occs);
        if (places.empty()) return "'" + part_name + "' does not occur in the displayed part";
    }
    // A face or edge counts as through the point when its minimum distance to it is at most 1e-4
    // in model units.
    double tolerance = 1e-4;
    std::vector<tag_t> found;
    int n_bodies = 0;
    tag_t* bodies = nullptr;
    QX_MODL_ask_bodies_of_part(part, &n_bodies, &bodies);
    for (int b = 0; b < n_bodies; ++b) {
        int n = 0;
        tag_t* objects = nullptr;
        // A body whose faces or edges cannot be read is skipped rather than failing the pick.
        if ((kind == "face" ? QX_MODL_ask_body_faces(bodies[b], &n, &objects)
                            : QX_MODL_ask_body_edges(bodies[b], &n, &objects)) != 0)
            continue;
        for (int i = 0; i < n; ++i)
            for (tag_t place : places) {
                // The prototype object is mapped to its counterpart in each occurrence; an
                // occurrence without one gives NULL_TAG and is passed over.
                tag_t object = place == NULL_TAG ? objects[i] : QX_ASSEM_find_occurrence(place, objects[i]);
                // d starts huge, so a distance that was not measured can never pass the tolerance
                // test.
                double d = 1e300, p1[3], p2[3];
                if (object != NULL_TAG &&
                    QX_MODL_ask_minimum_dist(object, NULL_TAG, nullptr, at.data(), &d, p1, p2) == 0 &&
                    d <= tolerance)
                    found.push_back(object);
            }
        QX_free(objects);
    }
    QX_free(bodies);
    char where[96];
    std::snprintf(where, sizeof where, "(%g, %g, %g)", at[0], at[1], at[2]);
    if (found.empty()) return "no " + kind + " of '" + part_name + "' at " + where;
    // Several matches fail the pick. For example, a point on the edge between two faces finds both
    // faces and answers "2 faces ... meet at".
    if (found.size() > 1)
        return std::to_string(found.size()) + " " + kind + "s of '" + part_name + "' meet at " + where +
               ": pick a point on one only";
    tag = found.front();
    return "";
}

} // namespace

// Words are split at spaces and tabs. A double quote groups text that may hold blanks and may
// start mid-word: ab"c d" is the one word "abc d". Inside quotes a backslash escapes only a quote
// or a backslash, and "" yields an empty word.
bool split_line(const std::string& text, Line& line, std::string& error) {
    line.command.clear();
    line.args.clear();
    line.rest.clear();
    std::vector<std::string> words;
    std::string word;
    bool in_word = false, quoted = false;
    size_t command_end = std::string::npos;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (quoted) {
            if (c == '\\' && i + 1 < text.size() && (text[i + 1] == '"' || text[i + 1] == '\\')) {
                word += text[++i];
            } else if (c == '"') {
                quoted = false;
            } else {
                word += c;
            }
        } else if (c == '"') {
            quoted = true;
            in_word = true;
        } else if (c == ' ' || c == '\t') {
            if (in_word) {
                words.push_back(word);
                word.clear();
                in_word = false;
                // command_end marks the first blank after the command word. rest is then the raw
                // text after it, with quotes kept as written: echo  "hi" x gives rest "\"hi\" x".
                if (words.size() == 1) command_end = i;
            }
        } else {
            word += c;
            in_word = true;
        }
    }
    if (quoted) {
        error = "unclosed quote";
        return false;
    }
    if (in_word) words.push_back(word);
    // A blank line leaves command empty and still succeeds.
    if (words.empty()) return true;
    line.command = words.front();
    line.args.assign(words.begin() + 1, words.end());
    if (command_end != std::string::npos) {
        size_t start = text.find_first_not_of(" \t", command_end);
        if (start != std::string::npos) line.rest = text.substr(start);
    }
    return true;
}

Session::Session(const Options& options, Library& library, std::ostream& out, std::ostream& err)
    : options_(options), library_(library), out_(out), err_(err) {
    // Each hook returns the host's code, 0 on success; the cmd_ methods turn a non-zero code into
    // host_failure.
    hooks_.set_env = [](const std::string& n, const std::string& v) {
        return QX_ENV_set_variable(n.c_str(), v.c_str());
    };
    hooks_.set_default = [](const std::string& n, const std::string& v) {
        return QX_DEFAULTS_set_value(n.c_str(), v.c_str());
    };
    // One application code for the host's session and its tooling library.
    hooks_.set_application = [](int code) {
        // The tooling library's wizard type is set before the host's application code, and only
        // the latter's result is returned.
        QX_TOOLING_set_wizard_type(code);
        return QX_APP_set_application_code(code);
    };
    // units is 1 or 2, as chosen by cmd_part: 2 for "inch", else 1.
    hooks_.new_part = [](const std::string& path, int units) {
        tag_t part = 0;
        return QX_PART_new(path.c_str(), units, &part);
    };
    hooks_.open_part = [](const std::string& path) {
        tag_t part = 0;
        QX_PART_load_status_t status{};
        int rc = QX_PART_open(path.c_str(), &part, &status);
        // The load status is freed whatever the open returned.
        QX_PART_free_load_status(&status);
        return rc;
    };
    hooks_.save_part = [](const std::string& path) {
        // A save always acts on the current work part; a non-empty path saves it under that name.
        tag_t part = CONTEXT_ask_work_part();
        return path.empty() ? QX_PART_save(part) : QX_PART_save_as(part, path.c_str());
    };
    // Checker for commands that take any words at all.
    auto any = [](const Line&) { return std::string(); };
    // The checker given with each command runs while the script is parsed; the handler runs when
    // the line is reached.
    add_command(
        "call", [this](const Line& l) { return cmd_call(l); }, check_call);
    add_command(
        "echo", [this](const Line& l) { return cmd_echo(l); }, any);
    add_command(
        "app", [this](const Line& l) { return cmd_app(l); },
        [](const Line& l) {
            return l.args.size() == 1 && app_code_of(l.args[0]) != 0 ? ""
                                                                     : "usage: app mold|die|die3|electrode";
        });
    add_command(
        "setenv", [this](const Line& l) { return cmd_setenv(l); },
        [](const Line& l) { return need(l, 2, 2, "setenv NAME VALUE"); });
    add_command(
        "default", [this](const Line& l) { return cmd_default(l); },
        [](const Line& l) { return need(l, 2, 2, "default NAME VALUE"); });
    add_command(
        "drive", [this](const Line& l) { return cmd_drive(l); },
        [](const Line& l) {
            // The drive word must be exactly a letter and a colon, such as "F:".
            return l.args.size() == 2 && l.args[0].size() == 2 &&
                           std::isalpha(static_cast<unsigned char>(l.args[0][0])) && l.args[0][1] == ':'
                       ? ""
                       : "usage: drive LETTER: FOLDER";
        });
    add_command(
        "dialogs", [this](const Line& l) { return cmd_dialogs(l); },
        [](const Line& l) { return need(l, 1, 1, "dialogs FOLDER"); });
    add_command(
        "part", [this](const Line& l) { return cmd_part(l); }, check_part);
    add_command(
        "class", [this](const Line& l) { return cmd_class(l); }, check_class);
    add_command(
        "dialog", [this](const Line& l) { return cmd_dialog(l); }, check_dialog);
    add_command(
        "pick", [this](const Line& l) { return cmd_pick(l); }, check_pick);
    add_command(
        "answer", [this](const Line& l) { return cmd_answer(l); }, check_answer);
    add_command(
        "check", [this](const Line& l) { return cmd_check(l); }, check_check);
    add_command(
        "transcript", [this](const Line& l) { return cmd_transcript(l); },
        [](const Line& l) { return need(l, 0, 0, "transcript"); });
    add_command(
        "build", [this](const Line& l) { return cmd_build(l); },
        [](const Line& l) {
            return l.args.size() == 1 && (l.args[0] == "current" || l.args[0] == "legacy")
                       ? ""
                       : "usage: build current|legacy";
        });
    // The handler does nothing, because run_text handles "only" lines itself before any dispatch.
    add_command(
        "only", [](const Line&) { return int(kExitOk); },
        [](const Line& l) {
            return l.args.size() == 1 &&
                           (l.args[0] == "current" || l.args[0] == "legacy" || l.args[0] == "all")
                       ? ""
                       : "usage: only current|legacy|all";
        });
    add_command(
        "expression", [this](const Line& l) { return cmd_expression(l); },
        [](const Line& l) { return need(l, 3, 3, "expression PART NAME VALUE"); });
    add_command(
        "remember", [this](const Line& l) { return cmd_remember(l); },
        [](const Line& l) { return need(l, 2, 2, "remember NAME TEXT"); });
    add_command(
        "remembered", [this](const Line& l) { return cmd_remembered(l); },
        [](const Line& l) {
            return l.args.size() == 2 && (l.args[0] == "write" || l.args[0] == "read")
                       ? ""
                       : "usage: remembered write|read FILE";
        });
    // The host's UPDATE: deferred deletions and the update methods of the objects linked to what
    // changed (hole reports, user-defined objects).
    add_command(
        "update",
        [this](const Line& l) {
            // A non-zero update code stops the script with the host's reason.
            if (int rc = UPDATE_do_update()) return host_failure(l, "update", rc);
            out_ << "update done\n";
            return int(kExitOk);
        },
        [](const Line& l) { return need(l, 0, 0, "update"); });
    // The user presses Undo: the model goes back to the newest visible mark, and that step is
    // used up (the next Undo goes further back). Nothing to undo stops the script.
    add_command(
        "undo",
        [this](const Line& l) {
            int mark = 0;
            // A mark of 0 is read as nothing to undo.
            if (int rc = UNDO_TQ_ask_newest_mark(1, &mark)) return host_failure(l, "undo", rc);
            if (mark == 0) return fail(l, "undo: nothing to undo", kExitScriptFailed);
            std::string name;
            // The name comes from scanning every mark for the one whose id matches; it stays empty
            // when none matches, and is then printed as "(unnamed)".
            for (int i = 0; i < QX_UNDO_ask_num_marks(); ++i) {
                int id = 0, visibility = 0;
                char text[QX_NAME_BUFSIZE] = "";
                if (QX_UNDO_ask_mark(i, &id, &visibility, text) == 0 && id == mark) name = text;
            }
            if (int rc = UNDO_TQ_undo_to_mark(mark, nullptr)) return host_failure(l, "undo", rc);
            // Deleting the mark after rolling back to it makes the next undo reach the mark before
            // it.
            if (int rc = UNDO_TQ_delete_mark(mark, nullptr)) return host_failure(l, "undo", rc);
            qx::transcript_add(qx::TranscriptKind::StatusLine, "Undo",
                               "undone to " + (name.empty() ? "(unnamed)" : name));
            out_ << "undo " << (name.empty() ? "(unnamed)" : name) << "\n";
            return int(kExitOk);
        },
        [](const Line& l) { return need(l, 0, 0, "undo"); });
    // Each call registers further commands through add_command. A name registered later replaces
    // an earlier one of the same name.
    add_drafting_commands(*this);
    add_std_update_commands(*this);
    add_project_tools_commands(*this);
    add_registration_commands(*this);
    add_drawing_list_commands(*this);
    add_pocket_commands(*this);
    add_component_commands(*this);
    add_interference_commands(*this);
    add_comp_drawing_commands(*this);
}

// Each installed behaviour's callback captures this Session, so all of them are removed before the
// Session goes away.
Session::~Session() {
    // The behaviours of this script's classes call back into it.
    for (const auto& [name, steps] : class_steps_)
        qx::install_command_behaviour(name, nullptr);
}

// Registering a name again replaces both its handler and its checker.
void Session::add_command(const std::string& name, Handler handler, Checker checker) {
    commands_[name] = {std::move(handler), std::move(checker)};
}

// Prints "ortzhost: FILE:N: message" on the error stream and returns code, so handlers can end
// with return fail(...).
int Session::fail(const Line& line, const std::string& message, int code) {
    err_ << "ortzhost: " << line.file << ":" << line.number << ": " << message << "\n";
    return code;
}

static std::string host_code_text(int host_code) {
    char text[QX_FAIL_MESSAGE_BUFSIZE] = "";
    // A code the host cannot describe, or describes with an empty text, is shown as "unknown host
    // code".
    if (QX_get_fail_message(host_code, text) != 0 || text[0] == '\0') return "unknown host code";
    return text;
}

int Session::host_failure(const Line& line, const std::string& what, int host_code) {
    return fail(line,
                what + ": " + host_code_text(host_code) + " (host code " + std::to_string(host_code) + ")",
                kExitScriptFailed);
}

int Session::run_file(const std::string& path) {
    // Read in binary so that line ends arrive unchanged; parse strips a trailing '\r' from each
    // line itself.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        err_ << "ortzhost: cannot read session script " << path << "\n";
        return kExitUsage;
    }
    std::stringstream text;
    text << in.rdbuf();
    // A read error stops the run like an unreadable file does; an empty file is not an error.
    if (in.bad()) {
        err_ << "ortzhost: cannot read session script " << path << "\n";
        return kExitUsage;
    }
    // Kept so that a relative "dialogs FOLDER" resolves against the script's own folder.
    script_dir_ = std::filesystem::path(path).parent_path().string();
    return run_text(text.str(), path);
}

int Session::parse(const std::string& text, const std::string& name, std::vector<Line>& lines) {
    std::istringstream in(text);
    std::string raw;
    int number = 0;
    while (std::getline(in, raw)) {
        // The count includes blank and comment lines, so reported numbers match the file.
        ++number;
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        size_t first = raw.find_first_not_of(" \t");
        // A line is a comment only when '#' is its first non-blank character; a '#' later in a
        // line is an ordinary character.
        if (first == std::string::npos || raw[first] == '#') continue;
        Line line;
        line.file = name;
        line.number = number;
        std::string error;
        if (!split_line(raw, line, error)) return fail(line, error, kExitUsage);
        auto it = commands_.find(line.command);
        if (it == commands_.end()) return fail(line, "unknown command '" + line.command + "'", kExitUsage);
        // A command registered without a checker is accepted as it stands.
        if (it->second.second) {
            std::string why = it->second.second(line);
            // Parsing stops at the first bad line with kExitUsage, and lines already collected are
            // not run.
            if (!why.empty()) return fail(line, why, kExitUsage);
        }
        lines.push_back(std::move(line));
    }
    return kExitOk;
}

// Validates a whole script with the registered checkers and never runs it.
int Session::check_text(const std::string& text, const std::string& name) {
    std::vector<Line> lines;
    return parse(text, name, lines);
}

int Session::run_text(const std::string& text, const std::string& name) {
    // Parse every line first, so that a syntax error anywhere stops the script before it runs.
    std::vector<Line> lines;
    if (int rc = parse(text, name, lines)) return rc;
    // The data trees are set up only when a data folder is known; parse_options gives one by
    // default.
    if (!options_.data_dir.empty()) {
        hooks_.set_env("CAVORA_DIR", (std::filesystem::path(options_.data_dir) / "cavora").string());
        hooks_.set_env("STAMVEX_DIR", (std::filesystem::path(options_.data_dir) / "stamvex").string());
        // As a host starting up: the site's customer defaults of each application tree, before
        // anything the script sets.
        for (const char* tree : {"cavora", "stamvex"}) {
            const auto file =
                std::filesystem::path(options_.data_dir) / tree / "application" / "site_defaults.txt";
            std::error_code ec;
            // symlink_status makes a missing file a skip. A symlink counts as present even when it
            // is dangling, so the load reports it.
            if (!std::filesystem::exists(std::filesystem::symlink_status(file, ec))) continue;
            // Anything else there (a folder, a pipe, a file too large to be settings) is told.
            if (int rc = QX_DEFAULTS_load_file(file.string().c_str())) {
                char reason[QX_FAIL_MESSAGE_BUFSIZE] = "";
                QX_get_fail_message(rc, reason);
                err_ << "ortzhost: cannot read the site defaults " << file.string() << ": " << reason
                     << " (host code " << rc << ")\n";
                return kExitScriptFailed;
            }
        }
    }
    // Runs after the site defaults and before the startup entry, so both the host and the tooling
    // library agree on the application before any script line.
    if (!options_.app.empty() && app_code_of(options_.app) != 0)
        hooks_.set_application(app_code_of(options_.app));
    // As a host starting up: the library's startup entry, when its build has one, runs once before
    // anything else (it registers the object classes its hole reports keep in the user's parts).
    if (auto startup = reinterpret_cast<void (*)()>(library_.find("KQ_HOLE_REPORT_startup"))) startup();
    // "only BUILD" runs the lines up to the next "only" on that build of the library alone.
    bool skipping = false;
    for (const Line& line : lines) {
        // Each "only" line replaces the previous choice: "only all", or the loaded build's own
        // name, turns skipping off again.
        if (line.command == "only") {
            const std::string build = library_build();
            skipping = line.args[0] != "all" && line.args[0] != build;
            if (skipping) {
                // Pending transcript text is printed before the skip notice so the output stays in
                // order.
                print_transcript(false);
                out_ << "(" << line.file << ":" << line.number << ": for the " << line.args[0]
                     << " build only: not run on the " << build << " build)\n";
            }
            continue;
        }
        if (skipping) continue;
        // Consecutive checks (and the values remembered among them) read the same entries: those
        // printed since the previous group ended.
        const bool is_check = line.command == "check" || line.command == "remember";
        // group_end_ is the transcript size when the previous check group ended, recorded at the
        // first non-check line after it. For example: a command prints entries 0–4, then checks
        // run; the next command is first after them, so group_end_ = 5 and it prints entries 5–7;
        // a new group starting then gets check_from_ = 5 and sees entries 5–7. std::min keeps the
        // start within the transcript.
        if (is_check && !in_check_group_) check_from_ = std::min(group_end_, qx::transcript().size());
        if (!is_check && in_check_group_) group_end_ = qx::transcript().size();
        in_check_group_ = is_check;
        // parse has already rejected unknown commands, so the lookup finds an entry.
        int rc = commands_[line.command].first(line);
        // after_command runs only when the handler succeeded, and it can still turn the step into
        // a failure.
        if (rc == kExitOk) rc = after_command(line);
        if (rc != kExitOk) {
            print_transcript(false);
            return rc;
        }
    }
    print_transcript(false);
    auto& user = qx::scripted_user();
    int rc = kExitOk;
    // Any queued answer that no interactive call took fails the run, with each one named.
    for (const std::string& left : user.unconsumed()) {
        err_ << "ortzhost: " << name << ": scripted answer never used: " << left << "\n";
        rc = kExitScriptFailed;
    }
    // Faults were already printed line by line in after_command. Here they fail the run only
    // beyond the number a "check faults N" accepted.
    if (user.faults().size() > faults_accepted_) rc = kExitScriptFailed;
    // The story stream gets the summary only for a run that passed.
    if (story_ != nullptr && rc == kExitOk)
        *story_ << checks_passed_ << (checks_passed_ == 1 ? " result check" : " result checks")
                << " passed\n";
    return rc;
}

int Session::after_command(const Line& line) {
    print_transcript(false);
    // A failing class step, recorded by the behaviour installed in cmd_class, fails the line that
    // ran the command, and is reset so the next line starts clean.
    if (int rc = class_step_exit_; rc != kExitOk) {
        class_step_exit_ = kExitOk;
        return rc;
    }
    const auto faults = qx::scripted_user().faults();
    // Faults are reported once each, as they appear; they do not stop this line.
    for (; faults_seen_ < faults.size(); ++faults_seen_)
        err_ << "ortzhost: " << line.file << ":" << line.number
             << ": scripted event not done: " << faults[faults_seen_] << "\n";
    // Dialog check failures, collected by the checks cmd_dialog queues, stop the script after the
    // line during which the dialog was shown.
    if (check_failures_seen_ < check_failures_.size()) {
        for (; check_failures_seen_ < check_failures_.size(); ++check_failures_seen_)
            err_ << "ortzhost: " << check_failures_[check_failures_seen_] << "\n";
        return kExitScriptFailed;
    }
    return kExitOk;
}

void Session::print_transcript(bool all) {
    // all reprints the whole transcript, but either way printed_ moves to its end so nothing is
    // printed twice afterwards.
    const std::size_t from = all ? 0 : printed_;
    out_ << qx::transcript_text(from);
    printed_ = qx::transcript().size();
    out_.flush();
}

// "current" or "legacy": which build of the library the host loaded.
std::string Session::library_build() {
    return library_.build();
}

// "build current|legacy": the script is written for that build of the library; run on the other
// one it stops at once (its checks would not mean what they say).
int Session::cmd_build(const Line& line) {
    const std::string loaded = library_build();
    // A match lets the script go on; a mismatch fails with kExitUsage before the script's later
    // lines run.
    if (line.args[0] == loaded) return kExitOk;
    return fail(line,
                "the script is written for the " + line.args[0] + " build of the library; the " + loaded +
                    " build is loaded",
                kExitUsage);
}

int Session::call_entry(const Line& line, const std::string& name, const std::vector<std::string>& words,
                        int& result) {
    // find looks at entries added by hand first, then at the library's exports.
    void* address = library_.find(name);
    if (address == nullptr) return fail(line, "no command entry '" + name + "' in the library", kExitLibrary);
    // A word is never passed as what the entry does not take: that would crash the host.
    const EntrySignature* signature = library_.signature(name);
    if (std::string fault = entry_arguments_fault(name, signature, words); !fault.empty())
        return fail(line, fault, kExitUsage);
    // Without a known signature no arguments are passed, and the entry is called as taking none
    // and returning an int.
    std::vector<Arg> args = signature != nullptr ? args_of(*signature, words) : std::vector<Arg>{};
    // Transcript text from earlier is printed before the "> call" line, and text the entry
    // produced before "<", so the output follows the order of events.
    print_transcript(false);
    out_ << "> call " << name;
    for (const std::string& w : words)
        out_ << " " << w;
    out_ << "\n";
    out_.flush();
    // A void entry reports result 0 and the line "returned" with no value.
    if (signature != nullptr && signature->returns_nothing) {
        invoke_void(address, args, 0);
        result = 0;
        print_transcript(false);
        out_ << "< " << name << " returned\n";
        return kExitOk;
    }
    result = invoke(address, args, 0);
    print_transcript(false);
    out_ << "< " << name << " returned " << result << "\n";
    return kExitOk;
}

int Session::cmd_call(const Line& line) {
    std::vector<std::string> words(line.args.begin() + 1, line.args.end());
    int result = 0;
    int rc = call_entry(line, line.args[0], words, result);
    // The result is stored only when the call succeeded. A void entry's name is recorded so that
    // "check result" refuses to compare against it.
    if (rc == kExitOk) {
        set_last_result(result);
        const EntrySignature* signature = library_.signature(line.args[0]);
        if (signature != nullptr && signature->returns_nothing) last_call_returned_nothing_ = line.args[0];
    }
    return rc;
}

int Session::cmd_echo(const Line& line) {
    print_transcript(false);
    // rest keeps the line's raw text after "echo", quotes included.
    out_ << line.rest << "\n";
    // With a transcript file the echo also goes to the terminal story, flushed at once.
    if (story_ != nullptr) *story_ << line.rest << "\n" << std::flush;
    return kExitOk;
}

int Session::cmd_app(const Line& line) {
    int code = app_code_of(line.args[0]);
    if (!hooks_.set_application)
        return fail(line, "choosing the application is not available", kExitScriptFailed);
    // The code is known to be valid, because the app checker rejected names for which app_code_of
    // answers 0.
    if (int rc = hooks_.set_application(code)) return host_failure(line, "app " + line.args[0], rc);
    out_ << "application " << line.args[0] << " (" << code << ")\n";
    return kExitOk;
}

int Session::cmd_setenv(const Line& line) {
    if (int rc = hooks_.set_env(line.args[0], line.args[1]))
        return host_failure(line, "setenv " + line.args[0], rc);
    return kExitOk;
}

int Session::cmd_default(const Line& line) {
    if (int rc = hooks_.set_default(line.args[0], line.args[1]))
        return host_failure(line, "default " + line.args[0], rc);
    return kExitOk;
}

// A drive letter of the host's file names ("F:\\family") stands for a folder of this machine; a
// relative folder lies in the project folder and is made when missing.
int Session::cmd_drive(const Line& line) {
    std::filesystem::path folder(line.args[1]);
    // Without --project a relative folder stays relative to the working directory, which is the
    // run folder.
    if (folder.is_relative() && !options_.project_dir.empty())
        folder = std::filesystem::path(options_.project_dir) / folder;
    std::error_code ec;
    // Errors in making the folder are ignored; the drive is mapped anyway.
    std::filesystem::create_directories(folder, ec);
    QX_TEST_map_drive(line.args[0].c_str(), folder.string().c_str());
    return kExitOk;
}

int Session::cmd_dialogs(const Line& line) {
    std::filesystem::path folder(line.args[0]);
    // Relative to the script's folder, not the project or run folder, so a script's dialog files
    // can sit beside it.
    if (folder.is_relative() && !script_dir_.empty()) folder = std::filesystem::path(script_dir_) / folder;
    if (int rc = QX_STYLER_add_dialog_folder(folder.string().c_str()))
        return host_failure(line, "dialogs " + line.args[0], rc);
    return kExitOk;
}

int Session::cmd_part(const Line& line) {
    const std::string& sub = line.args[0];
    // A relative path lies in the project folder (--project) when one is given, else in the run's
    // folder; the host is given the whole path, as its file box gives it.
    auto in_project = [this](const std::string& path) {
        std::filesystem::path p(path);
        // A path containing ':' is left as written, as a host path on a mapped drive such as
        // "F:\\family\\a.prt".
        if (p.is_relative() && path.find(':') == std::string::npos) {
            std::error_code ec;
            if (!options_.project_dir.empty()) {
                p = std::filesystem::path(options_.project_dir) / p;
            } else if (std::filesystem::path whole = std::filesystem::absolute(p, ec); !ec) {
                p = whole;
            }
        }
        return p.string();
    };
    std::vector<std::string> args = line.args;
    // The second word is resolved for every sub-command that has one: the path of new and open,
    // and the optional path of save.
    if (args.size() >= 2) args[1] = in_project(args[1]);
    int rc = 0;
    // save-all and close-all take no path and go their own ways.
    if (sub == "save-all") return save_all(line);
    if (sub == "close-all") {
        // As the host's Close All: every part of the session closed, its undo history gone.
        if (int code = QX_PART_close_all()) return host_failure(line, "part close-all", code);
        out_ << "part close-all: every part closed\n";
        return kExitOk;
    }
    if (sub == "new") {
        if (!hooks_.new_part)
            return fail(line, "creating parts is not available in this host", kExitScriptFailed);
        // Unit code 2 only for "inch"; "mm" or no units word gives 1.
        rc = hooks_.new_part(args[1], args.size() == 3 && args[2] == "inch" ? 2 : 1);
    } else if (sub == "open") {
        if (!hooks_.open_part)
            return fail(line, "opening parts is not available in this host", kExitScriptFailed);
        rc = hooks_.open_part(args[1]);
    } else {
        if (!hooks_.save_part)
            return fail(line, "saving parts is not available in this host", kExitScriptFailed);
        // An empty path makes the save hook save the work part under its own name.
        rc = hooks_.save_part(args.size() == 2 ? args[1] : "");
    }
    // A plain "part save" has no path to name, so the failure names the work part instead.
    if (rc != 0 && sub == "save" && args.size() == 1) {
        // The work part by its name: which part was not saved.
        char name[QX_FSPEC_BUFSIZE] = "";
        QX_PART_ask_simple_name(CONTEXT_ask_work_part(), name);
        return host_failure(line, std::string("part save: ") + name, rc);
    }
    if (rc != 0)
        return host_failure(line, "part " + sub + (line.args.size() >= 2 ? " " + line.args[1] : ""), rc);
    return kExitOk;
}

// Every loaded part changed since it was opened or saved is written to its file, as the host's Save
// All does: all of them together (QX_PART_save_together: a run killed midway leaves no assembly
// that holds components made for other sizes), each part after the components it holds, and on
// past a part that cannot be written; each part not saved is named with the host's reason, and the
// step then fails.
int Session::save_all(const Line& line) {
    std::vector<tag_t> loaded;
    for (int i = 0, n = QX_PART_ask_num_parts(); i < n; ++i)
        loaded.push_back(QX_PART_ask_nth_part(i));
    // Components first: a depth-first walk through each part's components, a part placed after
    // every part below it.
    std::vector<tag_t> order;
    std::set<tag_t> entered;
    std::function<void(tag_t)> visit = [&](tag_t part) {
        // The entered set stops a component shared by several assemblies from being visited twice,
        // and stops the walk from looping.
        if (part == NULL_TAG || !entered.insert(part).second) return;
        tag_t* children = nullptr;
        const int n = QX_ASSEM_ask_part_occ_children(QX_ASSEM_ask_root_part_occ(part), &children);
        std::vector<tag_t> below;
        for (int i = 0; i < n && children != nullptr; ++i)
            below.push_back(QX_ASSEM_ask_prototype_of_occ(children[i]));
        QX_free(children);
        for (tag_t child : below)
            visit(child);
        // Post-order: a part goes into order only after all its components. For an assembly A
        // holding B, and B holding C, the walk from A yields C, B, A.
        order.push_back(part);
    };
    for (tag_t part : loaded)
        visit(part);
    std::vector<tag_t> changed_parts;
    for (tag_t part : order) {
        int changed = 0;
        // Prototypes reached through the walk but not listed as loaded are left out, as are
        // unchanged parts and parts whose state cannot be read.
        if (std::find(loaded.begin(), loaded.end(), part) != loaded.end() &&
            QX_PART_is_modified(part, &changed) == 0 && changed)
            changed_parts.push_back(part);
    }
    // Every file written first, then all of them put in place together: a run stopped midway
    // leaves the project as it was or as saved, never an assembly out of step with its parts.
    std::vector<int> codes(changed_parts.size(), 0);
    // codes gets one host code per part, in the order of changed_parts; 0 means saved.
    QX_PART_save_together(int(changed_parts.size()), changed_parts.data(), codes.data());
    // What the host told during the save (a wait for another session's turn, a part held back)
    // comes before the save's own lines, in the order it happened.
    print_transcript(false);
    std::size_t saved = 0;
    std::string not_saved;
    for (std::size_t i = 0; i < changed_parts.size(); ++i) {
        char name[QX_FSPEC_BUFSIZE] = "";
        QX_PART_ask_simple_name(changed_parts[i], name);
        // A part that failed is named with its reason and the listing goes on to the next part.
        if (const int rc = codes[i]) {
            out_ << "not saved: " << name << ": " << host_code_text(rc) << " (host code " << rc << ")\n";
            not_saved += std::string(not_saved.empty() ? "" : ", ") + name;
            continue;
        }
        out_ << "saved: " << name << "\n";
        ++saved;
    }
    // The count covers only parts actually saved; parts that were unchanged are not mentioned.
    out_ << "part save-all: " << saved << " parts saved\n";
    if (!not_saved.empty()) return fail(line, "part save-all: not saved: " + not_saved, kExitScriptFailed);
    return kExitOk;
}

int Session::cmd_class(const Line& line) {
    // Every line for a class adds one step; the behaviour runs the steps in order and answers the
    // last step's result.
    const std::string& name = line.args[0];
    // steps is a shared list: it is held by class_steps_ and captured by the behaviour, so steps
    // pushed by later lines are seen when the class runs.
    auto& steps = class_steps_[name];
    // A new list and behaviour are made on the first line for a class, or when no behaviour is
    // installed under its name any more; in that case earlier steps are dropped.
    if (!steps || !qx::has_command_behaviour(name)) {
        steps = std::make_shared<std::vector<ClassStep>>();
        auto shared = steps;
        qx::install_command_behaviour(name, [this, shared](const qx::CommandContext&) {
            int result = 0;
            for (const ClassStep& s : *shared) {
                // Each step is called as a "call" line would be, reported against its own class
                // line; result ends as the last step's value.
                if (int rc = call_entry(s.line, s.entry, s.words, result); rc != kExitOk) {
                    // The script stops after the command that started the class.
                    if (class_step_exit_ == kExitOk) class_step_exit_ = rc;
                    // -1 is what the host's command sees from a failed step.
                    return -1;
                }
            }
            return result;
        });
    }
    // The Line is copied into the step, so messages from a later run of the class point at the
    // line that added it.
    steps->push_back({line.args[2], std::vector<std::string>(line.args.begin() + 3, line.args.end()), line});
    return kExitOk;
}

int Session::cmd_dialog(const Line& line) {
    // Nothing happens now: the event is queued for the scripted user, which uses it when the host
    // next shows a dialog that asks.
    auto& user = qx::scripted_user();
    const std::string& sub = line.args[0];
    qx::Answer a{};
    a.line = line.number;
    if (sub == "set") {
        a.kind = qx::Answer::SetValue;
        a.item = line.args[1];
        a.value.form = qx::ScriptedValue::FromText;
        a.value.text = line.args[2];
        // The reason is set only when a fourth word was given; otherwise the Answer's default
        // stays.
        if (line.args.size() == 4)
            a.reason = line.args[3] == "activate"  ? QX_STYLER_ACTIVATE_REASON
                       : line.args[3] == "changed" ? QX_STYLER_VALUE_CHANGED_REASON
                                                   : QX_STYLER_DRAG_REASON;
    } else if (sub == "activate" || sub == "double-click") {
        a.kind = sub == "activate" ? qx::Answer::Activate : qx::Answer::DoubleClick;
        a.item = line.args[1];
        // The entry number is set only for the optional ENTRY word; a double-click always has one,
        // by the checker.
        if (line.args.size() == 3) parse_int(line.args[2], a.subitem);
    } else if (sub == "ok" || sub == "apply" || sub == "back" || sub == "cancel") {
        a.kind = sub == "ok"      ? qx::Answer::Ok
                 : sub == "apply" ? qx::Answer::Apply
                 : sub == "back"  ? qx::Answer::Back
                                  : qx::Answer::Cancel;
    } else if (sub == "page") {
        a.kind = qx::Answer::SwitchPage;
        parse_int(line.args[1], a.number);
    } else {
        a.kind = qx::Answer::Check;
        const bool title = sub == "check-title";
        const std::string item = title ? "" : line.args[1];
        const std::string expected = title ? line.args[1] : line.args[2];
        const std::string where = line.file + ":" + std::to_string(line.number);
        a.check_name = title ? "check-title" : "check " + item;
        // The check runs when the dialog is shown. A failure is only recorded, because the host is
        // mid-command then; after_command reports it afterwards. item, expected and where are
        // copied since the Line is gone by then.
        a.check = [this, title, item, expected, where](const qx::DialogView& d) {
            if (!title && !d.has_item(item)) {
                check_failures_.push_back(where + ": check failed: dialog " + d.file() + " has no item " +
                                          item);
                return;
            }
            const std::string got = title ? d.title() : d.text(item);
            if (got != expected)
                check_failures_.push_back(where + ": check failed: " + (title ? "title" : item) + " is \"" +
                                          got + "\", expected \"" + expected + "\"");
        };
    }
    user.queue(std::move(a));
    return kExitOk;
}

int Session::cmd_pick(const Line& line) {
    std::vector<std::string> words;
    Options3 o;
    // Faults were caught by check_pick at parse time, so the result is not read again.
    read_options(line.args, 0, o, &words);
    qx::Answer a{};
    a.kind = qx::Answer::Pick;
    a.line = line.number;
    a.view = o.view;
    // A named view is resolved now, when the line runs.
    if (!o.view_name.empty() && !resolve_object(o.view_name, a.view))
        return fail(line, "no view '" + o.view_name + "'", kExitScriptFailed);
    a.point = o.at;
    a.cursor_given = o.has_at;
    a.deselect = o.deselect;
    // Every pick is queued with response 3.
    a.response = 3;
    // "pick face PART at X Y Z", "pick edge PART at X Y Z": the object of that part through the point.
    if (words.size() == 2 && (words[0] == "face" || words[0] == "edge")) {
        unsigned int tag = 0;
        std::string why = object_at_point(words[0], words[1], o.at, tag);
        if (!why.empty()) return fail(line, "pick " + words[0] + ": " + why, kExitScriptFailed);
        a.objects.push_back(tag);
        qx::scripted_user().queue(std::move(a));
        return kExitOk;
    }
    for (const std::string& w : words) {
        // A component named "occ:NAME" is looked up when the pick is taken: the command that
        // placed it may run after this line is read.
        if (w.rfind("occ:", 0) == 0 && w.size() > 4) {
            a.occurrence_names.push_back(w.substr(4));
            continue;
        }
        unsigned int tag = 0;
        // Plain numbers and name: words are resolved now, so the named object must already exist
        // when this line runs.
        if (!resolve_object(w, tag)) return fail(line, "no object '" + w + "'", kExitScriptFailed);
        a.objects.push_back(tag);
    }
    qx::scripted_user().queue(std::move(a));
    return kExitOk;
}

int Session::cmd_answer(const Line& line) {
    const std::string& sub = line.args[0];
    qx::Answer a{};
    a.line = line.number;
    Options3 o;
    if (sub == "question" || sub == "choice" || sub == "response") {
        a.kind = sub == "question" ? qx::Answer::Question
                 : sub == "choice" ? qx::Answer::Choice
                                   : qx::Answer::Response;
        parse_int(line.args[1], a.number);
    } else if (sub == "mating") {
        a.kind = qx::Answer::Mating;
        parse_int(line.args[1], a.number);
        // The third word can only be "flag", as the checker ensures, so its presence alone sets
        // the flag.
        a.flag = line.args.size() == 3;
    } else if (sub == "text" || sub == "file") {
        a.kind = sub == "text" ? qx::Answer::Text : qx::Answer::File;
        a.text = line.args[1];
        read_options(line.args, 2, o);
        // Without "response R" each kind takes its own default: text 3, file 2; position 1 and
        // point 2 below; rectangle always 1.
        a.response = o.has_response ? o.response : (sub == "text" ? 3 : 2);
    } else if (sub == "position" || sub == "point") {
        a.kind = sub == "position" ? qx::Answer::Position : qx::Answer::Point;
        for (int k = 0; k < 3; ++k)
            parse_real(line.args[1 + k], a.point[k]);
        read_options(line.args, 4, o);
        a.view = o.view;
        if (!o.view_name.empty() && !resolve_object(o.view_name, a.view))
            return fail(line, "no view '" + o.view_name + "'", kExitScriptFailed);
        a.method = o.method;
        a.response = o.has_response ? o.response : (sub == "position" ? 1 : 2);
    } else if (sub == "rectangle") {
        a.kind = qx::Answer::Rectangle;
        for (int k = 0; k < 3; ++k)
            parse_real(line.args[1 + k], a.point[k]);
        for (int k = 0; k < 3; ++k)
            parse_real(line.args[4 + k], a.point2[k]);
        a.response = 1;
    } else {
        a.kind = qx::Answer::Lines;
        // Every word after "lines" is one line of the answer; none at all queues an empty list.
        a.lines.assign(line.args.begin() + 1, line.args.end());
    }
    qx::scripted_user().queue(std::move(a));
    return kExitOk;
}

int Session::cmd_check(const Line& line) {
    const std::string& sub = line.args[0];
    auto failed = [&](const std::string& what) {
        return fail(line, "check failed: " + what, kExitScriptFailed);
    };
    int n = 0;
    if (sub == "result") {
        // After a call to an entry that returns nothing, "check result" is a usage fault rather
        // than a comparison against 0.
        if (!last_call_returned_nothing_.empty())
            return fail(line,
                        "check result: " + last_call_returned_nothing_ +
                            " returns nothing, there is no result to check",
                        kExitUsage);
        parse_int(line.args[1], n);
        if (last_result_ != n)
            return failed("the last call returned " + std::to_string(last_result_) + ", expected " +
                          line.args[1]);
    } else if (sub == "pending") {
        parse_int(line.args[1], n);
        std::size_t pending = qx::scripted_user().pending();
        if (pending != std::size_t(n))
            return failed(std::to_string(pending) + " answers pending, expected " + line.args[1]);
    } else if (sub == "faults") {
        parse_int(line.args[1], n);
        std::size_t faults = qx::scripted_user().faults().size();
        if (faults != std::size_t(n))
            return failed(std::to_string(faults) + " scripted events not done, expected " + line.args[1]);
        // Accepting the count here keeps the end of run_text from failing the script for those
        // faults.
        faults_accepted_ = faults; // expected: no longer a reason to fail the script
    } else if (sub == "defaults") {
        // Interactive calls that found no answer of theirs queued and took their default.
        parse_int(line.args[1], n);
        // Unlike the transcript checks, this counts default entries over the whole transcript, not
        // only since the previous checks.
        const auto& entries = qx::transcript();
        const auto defaults = std::count_if(entries.begin(), entries.end(), [](const qx::TranscriptEntry& e) {
            return e.kind == qx::TranscriptKind::Default;
        });
        if (defaults != n)
            return failed(std::to_string(defaults) + " calls took their default, expected " + line.args[1]);
    } else if (sub == "sessions") {
        // Host sessions open now: a command's callbacks close what they opened.
        parse_int(line.args[1], n);
        const int depth = QX_TEST_ask_session_depth();
        if (depth != n)
            return failed(std::to_string(depth) + " host sessions open, expected " + line.args[1]);
    } else if (sub == "transcript" || sub == "no-transcript") {
        const auto& entries = qx::transcript();
        // Only entries since the start of this check group are searched, by the check_from_ that
        // run_text sets; a match in either text or title counts.
        const bool has = std::any_of(entries.begin() + std::ptrdiff_t(std::min(check_from_, entries.size())),
                                     entries.end(), [&](const qx::TranscriptEntry& e) {
                                         return e.text.find(line.args[1]) != std::string::npos ||
                                                e.title.find(line.args[1]) != std::string::npos;
                                     });
        if (sub == "transcript" && !has)
            return failed("no transcript entry since the previous checks contains \"" + line.args[1] + "\"");
        if (sub == "no-transcript" && has)
            return failed("a transcript entry since the previous checks contains \"" + line.args[1] + "\"");
    } else if (sub == "same" || sub == "changed") {
        // The value read by "remember NAME" against what follows TEXT in a newer transcript entry.
        auto kept = remembered_.find(line.args[1]);
        if (kept == remembered_.end()) return fail(line, "nothing remembered as " + line.args[1], kExitUsage);
        std::string now;
        std::size_t index = 0;
        // remember stores index + 1, so the newest entry holding TEXT must be strictly newer than
        // the remembered one; for values read from a file, any entry printed since the read
        // counts.
        if (!newest_following(line.args[2], now, index) || index < kept->second.second)
            return failed("no transcript entry after the one remembered as " + line.args[1] + " contains \"" +
                          line.args[2] + "\"");
        if (sub == "same" && now != kept->second.first)
            return failed(line.args[1] + " was \"" + kept->second.first + "\", now \"" + now + "\"");
        if (sub == "changed" && now == kept->second.first)
            return failed(line.args[1] + " is still \"" + now + "\"");
    } else if (sub == "env") {
        // Compares against the environment value the host sees, as ui_get_env reads it.
        std::string value = qx::ui_get_env(line.args[1]);
        if (value != line.args[2])
            return failed(line.args[1] + " is \"" + value + "\", expected \"" + line.args[2] + "\"");
    } else if (sub == "expression" || sub == "formula") {
        // A loaded part's expression: its value ("%g") or its formula as written.
        tag_t part = NULL_TAG, exp = NULL_TAG;
        if (PART_ask_part_of_filename(line.args[1].c_str(), &part) != 0 || part == NULL_TAG)
            return failed("no loaded part " + line.args[1]);
        if (QX_EXP_ask_tag_of_name(part, line.args[2].c_str(), &exp) != 0 || exp == NULL_TAG)
            return failed(line.args[1] + " has no expression " + line.args[2]);
        std::string shown;
        if (sub == "expression") {
            double value = 0;
            QX_EXP_ask_value(exp, &value);
            char text[64];
            // "%g" formats the value: 25.0 is shown as "25", 0.1 as "0.1" and 1234567 as
            // "1.23457e+06". The expected word must match that text exactly.
            std::snprintf(text, sizeof text, "%g", value);
            shown = text;
        } else {
            char* rhs = nullptr;
            QX_EXP_ask_right_side(exp, &rhs);
            // A null formula text compares as "".
            shown = rhs ? rhs : "";
            QX_free(rhs);
        }
        if (shown != line.args[3])
            return failed(line.args[1] + "::" + line.args[2] + " is \"" + shown + "\", expected \"" +
                          line.args[3] + "\"");
    }
    // Counted only when the check passed; the story line at the end reports the total.
    ++checks_passed_;
    return kExitOk;
}

// expression PART NAME VALUE: the user edits an expression of a loaded part in the host's
// expression editor (an undo step of its own), then the host updates the model and what is linked
// to it, as its UPDATE does.
int Session::cmd_expression(const Line& line) {
    tag_t part = NULL_TAG, exp = NULL_TAG;
    if (PART_ask_part_of_filename(line.args[0].c_str(), &part) != 0 || part == NULL_TAG)
        return fail(line, "expression: no loaded part " + line.args[0], kExitScriptFailed);
    if (QX_EXP_ask_tag_of_name(part, line.args[1].c_str(), &exp) != 0 || exp == NULL_TAG)
        return fail(line, "expression: " + line.args[0] + " has no expression " + line.args[1],
                    kExitScriptFailed);
    int mark = 0;
    // The mark is set before the edit, so a failed edit can be rolled back to it; a mark of 0
    // means none was set and there is nothing to roll back.
    UNDO_TQ_set_mark(QX_UNDO_visible, "Expressions", &mark);
    const std::string what = "expression " + line.args[0] + " " + line.args[1];
    if (int rc = QX_EXP_edit_right_side(exp, line.args[2].c_str())) {
        if (mark != 0) {
            UNDO_TQ_undo_to_mark(mark, nullptr);
            UNDO_TQ_delete_mark(mark, nullptr);
        }
        return host_failure(line, what, rc);
    }
    qx::transcript_add(qx::TranscriptKind::StatusLine, "Expressions",
                       line.args[0] + ": " + line.args[1] + "=" + line.args[2]);
    // The part's model is updated first, then the host's UPDATE reaches what is linked to it. A
    // failure in either stops the script, and the edit is not rolled back then.
    if (int rc = QX_MODL_update_part(part)) return host_failure(line, what + ": the model update", rc);
    if (int rc = UPDATE_do_update()) return host_failure(line, what + ": the update", rc);
    out_ << what << " = " << line.args[2] << "\n";
    return kExitOk;
}

// remember NAME TEXT: what follows TEXT in the newest transcript entry holding it is kept, for a
// later "check same NAME ..." or "check changed NAME ...". Unlike a check it reads the whole
// transcript: it is how a script says that it wants a line printed before the newest changes.
int Session::cmd_remember(const Line& line) {
    std::string value;
    std::size_t index = 0;
    if (!newest_following(line.args[1], value, index))
        return fail(line, "remember: no transcript entry contains \"" + line.args[1] + "\"",
                    kExitScriptFailed);
    // index + 1 makes a later "check same/changed" accept only entries newer than the one read
    // here.
    remembered_[line.args[0]] = {value, index + 1};
    out_ << "remembered " << line.args[0] << ":" << value << "\n";
    return kExitOk;
}

// remembered write FILE: every value kept so far goes to FILE (in the project folder when
// relative), one "NAME<tab>VALUE" line each, so that another run can check against them;
// remembered read FILE: the values of such a file are kept, for checks against entries from now on.
int Session::cmd_remembered(const Line& line) {
    std::filesystem::path file(line.args[1]);
    if (file.is_relative() && !options_.project_dir.empty())
        file = std::filesystem::path(options_.project_dir) / file;
    if (line.args[0] == "write") {
        std::string text;
        for (const auto& [name, kept] : remembered_) {
            // Values holding a line break are refused, because the file holds one NAME<tab>VALUE
            // per line and such a value could not be read back.
            if (kept.first.find_first_of("\n\r") != std::string::npos)
                return fail(line, "remembered write: the value of " + name + " has more than one line",
                            kExitScriptFailed);
            // Lines come in name order, since remembered_ is iterated in its key order.
            text += name + "\t" + kept.first + "\n";
        }
        // Written whole beside the file, then put in its place: a failed write keeps what was there.
        if (int rc = qx::write_whole_file(file, text)) {
            char reason[QX_FAIL_MESSAGE_BUFSIZE] = "";
            QX_get_fail_message(rc, reason);
            return fail(line, "remembered write: cannot write " + file.string() + ": " + reason,
                        kExitScriptFailed);
        }
        out_ << "remembered: " << remembered_.size() << " values written to " << line.args[1] << "\n";
        return kExitOk;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) return fail(line, "remembered read: cannot read " + file.string(), kExitScriptFailed);
    // Values read from a file are tied to the transcript's current end, so later checks compare
    // them only with entries printed from now on.
    const std::size_t from = qx::transcript().size();
    std::size_t count = 0;
    std::string text;
    while (std::getline(in, text)) {
        const std::size_t tab = text.find('\t');
        // A line with no tab, or one that starts with a tab (an empty name), stops the read;
        // values already read stay kept.
        if (tab == std::string::npos || tab == 0)
            return fail(line, "remembered read: " + file.string() + " holds a line that is no NAME<tab>VALUE",
                        kExitScriptFailed);
        // Only the first tab splits the line, so the value may itself hold tabs. A name read again
        // replaces the value kept before.
        remembered_[text.substr(0, tab)] = {text.substr(tab + 1), from};
        ++count;
    }
    out_ << "remembered: " << count << " values read from " << line.args[1] << "\n";
    return kExitOk;
}

int Session::cmd_transcript(const Line&) {
    out_ << "---- transcript ----\n";
    // Reprints the whole transcript from its first entry, including what was already printed.
    print_transcript(true);
    out_ << "---- end of transcript ----\n";
    return kExitOk;
}

} // namespace ortzhost
