// Session script command "concept-entry ENTRY [TITLE]": the standard-part command that runs next
// was started by the concept-design command ENTRY (such as "TQMOLD_STANDARD_PART"), which lets
// its dialog offer what only that start offers (the registration of new parts); "none" clears it.
#include "session_registration.h"

#include "qx/concept.h"

namespace ortzhost {

void add_registration_commands(Session& session) {
    session.add_command(
        "concept-entry",
        [&session](const Line& l) {
            const bool none = l.args[0] == "none";
            QX_TOOLING_CD_set_entry_record(none ? nullptr : l.args[0].c_str(),
                                           l.args.size() > 1 ? l.args[1].c_str() : "");
            session.out() << "concept-design entry " << l.args[0] << "\n";
            return int(kExitOk);
        },
        [](const Line& l) {
            return l.args.size() == 1 || l.args.size() == 2
                       ? std::string()
                       : std::string("usage: concept-entry ENTRY [TITLE]");
        });
}

} // namespace ortzhost
