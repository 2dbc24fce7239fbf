// Dialogs and brackets of the host's own: the message object's error box, the simple mating
// dialog with the learned mating conditions of parts, the redefine-constraints command class run
// with undo, the special user-interface bracket and the manager's create-part-name dialog.
#include "qx/command_class.h"
#include "qx/parts.h"
#include "qx/styler.h"
#include "qx/ui.h"
#include "qx/undo.h"

#include "model/faults.h"
#include "model/objects.h"
#include "model/state.h"
#include "ui/ui_session.h"

#include <map>
#include <optional>
#include <string>

using namespace qx;

namespace {

// Learned mating conditions by part; part of the model, so an undo puts them back.
struct LearnedMatingStore {
    // Maps a part's tag to its learned mating count. Setting a count of zero erases the entry, so
    // the map only holds positive counts, and a missing entry reads as 0.
    std::map<Tag, int> count;
};

using ui::str;
using ui::take;

} // namespace

// Records the text as an Error transcript entry and always returns 0.
extern "C" int mtMessage(const char* text) {
    QX_CHECK_FAIL("mtMessage");
    transcript_add(TranscriptKind::Error, "", str(text));
    return 0;
}

// ---- mating ----

extern "C" int QX_ASSEM_ask_learned_mating(tag_t part, int* count) {
    QX_CHECK_FAIL("QX_ASSEM_ask_learned_mating");
    if (count == nullptr) return QX_UI_ERR_BAD_ARGUMENT;
    *count = 0;
    // The count was zeroed just above, so a dead or invalid tag still leaves 0 in the caller's
    // variable.
    if (alive_object(part) == nullptr) return QX_ERR_invalid_tag;
    const auto& m = state<LearnedMatingStore>().count;
    auto it = m.find(part);
    if (it != m.end()) *count = it->second;
    return 0;
}

extern "C" int QX_ASSEM_set_learned_mating(tag_t part, int count) {
    QX_CHECK_FAIL("QX_ASSEM_set_learned_mating");
    if (alive_object(part) == nullptr) return QX_ERR_invalid_tag;
    // The tag is checked before the count, so a bad tag with a negative count reports the bad tag.
    if (count < 0) return QX_UI_ERR_BAD_ARGUMENT;
    auto& m = state<LearnedMatingStore>().count;
    // Erasing at zero keeps the map free of zero entries; asking again then falls through to the
    // default of 0.
    if (count == 0)
        m.erase(part);
    else
        m[part] = count;
    return 0;
}

extern "C" int QX_ASSEM_simple_mating_dialog(tag_t instance, int* answer, int* flag) {
    QX_CHECK_FAIL("QX_ASSEM_simple_mating_dialog");
    if (answer == nullptr || flag == nullptr) return QX_UI_ERR_BAD_ARGUMENT;
    if (alive_object(instance) == nullptr) return QX_ERR_invalid_tag;
    transcript_add(TranscriptKind::DialogShown, "simple mating", "instance " + std::to_string(instance));
    // Uses the queued answer only if the front of the queue is a Mating answer. Otherwise take
    // notes a default, and the caller sees -4 with flag 0.
    std::optional<Answer> a =
        take({Answer::Mating}, "QX_ASSEM_simple_mating_dialog", "simple mating: cancelled");
    *answer = a ? a->number : -4;
    *flag = a && a->flag ? 1 : 0;
    transcript_add(TranscriptKind::DialogClosed, "simple mating",
                   "response " + std::to_string(*answer) + (*flag ? " flag" : ""));
    return 0;
}

extern "C" int QX_UI_run_redefine_constraints(const QX_UI_redefine_constraints_t* setup, int* result) {
    QX_CHECK_FAIL("QX_UI_run_redefine_constraints");
    // A null constraints pointer is allowed only when the count is zero.
    if (setup == nullptr || result == nullptr || setup->n_constraints < 0 ||
        (setup->n_constraints > 0 && setup->constraints == nullptr))
        return QX_UI_ERR_BAD_ARGUMENT;
    *result = 0;
    int mark = 0;
    // The undo mark is set before the command runs so a failed run can be rolled back. If setting
    // the mark fails, its code is returned and nothing runs.
    if (int rc = UNDO_TQ_set_mark(QX_UNDO_visible, "Redefine Constraints", &mark)) return rc;
    // The constraint tags are copied into a vector only so tags_text can print them.
    std::vector<std::uint32_t> shown(setup->constraints, setup->constraints + setup->n_constraints);
    transcript_add(TranscriptKind::CommandClass, QX_UI_REDEFINE_CONSTRAINTS_CLASS,
                   "component " + std::to_string(setup->component) + " constraints " + ui::tags_text(shown) +
                       " switches " + std::to_string(setup->switches[0]) + " " +
                       std::to_string(setup->switches[1]));
    *result = UIFW_run_command_on_object(QX_UI_REDEFINE_CONSTRAINTS_CLASS,
                                         const_cast<QX_UI_redefine_constraints_t*>(setup));
    // On a nonzero result, the model is rolled back to the mark and the mark is removed, and the
    // codes these calls return are ignored. The function still returns 0, so failure is seen only
    // through result. On success the mark stays as a visible undo step.
    if (*result != 0) {
        UNDO_TQ_undo_to_mark(mark, nullptr);
        UNDO_TQ_delete_mark(mark, nullptr);
    }
    return 0;
}

extern "C" int QX_UI_run_host_dialog(const char* name, int* response) {
    QX_CHECK_FAIL("QX_UI_run_host_dialog");
    if (response == nullptr) return QX_UI_ERR_BAD_ARGUMENT;
    const std::string n = str(name);
    transcript_add(TranscriptKind::DialogShown, n, n);
    // With no Response answer at the front of the queue, the dialog reads as cancelled.
    std::optional<Answer> a = take({Answer::Response}, "QX_UI_run_host_dialog", n + ": cancelled");
    *response = a ? a->number : QX_STYLER_RESPONSE_CANCEL;
    transcript_add(TranscriptKind::DialogClosed, n, "response " + std::to_string(*response));
    return 0;
}

// ---- brackets ----

extern "C" int QX_UI_enter_special_bracket(void) {
    QX_CHECK_FAIL("QX_UI_enter_special_bracket");
    // The depth is kept in the session, so it is cleared along with it by the reset hook.
    ++ui::session().special_bracket_depth;
    transcript_add(TranscriptKind::CommandClass, "special UI", "entered");
    return 0;
}

extern "C" int QX_UI_leave_special_bracket(void) {
    QX_CHECK_FAIL("QX_UI_leave_special_bracket");
    // Leaving at depth 0 fails and leaves the depth unchanged, so the count never goes negative.
    if (ui::session().special_bracket_depth == 0) return QX_UI_ERR_NOT_ENTERED;
    --ui::session().special_bracket_depth;
    transcript_add(TranscriptKind::CommandClass, "special UI", "left");
    return 0;
}

extern "C" int QX_UI_ask_special_bracket_depth(int* depth) {
    if (depth == nullptr) return QX_UI_ERR_BAD_ARGUMENT;
    *depth = ui::session().special_bracket_depth;
    return 0;
}

// ---- the manager's create-part-name dialog ----

extern "C" int QX_PDM_create_part_name_dialog(const char* title, const char* default_number, char file[257],
                                              int* response) {
    QX_CHECK_FAIL("QX_PDM_create_part_name_dialog");
    if (file == nullptr || response == nullptr) return QX_UI_ERR_BAD_ARGUMENT;
    // The file and response are cleared before the manager check, so every early return leaves an
    // empty file and a cancel response.
    file[0] = '\0';
    *response = QX_UI_FILE_CANCEL;
    int active = 0;
    if (QX_PDM_is_active(&active) != 0 || !active) return QX_UI_ERR_NOT_MANAGED;
    // A null or empty title falls back to "Create Part Name".
    const std::string t = title && *title ? title : "Create Part Name";
    transcript_add(TranscriptKind::FileBox, t, "proposed " + str(default_number));
    std::optional<Answer> a =
        take({Answer::File, Answer::Response}, "QX_PDM_create_part_name_dialog", t + ": cancelled");
    // If there is no answer, or a plain Response answer, only the response is set and no file is
    // produced.
    if (!a || a->kind == Answer::Response) {
        *response = a ? a->number : QX_UI_FILE_CANCEL;
        transcript_add(TranscriptKind::FileBox, t, "response " + std::to_string(*response));
        return 0;
    }
    *response = a->response;
    if (*response != QX_UI_FILE_OK) {
        transcript_add(TranscriptKind::FileBox, t, "response " + std::to_string(*response));
        return 0;
    }
    // The text is split at the manager's revision separator. The buffer is preset to "/", and the
    // ask call's code is ignored. For example, "1234/B" gives number "1234" and revision "B". An
    // empty separator means the text is never split.
    std::string number = a->text, revision;
    char separator[8] = "/";
    QX_PDM_ask_revision_separator(separator);
    const std::size_t at = *separator ? number.find(separator) : std::string::npos;
    if (at != std::string::npos) {
        revision = number.substr(at + std::char_traits<char>::length(separator));
        number.erase(at);
    }
    // An empty number asks the manager for a new number and revision. The returned revision is
    // used only if the text gave none, so "/C" yields the new number with revision "C".
    if (number.empty()) {
        char n[QX_NAME_BUFSIZE] = "", r[QX_NAME_BUFSIZE] = "";
        if (int rc = QX_PDM_ask_new_part_number(n, r)) return rc;
        number = n;
        if (revision.empty()) revision = r;
    }
    // Any revision still empty after this defaults to "A".
    if (revision.empty()) revision.assign(1, 'A');
    char encoded[QX_FSPEC_BUFSIZE] = "";
    // The file name is encoded before the part is registered, so a failed encode registers
    // nothing. Either failure returns its code with response set to cancel and an empty file.
    if (int rc = QX_PDM_encode_part_filename(number.c_str(), revision.c_str(), encoded)) {
        *response = QX_UI_FILE_CANCEL;
        return rc;
    }
    if (int rc = QX_PDM_register_part(number.c_str(), revision.c_str())) {
        *response = QX_UI_FILE_CANCEL;
        return rc;
    }
    // Copies at most 256 characters plus the terminator into the 257-byte file buffer.
    ui::copy_bounded(file, 257, encoded);
    transcript_add(TranscriptKind::FileBox, t, "response 2 " + number + str(separator) + revision);
    return 0;
}
