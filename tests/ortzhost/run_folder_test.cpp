// The run folders of ortzhost: a run that crashed or was killed leaves its folder, the next run
// removes it; folders of runs still going, and anything else, stay.
#include "run_folder.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

TEST(OrtzhostRunFolder, FoldersOfEndedRunsAreRemoved) {
    ortz::test::TempDir temp{"run_folders"};
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) ::_exit(0);
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    const std::string ended = "ortzhost-" + std::to_string(child) + "-a1B2c3";
    const std::string mine = "ortzhost-" + std::to_string(::getpid()) + "-a1B2c3";
    for (const std::string& name : {ended, mine, std::string("ortzhost-1-a1B2c3"),
                                    std::string("ortzhost-a1B2c3"), std::string("other")}) {
        fs::create_directories(temp / name / "inside");
    }
    // A link of that form is never followed.
    const std::string link = "ortzhost-" + std::to_string(child) + "-zzzzzz";
    fs::create_directory_symlink(temp / "other", temp / link);

    EXPECT_EQ(ortzhost::remove_stale_run_folders(temp.path()), 1);
    EXPECT_FALSE(fs::exists(temp / ended));
    for (const std::string& kept : {mine, std::string("ortzhost-1-a1B2c3"), std::string("ortzhost-a1B2c3"),
                                    std::string("other/inside")})
        EXPECT_TRUE(fs::exists(temp / kept)) << kept;
    EXPECT_TRUE(fs::is_symlink(temp / link));
}

// A run makes its folder with its process id and removes it at the end.
TEST(OrtzhostRunFolder, ARunRemovesItsOwnFolder) {
    fs::path made;
    const fs::path before = fs::current_path();
    {
        ortzhost::Options options;
        ortzhost::RunFolder run(options);
        made = run.folder();
        ASSERT_FALSE(made.empty());
        EXPECT_EQ(made.filename().string().rfind("ortzhost-" + std::to_string(::getpid()) + "-", 0), 0u);
        EXPECT_EQ(fs::current_path(), made);
    }
    EXPECT_FALSE(fs::exists(made));
    EXPECT_EQ(fs::current_path(), before);
}

} // namespace
