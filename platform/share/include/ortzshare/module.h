/* The sibling's session services: application code, module start-up, registry, diagnostics and
   the model update with a failure message. */
#ifndef ORTZSHARE_MODULE_H
#define ORTZSHARE_MODULE_H

#ifdef __cplusplus
extern "C" {
#endif

/* The application code of the session (1 mold, 2 die, 3 die with its own file names,
   4 electrode), as the host reports it. */
int KVLSHARE_get_wizard_type(void);

/* Starts the module of an application for a command: opens a host programming session. 0, or the
   host's code when it cannot be opened (the command then ends). Match each successful start with
   ORTZSHARE_module_end. */
int ORTZSHARE_module_start(int application);
int ORTZSHARE_module_end(void);

/* Reads a registry value (key, value name) into value (size bytes, cut to fit). 0, or the host's
   code when there is none. */
int ORTZSHARE_ask_registry_value(const char* key, const char* name, char* value, int size);

/* The diagnostic output: a printf-style line written to the host's log. */
void ORTZSHARE_printf(const char* format, ...);

/* Updates the model. When the update fails, the model is first put back to the undo mark `mark`
   (0: no mark; the mark itself stays for the caller to delete), then a non-empty `message` is
   shown to the user. Returns the update's status (0 when it went through). */
int ZB_MODL_update(int mark, const char* message);

#ifdef __cplusplus
}
#endif

#endif
