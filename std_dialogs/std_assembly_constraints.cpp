// The assembly constraints that tie a standard-part occurrence to its neighbours, deleted before
// the part is removed.
#include "ortzcomint/std_dialog.h"

#include "qx/journal.h"
#include "qx/journal_tooling.h"
#include "qx/mating.h"
#include "qx/memory.h"
#include "qx/session.h"
#include "qx/undo.h"

#include <vector>

int DeleteStandardPartAssemblyConstraints(tag_t occurrence) {
    if (occurrence == 0) return 0;
    int n = 0;
    tag_t* list = nullptr;
    if (int rc = QX_POSN_ask_direct_constraints(occurrence, &n, &list)) return rc;
    std::vector<tag_t> constraints(list, list + (list != nullptr ? n : 0));
    QX_free(list);
    if (constraints.empty()) return 0;
    qx::UpdateManager* update = nullptr;
    int mark = 0;
    try {
        update = qx::Session::GetSession()->Collection<qx::UpdateManager>("Update");
        if (update == nullptr) return -1;
        // Without a mark to go back to, a half-done delete could not be taken back: nothing is done.
        if (int rc = UNDO_TQ_set_mark(QX_UNDO_invisible, nullptr, &mark)) return rc;
        update->ClearDeleteList();
        update->AddToDeleteList(constraints);
        update->DoUpdate(mark);
        if (mark != 0) UNDO_TQ_delete_mark(mark, nullptr);
        return 0;
    } catch (const qx::HostError& e) {
        // Nothing half done stays: the list is emptied and the model goes back to the mark.
        if (update != nullptr) update->ClearDeleteList();
        if (mark != 0) {
            UNDO_TQ_undo_to_mark(mark, nullptr);
            UNDO_TQ_delete_mark(mark, nullptr);
        }
        QX_LOG_write_error(e.Code(), "DeleteStandardPartAssemblyConstraints", e.what());
        return e.Code() != 0 ? e.Code() : -1;
    }
}
