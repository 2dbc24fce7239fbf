// Section walks of the engine over sheets whose rows may be null: such rows are passed over.
#include "engine_fixture.h"
#include "sheet_rows_fixture.h"

#include "ortzcomint/die_refsets.h"
#include "ortzcomint/std_cascade.h"
#include "ortzcomint/std_formulas.h"
#include "ortzcomint/std_interpart_update.h"
#include "qx/attributes.h"

namespace {

using ortz::test::MemorySheet;
using Strings = std::vector<std::string>;

class NullRows : public EngineFixture {};

TEST_F(NullRows, SectionWalksPassThemOver) {
    tag_t part = make("part.prt");
    ASSERT_EQ(ASSY_set_work_part(part), 0);
    MemorySheet sheet({Strings{"PARAMETERS"}, Strings{"D", "L"}, Strings{"6", "20"}, Strings{"END"},
                       Strings{"INTER_TABLE"}, std::nullopt, Strings{"END"}, Strings{"INTER_PART"},
                       std::nullopt, Strings{"END"}, std::nullopt, Strings{"PROFILE_TYPE", "RECT"},
                       std::nullopt, Strings{"FALSE_ATTRIBUTES"}, std::nullopt, Strings{"::BLOCK", "VALUE"}});
    std::vector<std::string> names{"D"}, values{"6"};
    EXPECT_EQ(zb_std_inter_table_value(sheet.get(), names, values), 0);
    EXPECT_EQ(zb_std_inter_part(0, sheet.get(), names, values), 0);
    EXPECT_EQ(zb_read_interpart_sheet(sheet.get(), nullptr, nullptr), 0);
    // The false-body row and the profile row lie past null rows; the walks reach them: the row is
    // applied (to a part without that body: 0, where a section without a row gives -1) and the
    // profile is read (RECT is type 2).
    EXPECT_EQ(SVX_INSERT_apply_flase_attr_section(sheet.get(), part, "FALSE_ATTRIBUTES"), 0);
    EXPECT_EQ(SVX_DGN_ask_insert_group_type(sheet.get()), 2);
}

} // namespace
