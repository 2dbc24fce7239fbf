// The session-script reader and the option parser of ortzhost.
#include "options.h"
#include "session.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace ortzhost;

// Each case's command is the first word; args are the remaining words with quotes removed and \"
// unescaped; rest is the raw text after the command and its following blanks. For example, "  echo
// two   words " gives command "echo", args {"two","words"} and rest "two   words ", so inner and
// trailing blanks are kept.
TEST(SplitLine, WordsQuotesAndRest) {
    struct Case {
        const char* text;
        const char* command;
        std::vector<std::string> args;
        const char* rest;
    };
    // An empty quoted word still counts as one argument, and a tab separates words as a blank
    // does.
    const Case cases[] = {
        {"call KQ_BOM_entry", "call", {"KQ_BOM_entry"}, "KQ_BOM_entry"},
        {"  echo  two   words ", "echo", {"two", "words"}, "two   words "},
        {"set NAME \"a b \\\"c\\\"\"", "set", {"NAME", "a b \"c\""}, "NAME \"a b \\\"c\\\"\""},
        {"x \"\"", "x", {""}, "\"\""},
        {"\tcall\tA", "call", {"A"}, "A"},
    };
    for (const Case& c : cases) {
        Line line;
        std::string error;
        // ASSERT stops at the first case that fails, and streaming the text names that case in the
        // failure message.
        ASSERT_TRUE(split_line(c.text, line, error)) << c.text;
        EXPECT_EQ(line.command, c.command) << c.text;
        EXPECT_EQ(line.args, c.args) << c.text;
        EXPECT_EQ(line.rest, c.rest) << c.text;
    }
    Line line;
    std::string error;
    // A quote left open makes split_line return false and put its reason in error.
    EXPECT_FALSE(split_line("echo \"open", line, error));
    EXPECT_EQ(error, "unclosed quote");
}

TEST(Options, ParsesAndRejects) {
    Options o;
    std::string error;
    // argc counts argv[0] as the program name, so 8 covers all eight words here; the one word that
    // is not an option becomes the script path.
    const char* ok[] = {"ortzhost", "--app", "die", "--data", "/d", "--lib", "/l.so", "s.ortz"};
    ASSERT_TRUE(parse_options(8, ok, o, error)) << error;
    EXPECT_EQ(o.app, "die");
    EXPECT_EQ(o.data_dir, "/d");
    EXPECT_EQ(o.lib_path, "/l.so");
    EXPECT_EQ(o.script_path, "s.ortz");
    // In this parser's table the application "die" has code 2.
    EXPECT_EQ(app_code_of(o.app), 2);

    const char* with_transcript[] = {"ortzhost", "--transcript", "t.txt", "s.ortz"};
    ASSERT_TRUE(parse_options(4, with_transcript, o, error)) << error;
    EXPECT_EQ(o.transcript_path, "t.txt");

    // --help is accepted without a script, whereas the first bad case below fails with "no session
    // script given".
    const char* help[] = {"ortzhost", "--help"};
    ASSERT_TRUE(parse_options(2, help, o, error));
    EXPECT_TRUE(o.help);

    struct Bad {
        std::vector<const char*> argv;
        const char* message;
    };
    // Each bad argv is paired with the exact error text parse_options must leave in error.
    const Bad bad[] = {
        {{"ortzhost"}, "no session script given"},
        {{"ortzhost", "--app", "cam", "s"}, "unknown application 'cam' (mold, die, die3, electrode)"},
        {{"ortzhost", "--lib"}, "option --lib needs a value"},
        {{"ortzhost", "--bogus", "s"}, "unknown option --bogus"},
        {{"ortzhost", "a", "b"}, "only one session script may be given"},
    };
    for (const Bad& b : bad) {
        // b.argv.size() supplies argc, and data() supplies the const char* array.
        EXPECT_FALSE(parse_options(int(b.argv.size()), b.argv.data(), o, error));
        EXPECT_EQ(error, b.message);
    }
}

TEST(Session, UnknownCommandNamesTheLineAndRunsNothing) {
    Options options;
    Library library;
    std::ostringstream out, err;
    Session session(options, library, out, err);
    int rc = session.run_text("echo first\n\n# note\nfrobnicate now\n", "demo.ortz");
    EXPECT_EQ(rc, kExitUsage);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(err.str(), "ortzhost: demo.ortz:4: unknown command 'frobnicate'\n");
}

// The library never loaded, so a call line fails with kExitLibrary and names the missing entry.
TEST(Session, MissingLibraryAndMissingEntryAreReported) {
    Library library;
    std::string error;
    EXPECT_FALSE(library.load("/nonexistent/libnothing.so", error));
    EXPECT_NE(error.find("cannot load library /nonexistent/libnothing.so"), std::string::npos);

    Options options;
    std::ostringstream out, err;
    Session session(options, library, out, err);
    EXPECT_EQ(session.run_text("call KQ_NOTHING_entry\n", "s"), kExitLibrary);
    EXPECT_EQ(err.str(), "ortzhost: s:1: no command entry 'KQ_NOTHING_entry' in the library\n");
    // A fresh error stream lets the unreadable-script message be compared on its own; that message
    // carries no line number.
    std::ostringstream err2;
    Session session2(options, library, out, err2);
    EXPECT_EQ(session2.run_file("/nonexistent/script.ortz"), kExitUsage);
    EXPECT_EQ(err2.str(), "ortzhost: cannot read session script /nonexistent/script.ortz\n");
}

// The project commands' words are checked with the rest of the script: a malformed line names
// itself and nothing runs.
TEST(Session, ProjectCommandFormsAreCheckedBeforeAnythingRuns) {
    struct Bad {
        const char* line;
        const char* usage;
    } bad[] = {
        {"pocket-dialog cut with tool", "usage: pocket-dialog cut|remove PLATE... with TOOL..."},
        {"pocket-dialog cut plate with", "usage: pocket-dialog cut|remove PLATE... with TOOL..."},
        {"pocket-dialog show plate with tool", "usage: pocket-dialog cut|remove PLATE... with TOOL..."},
        {"plist-move 290", "usage: plist-move X Y"},
        {"plist-move right 34", "usage: plist-move X Y"},
        {"workbook-rows", "usage: workbook-rows FILE"},
        {"unused-parts all", "usage: unused-parts [delete]"},
        {"id-symbols now", "usage: id-symbols"},
    };
    for (const Bad& b : bad) {
        // New options, library and streams for each case keep one case's output out of the next.
        Options options;
        Library library;
        std::ostringstream out, err;
        Session session(options, library, out, err);
        EXPECT_EQ(session.run_text(std::string("echo first\n") + b.line + "\n", "s"), kExitUsage) << b.line;
        EXPECT_EQ(out.str(), "") << b.line;
        EXPECT_EQ(err.str(), std::string("ortzhost: s:2: ") + b.usage + "\n") << b.line;
    }
}
