// Environment variables, customer defaults, the registry and the start of programs.
#include "qx/environment.h"
#include "qx/files.h"
#include "qx/path.h"
#include "qx/testing.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <sys/stat.h>

using ortz::test::TempDir;

namespace {
// Resets the host before and after each test, so defaults, registry values and recorded starts set
// by one test never reach the next.
class HostEnvironment : public ::testing::Test {
protected:
    void SetUp() override { QX_TEST_reset_host(); }
    void TearDown() override {
        // The runner installed by the spreadsheet test captures a local by reference; clearing it
        // here keeps it from outliving that test.
        qx::set_spreadsheet_program_runner(nullptr);
        QX_TEST_reset_host();
    }
};
} // namespace

TEST_F(HostEnvironment, VariablesAreSeededFromTheProcessAndSetByTests) {
    ::setenv("QX_ENV_TEST_SEED", "seeded", 1);
    QX_TEST_reset_host(); // a fresh host reads the process's environment again
    char* value = nullptr;
    // The name is asked in lower case yet finds the variable set in upper case, so variable names
    // match regardless of case.
    EXPECT_EQ(QX_ENV_translate_variable("qx_env_test_seed", &value), 0);
    ASSERT_NE(value, nullptr);
    EXPECT_STREQ(value, "seeded");
    ::unsetenv("QX_ENV_TEST_SEED");

    EXPECT_EQ(QX_ENV_set_variable("TQII_TMP_DIR", "C:\\tmp"), 0);
    EXPECT_EQ(QX_ENV_translate_variable("TQII_TMP_DIR", &value), 0);
    ASSERT_NE(value, nullptr);
    // Keeps the pointer from the first read; the check two lines down expects it to still hold the
    // old text after the variable changes.
    const char* before = value;
    EXPECT_EQ(QX_ENV_set_variable("TQII_TMP_DIR", "C:\\other"), 0);
    EXPECT_STREQ(before, "C:\\tmp"); // a text handed out stays valid after a change
    // Setting a null value removes the variable; the next read still returns 0 but hands back a
    // null pointer rather than an error.
    EXPECT_EQ(QX_ENV_set_variable("TQII_TMP_DIR", nullptr), 0);
    EXPECT_EQ(QX_ENV_translate_variable("TQII_TMP_DIR", &value), 0);
    EXPECT_EQ(value, nullptr);

    // Arms a failure of the translate call with code 9, so the next read fails with 9 even for a
    // name the environment may hold.
    QX_TEST_fail_call("QX_ENV_translate_variable", 9, 1, 0);
    EXPECT_EQ(QX_ENV_translate_variable("PATH", &value), 9);
}

TEST_F(HostEnvironment, TypedReadsKeepThePresetWhenTheKeyIsMissingOrUnreadable) {
    qx::set_customer_default("KQ_StandardAutoUndo", "0");
    qx::set_customer_default("KQ_Flag_Words", " Yes ");
    qx::set_customer_default("KQ_HideObjectLayer", "250");
    qx::set_customer_default("KQ_StandardPositionXIncrement", "0.25");
    qx::set_customer_default("KQ_Broken", "12abc");

    // Each case puts the preset in the output first, then checks both the return code and what is
    // left in the output.
    struct Logical {
        const char* key;
        int preset;
        int want_rc;
        int want;
    } logicals[] = {
        {"KQ_StandardAutoUndo", 1, 0, 0},
        {"KQ_STANDARDAUTOUNDO", 1, QX_ERR_DEFAULT_NOT_FOUND, 1}, // the case of a name matters
        {"KQ_Flag_Words", 0, 0, 1},
        {"KQ_Broken", 1, QX_ERR_DEFAULT_BAD_VALUE, 1},
        {"KQ_HideObjectLayer", 0, 0, 1},
    };
    // Per the table, " Yes " with spaces around it reads as 1 and so does "250", while "12abc" and
    // a wrongly cased key fail and leave the preset as it was.
    for (const Logical& l : logicals) {
        int value = l.preset;
        EXPECT_EQ(QX_DEFAULTS_ask_logical(l.key, &value), l.want_rc) << l.key;
        EXPECT_EQ(value, l.want) << l.key;
    }

    // A missing key returns not-found and leaves the preset 111 untouched.
    int layer = 111;
    EXPECT_EQ(QX_DEFAULTS_ask_integer("KQ_Pocket_Temporary_Layer", &layer), QX_ERR_DEFAULT_NOT_FOUND);
    EXPECT_EQ(layer, 111);
    // The generic read with the integer kind gives the same result as the typed integer read.
    EXPECT_EQ(QX_DEFAULTS_ask_value("KQ_HideObjectLayer", QX_DEFAULT_INTEGER, &layer, 0), 0);
    EXPECT_EQ(layer, 250);
    // "0.25" is not an integer, so the read fails and layer keeps the 250 from the previous read.
    EXPECT_EQ(QX_DEFAULTS_ask_integer("KQ_StandardPositionXIncrement", &layer), QX_ERR_DEFAULT_BAD_VALUE);
    EXPECT_EQ(layer, 250);
    double increment = 0.5;
    EXPECT_EQ(QX_DEFAULTS_ask_real("KQ_StandardPositionXIncrement", &increment), 0);
    EXPECT_DOUBLE_EQ(increment, 0.25);
    // A missing real key leaves the 0.25 from the read just before.
    EXPECT_EQ(QX_DEFAULTS_ask_value("KQ_StandardPositionYIncrement", QX_DEFAULT_REAL, &increment, 0),
              QX_ERR_DEFAULT_NOT_FOUND);
    EXPECT_DOUBLE_EQ(increment, 0.25);
}

TEST_F(HostEnvironment, TextDefaultsAreCutToTheBufferAndPresetsStay) {
    // The list is 302 characters, longer than the 257-byte buffer it is read into.
    std::string list = "A," + std::string(300, 'b');
    qx::set_customer_default("KQ_Drawing_SectionViewNames", list);
    char buffer[257];
    // Filling the buffer with '#' makes a missing terminator show up as a wrong length.
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(QX_DEFAULTS_ask_value("KQ_Drawing_SectionViewNames", QX_DEFAULT_LIST, buffer, 257), 0);
    // 256 characters plus the terminator fill all 257 bytes: the text is cut, not refused.
    EXPECT_EQ(std::strlen(buffer), 256u);
    char preset[16] = "DESCRIPTION";
    EXPECT_EQ(QX_DEFAULTS_ask_text("KQ_TrimInforAttrName", preset, sizeof preset), QX_ERR_DEFAULT_NOT_FOUND);
    EXPECT_STREQ(preset, "DESCRIPTION");
    // A buffer size of 0 is refused as a bad argument even though the key exists.
    EXPECT_EQ(QX_DEFAULTS_ask_text("KQ_Drawing_SectionViewNames", preset, 0), QX_ERR_BAD_ARGUMENT);

    EXPECT_EQ(QX_DEFAULTS_set_value("KQ_TrimInforAttrName", "TRIM"), 0);
    EXPECT_EQ(QX_DEFAULTS_ask_text("KQ_TrimInforAttrName", preset, sizeof preset), 0);
    EXPECT_STREQ(preset, "TRIM");
    // Setting a null value deletes the default, so the next read reports not-found again.
    EXPECT_EQ(QX_DEFAULTS_set_value("KQ_TrimInforAttrName", nullptr), 0);
    EXPECT_EQ(QX_DEFAULTS_ask_text("KQ_TrimInforAttrName", preset, sizeof preset), QX_ERR_DEFAULT_NOT_FOUND);
}

TEST_F(HostEnvironment, DefaultsFileAndReset) {
    TempDir dir("qx-defaults");
    qx::map_drive("C:", dir.path());
    // The file holds "!" and "#" comment lines, a blank line, a line with no '=', spaces around an
    // '=', and a last line with no newline.
    dir.write("Defaults.txt", "! customer defaults\n# comment\nKQ_JQ_BOM_EXPORT = 2\n\nbroken line\n"
                              "KQ_File_Delete_Exclude_Attr=A,B\nKQ_Last=x");
    // Written as Defaults.txt and loaded as defaults.TXT, so the file name matches regardless of
    // case.
    EXPECT_EQ(QX_DEFAULTS_load_file("C:\\defaults.TXT"), 0);
    int value = 1;
    EXPECT_EQ(QX_DEFAULTS_ask_integer("KQ_JQ_BOM_EXPORT", &value), 0);
    // The spaces around '=' are dropped, so "KQ_JQ_BOM_EXPORT = 2" reads as 2.
    EXPECT_EQ(value, 2);
    char text[32];
    EXPECT_EQ(QX_DEFAULTS_ask_text("KQ_File_Delete_Exclude_Attr", text, sizeof text), 0);
    EXPECT_STREQ(text, "A,B");
    EXPECT_EQ(QX_DEFAULTS_ask_text("KQ_Last", text, sizeof text), 0);
    // The last line is taken even without a trailing newline.
    EXPECT_STREQ(text, "x");
    EXPECT_EQ(QX_DEFAULTS_load_file("C:\\none.txt"), QX_ERR_FILE_NOT_FOUND);
    // Hostile files are refused before anything blocks on them or fills the memory, and nothing
    // of them is taken.
    struct Hostile {
        const char* name;
        std::function<void(const std::filesystem::path&)> make;
        int code;
    };
    const Hostile hostile[] = {
        {"pipe.txt", [](const std::filesystem::path& f) { ASSERT_EQ(mkfifo(f.c_str(), 0644), 0); },
         QX_ERR_FILE_NOT_PLAIN},
        {"folder.txt", [](const std::filesystem::path& f) { std::filesystem::create_directory(f); },
         QX_ERR_FILE_IS_FOLDER},
        {"sparse.txt",
         [](const std::filesystem::path& f) {
             // The file starts with a valid line, so the not-found check below shows the load was
             // refused before any line was read.
             std::ofstream(f) << "KQ_Hostile=1\n";
             std::filesystem::resize_file(f, std::uintmax_t(10) << 30); // 10 GB, no block of it written
         },
         QX_ERR_FILE_TOO_LARGE},
    };
    for (const Hostile& h : hostile) {
        SCOPED_TRACE(h.name);
        h.make(dir.path() / h.name);
        EXPECT_EQ(QX_DEFAULTS_load_file(("C:\\" + std::string(h.name)).c_str()), h.code);
        EXPECT_EQ(QX_DEFAULTS_ask_text("KQ_Hostile", text, sizeof text), QX_ERR_DEFAULT_NOT_FOUND);
    }
    // A device path given directly, outside the drive mapping, is refused as not a plain file.
    EXPECT_EQ(QX_DEFAULTS_load_file("/dev/zero"), QX_ERR_FILE_NOT_PLAIN);

    QX_TEST_reset_host();
    // The reset drops everything the file loaded.
    EXPECT_EQ(QX_DEFAULTS_ask_integer("KQ_JQ_BOM_EXPORT", &value), QX_ERR_DEFAULT_NOT_FOUND);
}

// The host starts with seeded registry values; key paths match regardless of case, as the
// lower-case lookup shows.
TEST_F(HostEnvironment, RegistryIsSeededForTheProgramLookups) {
    char value[257];
    EXPECT_EQ(QX_REG_ask_value("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Office", "BinDirPath", value, 257),
              0);
    EXPECT_STREQ(value, "C:\\Program Files\\Office\\");
    EXPECT_EQ(
        QX_REG_ask_value("hkey_local_machine\\software\\microsoft\\windows nt", "SystemRoot", value, 257), 0);
    EXPECT_STREQ(value, "C:\\Windows");
    EXPECT_EQ(QX_REG_ask_value("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Office", "Excel\\InstallRoot\\path",
                               value, 257),
              QX_ERR_REG_NOT_FOUND);
    // A failed lookup leaves the output as an empty string.
    EXPECT_STREQ(value, "");

    // A value name with sub-keys is the same value as the longer key with the last name.
    EXPECT_EQ(QX_REG_set_value("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Office\\Excel\\InstallRoot", "path",
                               "D:\\Office\\"),
              0);
    EXPECT_EQ(QX_REG_ask_value("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Office", "Excel\\InstallRoot\\path",
                               value, 257),
              0);
    EXPECT_STREQ(value, "D:\\Office\\");
    // A null value deletes it, and the reset below brings the seeded value back.
    QX_REG_set_value("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Office", "BinDirPath", nullptr);
    EXPECT_EQ(QX_REG_ask_value("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Office", "BinDirPath", value, 257),
              QX_ERR_REG_NOT_FOUND);
    QX_TEST_reset_host();
    EXPECT_EQ(QX_REG_ask_value("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Office", "BinDirPath", value, 257),
              0);
}

// The quoted argument, which contains a space, reaches the runner without its quotes, and the
// runner's return of 0 becomes the spawn status.
TEST_F(HostEnvironment, TheSpreadsheetProgramRunsTheRunnerAndNothingElseRuns) {
    std::string seen;
    qx::set_spreadsheet_program_runner([&](const std::string& workbook) {
        seen = workbook;
        return 0;
    });
    int status = -1;
    EXPECT_EQ(QX_PROC_spawn("C:\\Program Files\\Office\\EXCEL.EXE \"C:\\lib\\My Register.xls\"", 1, &status),
              0);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(QX_PROC_ask_spawn_status(status), 0);
    EXPECT_EQ(seen, "C:\\lib\\My Register.xls");

    // A scripted status stands for the program: the runner is not called.
    seen.clear();
    // The scripted status 3 stands in for the run; any non-zero status makes the status check
    // report a failed process.
    QX_TEST_push_process_status(3);
    // The lower-case excel.exe still counts as the spreadsheet program, so that match ignores
    // case.
    EXPECT_EQ(QX_PROC_spawn("C:\\Program Files\\Office\\excel.exe \"C:\\lib\\a.xls\"", 1, &status), 0);
    EXPECT_EQ(status, 3);
    EXPECT_EQ(QX_PROC_ask_spawn_status(status), QX_ERR_PROC_FAILED);
    EXPECT_TRUE(seen.empty());

    // Any other program is only recorded.
    QX_PROC_spawn_options_t options;
    QX_PROC_init_spawn_options(&options);
    options.wait = 1;
    char program[QX_FILE_SPEC_BUFSIZE];
    // With option 3 a name without spaces comes back unquoted; the cases below show option 3
    // quoting one that has spaces.
    EXPECT_EQ(QX_PROC_format_program_name("C:\\Windows\\System32\\mspaint.exe", 3, program), 0);
    EXPECT_STREQ(program, "C:\\Windows\\System32\\mspaint.exe");
    EXPECT_EQ(QX_PROC_spawn_program(program, &options, "C:\\lib\\part.bmp", &status), 0);
    // The command returns 0 but is only recorded under the program name "rm", never run.
    EXPECT_EQ(QX_PROC_spawn("rm -rf /tmp/never", 1, &status), 0);

    auto starts = qx::process_starts();
    // Four starts in call order: the runner run, the scripted one, the paint program and rm; only
    // the first ran.
    ASSERT_EQ(starts.size(), 4u);
    EXPECT_EQ(starts[0].program, "C:\\Program Files\\Office\\EXCEL.EXE");
    EXPECT_TRUE(starts[0].ran);
    EXPECT_FALSE(starts[1].ran);
    EXPECT_EQ(starts[2].program, "C:\\Windows\\System32\\mspaint.exe");
    ASSERT_EQ(starts[2].arguments.size(), 1u);
    EXPECT_EQ(starts[2].arguments[0], "C:\\lib\\part.bmp");
    EXPECT_FALSE(starts[2].ran);
    EXPECT_EQ(starts[3].program, "rm");
    EXPECT_FALSE(starts[3].ran);
}

TEST_F(HostEnvironment, ProgramNameFormattingAndRefusals) {
    char out[QX_FILE_SPEC_BUFSIZE];
    struct Case {
        const char* name;
        int option;
        int rc;
        const char* want;
    } cases[] = {
        {"C:\\a b\\p.exe", 3, 0, "\"C:\\a b\\p.exe\""},
        {"p.exe", 2, 0, "\"p.exe\""},
        {"p.exe", 1, 0, "p.exe"},
        {"p.exe", 9, QX_ERR_PROC_BAD_NAME, ""},
        {"", 1, QX_ERR_PROC_BAD_NAME, ""},
    };
    // On each refused name the output is left as an empty string.
    for (const Case& c : cases) {
        EXPECT_EQ(QX_PROC_format_program_name(c.name, c.option, out), c.rc) << c.name;
        EXPECT_STREQ(out, c.want) << c.name;
    }
    int status = 0;
    // A command of blanks names no program and is refused.
    EXPECT_EQ(QX_PROC_spawn("   ", 1, &status), QX_ERR_PROC_BAD_NAME);
    QX_TEST_fail_call("QX_PROC_spawn", 44, 1, 0);
    EXPECT_EQ(QX_PROC_spawn("x.exe", 1, &status), 44);
    // Neither the refused command nor the armed failure left a recorded start.
    EXPECT_TRUE(qx::process_starts().empty());
}
