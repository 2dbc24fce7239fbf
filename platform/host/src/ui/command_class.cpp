// Command classes, run-time environments and the global event loop.
#include "qx/command_class.h"

#include "qx/assemblies.h"
#include "qx/parts.h"
#include "qx/positioning.h"
#include "qx/ui.h"

#include "model/faults.h"
#include "ui/standins.h"
#include "ui/ui_session.h"

using namespace qx;

namespace qx {

// A non-empty behaviour replaces any already installed for the class. An empty one removes the
// class, after which has_command_behaviour is false.
void install_command_behaviour(const std::string& class_name, CommandBehaviour behaviour) {
    auto& all = ui::session().behaviours;
    if (behaviour) {
        all[class_name] = std::move(behaviour);
    } else {
        all.erase(class_name);
    }
}

bool has_command_behaviour(const std::string& class_name) {
    return ui::session().behaviours.count(class_name) != 0;
}

void clear_command_behaviours() {
    ui::session().behaviours.clear();
}

} // namespace qx

namespace {

// Classes run nested by behaviours stack on running_classes, and UIFW_ask_current_command reports
// the innermost. A class with no behaviour returns 0 without touching the stack. Otherwise the
// result is the behaviour's own return code.
int run_class(const std::string& name, void* methodic_object, void* client_data) {
    ui::Session& s = ui::session();
    auto it = s.behaviours.find(name);
    if (it == s.behaviours.end()) {
        transcript_add(TranscriptKind::CommandClass, name, "no behaviour installed: ended at once");
        return 0;
    }
    CommandBehaviour behaviour = it->second; // the behaviour may install others
    transcript_add(TranscriptKind::CommandClass, name, "started");
    s.running_classes.push_back(name);
    CommandContext context{name, methodic_object, client_data};
    int rc = behaviour(context);
    // The session is fetched again after the behaviour has run. The pop is guarded because the
    // behaviour may have emptied the list.
    auto& running = ui::session().running_classes;
    if (!running.empty()) running.pop_back();
    transcript_add(TranscriptKind::CommandClass, name, "ended with " + std::to_string(rc));
    return rc;
}

} // namespace

// The transcript records only a real change of environment, but the value is stored either way.
extern "C" int RTENV_set_env(int environment) {
    QX_CHECK_FAIL("RTENV_set_env");
    ui::Session& s = ui::session();
    if (s.environment != environment)
        transcript_add(TranscriptKind::CommandClass, "environment",
                       std::to_string(s.environment) + " -> " + std::to_string(environment));
    s.environment = environment;
    return 0;
}

extern "C" int RTENV_ask_env(int* environment) {
    QX_CHECK_FAIL("RTENV_ask_env");
    if (environment == nullptr) return QX_UI_ERR_BAD_ARGUMENT;
    *environment = ui::session().environment;
    return 0;
}

// The default loop calls launch once and returns its result; a null launch gives 0.
extern "C" int UI_APP_event_loop(TQUI_launch_f launch) {
    return launch != nullptr ? launch() : 0;
}

extern "C" int UIFW_set_command_class(const char* class_name) {
    QX_CHECK_FAIL("UIFW_set_command_class");
    if (class_name == nullptr || *class_name == '\0') return QX_UI_ERR_BAD_ARGUMENT;
    ui::session().named_class = class_name;
    return 0;
}

// The named class is taken by value before it runs, so a behaviour that renames the class does not
// change the running name. It runs with no object and no client data.
extern "C" int UIFW_launch_named_command(void) {
    const std::string name = ui::session().named_class;
    if (name.empty()) {
        transcript_add(TranscriptKind::CommandClass, "", "no command class named: nothing launched");
        return 0;
    }
    return run_class(name, nullptr, nullptr);
}

// The pre-check must answer exactly 1 for the loop to run; a null pre-check counts as 1. With a
// null loop and null launch, this runs the class named by UIFW_set_command_class once. The exit
// callback runs whether or not the loop ran. The named class is then cleared, so the next entry
// needs a fresh name. The result is the loop's code, or 0 when the pre-check stopped it.
extern "C" int TQUI_enter_global_da2(TQUI_event_loop_f loop, TQUI_launch_f launch, TQUI_callback_f precheck,
                                     TQUI_callback_f exit_cb) {
    QX_CHECK_FAIL("TQUI_enter_global_da2");
    transcript_add(TranscriptKind::CommandClass, "event loop", "entered");
    int rc = 0;
    const int go_on = precheck != nullptr ? precheck() : 1;
    if (go_on == 1) {
        rc = (loop != nullptr ? loop : UI_APP_event_loop)(launch != nullptr ? launch
                                                                            : UIFW_launch_named_command);
    } else {
        transcript_add(TranscriptKind::CommandClass, "event loop",
                       "pre-check answered " + std::to_string(go_on) + ": stopped");
    }
    if (exit_cb != nullptr) exit_cb();
    ui::session().named_class.clear();
    transcript_add(TranscriptKind::CommandClass, "event loop", "left");
    return rc;
}

extern "C" int UIFW_create_command(const char* class_name, void* methodic_object, void* client_data) {
    QX_CHECK_FAIL("UIFW_create_command");
    if (class_name == nullptr || *class_name == '\0') return QX_UI_ERR_BAD_ARGUMENT;
    return run_class(class_name, methodic_object, client_data);
}

extern "C" int UIFW_run_command_on_object(const char* class_name, void* object) {
    QX_CHECK_FAIL("UIFW_run_command_on_object");
    if (class_name == nullptr || *class_name == '\0') return QX_UI_ERR_BAD_ARGUMENT;
    return run_class(class_name, object, nullptr);
}

// The buffer must hold 257 characters. It receives an empty text when no class is running.
extern "C" int UIFW_ask_current_command(char class_name[257]) {
    QX_CHECK_FAIL("UIFW_ask_current_command");
    if (class_name == nullptr) return QX_UI_ERR_BAD_ARGUMENT;
    const auto& running = ui::session().running_classes;
    ui::copy_bounded(class_name, 257, running.empty() ? std::string() : running.back());
    return 0;
}

namespace {

// The host's assembly-constraints command: pairs of picked objects become MATE constraints.
int constraints_command() {
    const std::string name = QX_UI_CONSTRAINTS_COMMAND;
    transcript_add(TranscriptKind::CommandClass, name, "started");
    int made = 0;
    // Each Pick answer at the front of the queue is consumed in turn. Its objects plus the tags of
    // its named occurrences must come to exactly two, or the pick is noted as a fault and skipped.
    while (Answer* front = ui::front_of({Answer::Pick})) {
        Answer pick = *front;
        ui::pop_front();
        std::vector<std::uint32_t> objects = pick.objects;
        for (const std::string& occurrence : pick.occurrence_names)
            if (std::uint32_t tag = ui_occurrence_named(occurrence)) objects.push_back(tag);
        if (objects.size() != 2) {
            ui::note_fault(name + " takes two objects a pick (" + pick.describe() + ")");
            continue;
        }
        tag_t moving_occ = QX_ASSEM_ask_part_occurrence(objects[0]);
        // The first object is the moving side. The fixed occurrence is 0 when the second object is
        // not an occurrence.
        tag_t fixed_occ = QX_ASSEM_is_occurrence(objects[1]) ? QX_ASSEM_ask_part_occurrence(objects[1]) : 0;
        tag_t constraint = 0;
        int rc = QX_POSN_create_constraint(QX_POSN_MATE, moving_occ, objects[0], fixed_occ, objects[1], "",
                                           &constraint);
        if (rc != 0) {
            transcript_add(TranscriptKind::CommandClass, name,
                           "constraint refused (" + std::to_string(rc) + ")");
            continue;
        }
        ++made;
        transcript_add(TranscriptKind::CommandClass, name, "MATE constraint " + std::to_string(constraint));
    }
    // One Response answer ending the picks is consumed if it is at the front.
    if (ui::front_of({Answer::Response}) != nullptr) ui::pop_front();
    int status = 0;
    // The work part is solved only when at least one constraint was made. The command's result is
    // the count of constraints made.
    if (made > 0) QX_POSN_solve(CONTEXT_ask_work_part(), &status);
    transcript_add(TranscriptKind::CommandClass, name, "ended with " + std::to_string(made));
    return made;
}

} // namespace

// An installed behaviour takes precedence over the built-in constraints command of the same name.
// An unknown name only writes to the transcript and leaves *result 0. The call returns 0 whenever
// its arguments are valid, and the command's own result goes to *result.
extern "C" int QX_UI_run_host_command(const char* name, int* result) {
    QX_CHECK_FAIL("QX_UI_run_host_command");
    if (name == nullptr || *name == '\0' || result == nullptr) return QX_UI_ERR_BAD_ARGUMENT;
    *result = 0;
    if (has_command_behaviour(name)) {
        *result = run_class(name, nullptr, nullptr);
    } else if (std::string(name) == QX_UI_CONSTRAINTS_COMMAND) {
        *result = constraints_command();
    } else {
        transcript_add(TranscriptKind::CommandClass, name, "no such command: ended at once");
    }
    return 0;
}
