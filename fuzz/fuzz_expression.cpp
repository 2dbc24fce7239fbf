// Expression parser and evaluator: any bytes as a right side give a value or a host code, never a
// crash or a leak; a right side that is accepted as an expression evaluates the same way.
#include "model/parts.h"
#include "qx/expressions.h"
#include "qx/memory.h"
#include "qx/testing.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

qx::Tag setup() {
    QX_TEST_reset_host();
    auto make_part = [](const char* spec) {
        qx::ObjectHeader& header = qx::new_object(qx::kPartType, 0, qx::kNullTag, spec);
        qx::PartRecord record;
        record.tag = header.tag;
        record.file_spec = spec;
        qx::part_store().parts[header.tag] = record;
        return header.tag;
    };
    qx::Tag part = make_part("C:\\fuzz\\main.prt");
    qx::Tag other = make_part("C:\\fuzz\\other.prt");
    qx::part_store().work_part = part;
    tag_t exp = 0;
    QX_EXP_create_in_part(part, "L=10", &exp);
    QX_EXP_create_in_part(part, "W=L/2", &exp);
    QX_EXP_create_in_part(part, "T=\"text\"", &exp);
    QX_EXP_create_in_part(other, "X=3", &exp);
    return part;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qx::Tag part = setup();
    std::string rhs(reinterpret_cast<const char*>(data), size);
    double value = 0;
    int rc = QX_EXP_evaluate_text(part, rhs.c_str(), &value);
    if (rc != 0 && (rc < QX_EXP_ERR_SYNTAX || rc > QX_EXP_ERR_CIRCULAR)) std::abort();

    // As an expression: create, evaluate, rename a name it uses, update, delete.
    tag_t exp = 0;
    if (QX_EXP_create_nameless(part, rhs.c_str(), &exp) == 0) {
        double again = 0;
        int rc2 = QX_EXP_ask_value(exp, &again);
        if (rc2 != rc) std::abort();
        tag_t l = 0;
        QX_EXP_ask_tag_of_name(part, "L", &l);
        QX_EXP_rename(l, "Length");
        char* text = nullptr;
        if (QX_EXP_ask_definition(exp, &text) == 0) QX_free(text);
        QX_MODL_update();
        if (QX_EXP_delete(exp) != 0) std::abort();
    }
    return 0;
}
