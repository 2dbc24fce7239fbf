/* The host's user-interface command framework: run-time environments, the global event loop with
   its pre-check and exit callbacks, and command classes started by name.

   The stand-in has no command classes of its own: a test or a session script installs a behaviour
   for a class name (qx::install_command_behaviour, or ortzhost's "class" command), and starting the
   class runs it. A class without a behaviour ends at once (recorded). Every step is recorded in the
   transcript. */
#ifndef QX_COMMAND_CLASS_H
#define QX_COMMAND_CLASS_H

#ifdef __cplusplus
extern "C" {
#endif

/* Run-time environments: 0 programming (the start), 5 user interface of the command classes. */
int RTENV_set_env(int environment);
int RTENV_ask_env(int* environment);

/* Pre-check and exit callbacks: the pre-check answers 1 to go on, 0 to stop. */
typedef int (*TQUI_callback_f)(void);
/* Launch function: started by the event loop; starts the command (usually UIFW_create_command). */
typedef int (*TQUI_launch_f)(void);
/* An event loop: runs the launch function. */
typedef int (*TQUI_event_loop_f)(TQUI_launch_f launch);

/* The host's event loop: runs the launch function once; answers its result. */
int UI_APP_event_loop(TQUI_launch_f launch);
/* Names the command class that the host's own launcher (UIFW_launch_named_command) starts. */
int UIFW_set_command_class(const char* class_name);
/* The host's launcher: starts the class named by UIFW_set_command_class. */
int UIFW_launch_named_command(void);

/* Enters the global event loop: the pre-check (null: go on) answers 1 to go on; then the loop (null:
   UI_APP_event_loop) runs the launch function (null: UIFW_launch_named_command); then the exit
   callback runs (also after a pre-check of 0, which skips the loop). Answers 0, or the launch
   function's non-zero result. */
int TQUI_enter_global_da2(TQUI_event_loop_f loop, TQUI_launch_f launch, TQUI_callback_f precheck,
                          TQUI_callback_f exit_cb);

/* Creates a command object of a class and runs it: the installed behaviour runs with the
   methodic object and the client data; answers its result (0 when none is installed). */
int UIFW_create_command(const char* class_name, void* methodic_object, void* client_data);
/* Runs a class on a builder object; returns when the command ends. */
int UIFW_run_command_on_object(const char* class_name, void* object);
/* The class running now, "" when none (name: 257 bytes). */
int UIFW_ask_current_command(char class_name[257]);

#ifdef __cplusplus
}

#include <functional>
#include <string>

namespace qx {

struct CommandContext {
    std::string class_name;
    void* methodic_object = nullptr; // the builder or methodic object, when given
    void* client_data = nullptr;
};

// What a command class does when started: its answer is the command's result.
using CommandBehaviour = std::function<int(const CommandContext&)>;

// Installs (replaces) the behaviour of a class name; an empty function removes it.
void install_command_behaviour(const std::string& class_name, CommandBehaviour behaviour);
bool has_command_behaviour(const std::string& class_name);
void clear_command_behaviours();

} // namespace qx
#endif

#endif
