// Part files a shared folder or an unlucky disk can hand the host: a save that cannot finish
// keeps the old file; pipes, devices, cyclic assemblies, unreadable kernel texts and singular
// placements are refused with a code, never a hang or a crash.
#include "core_fixture.h"
#include "model/long_open.h"
#include "qx/assemblies.h"
#include "qx/attributes.h"
#include "qx/core_types.h"
#include "qx/files.h"
#include "qx/memory.h"
#include "qx/modeling.h"
#include "qx/parts.h"
#include "qx/session.h"
#include "qx/testing.h"
#include "qx/transcript.h"
#include "qx/whole_files.h"
#include "support/kill_at_rename.h"
#include "support/temp_dir.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using nlohmann::json;

class HostileFiles : public CoreFixture {
protected:
    // A saved part with a block, its file read back as JSON.
    json saved_block(const std::string& name) {
        tag_t part = make(name);
        double corner[3] = {0, 0, 0};
        const char* lengths[3] = {"10", "20", "30"};
        tag_t feature = NULL_TAG;
        EXPECT_EQ(QX_MODL_create_block(corner, nullptr, lengths, &feature), 0);
        EXPECT_EQ(QX_PART_save(part), 0);
        EXPECT_EQ(QX_PART_close_all(), 0);
        return json::parse(ortz::test::read_file(dir / name));
    }
    int open(const std::string& name) {
        tag_t part = NULL_TAG;
        QX_PART_load_status_t status;
        const int rc = QX_PART_open(spec(name).c_str(), &part, &status);
        QX_PART_free_load_status(&status);
        EXPECT_EQ(rc == 0, part != NULL_TAG) << name;
        return rc;
    }
    std::vector<std::string> leftovers() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir.path()))
            if (e.path().filename().string().front() == '.') names.push_back(e.path().filename().string());
        return names;
    }
};

// The disk fills up during the save (a file size limit stands in for it): the old file stays
// whole and nothing else is left in the folder.
TEST_F(HostileFiles, AFailedSaveKeepsTheOldFile) {
    tag_t part = make("top.prt");
    ASSERT_EQ(QX_ATTR_assign_string(part, "ZB_TOP", "1"), 0);
    ASSERT_EQ(QX_PART_save(part), 0);
    const std::string before = ortz::test::read_file(dir / "top.prt");
    for (int i = 0; i < 400; ++i)
        ASSERT_EQ(
            QX_ATTR_assign_string(part, ("NOTE_" + std::to_string(i)).c_str(), std::string(40, 'x').c_str()),
            0);

    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    auto* old_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const int rc = QX_PART_save(part);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, old_handler);
    EXPECT_EQ(rc, QX_ERR_write_failed);
    EXPECT_EQ(ortz::test::read_file(dir / "top.prt"), before);
    EXPECT_EQ(leftovers(), std::vector<std::string>{});

    // A read-only part file is refused as the host's copy and delete refuse it, and kept.
    std::filesystem::permissions(dir / "top.prt", std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::remove);
    EXPECT_EQ(QX_PART_save(part), QX_ERR_FILE_READ_ONLY);
    EXPECT_EQ(ortz::test::read_file(dir / "top.prt"), before);
    EXPECT_EQ(leftovers(), std::vector<std::string>{});
    std::filesystem::permissions(dir / "top.prt", std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);

    // With room again the save succeeds.
    ASSERT_EQ(QX_PART_save(part), 0);
    EXPECT_NE(ortz::test::read_file(dir / "top.prt"), before);
    EXPECT_EQ(leftovers(), std::vector<std::string>{});
}

// A save killed at its rename (the host killed there in a child process) or whose rename fails:
// the old file stays whole; the working file a kill leaves goes with the next save into the
// folder, and a link planted in a part file's place is replaced, not written through.
TEST_F(HostileFiles, ASaveCutAtItsRenameKeepsTheOldFileAndLeavesNothingAfterTheNextSave) {
    tag_t part = make("top.prt");
    ASSERT_EQ(QX_PART_save(part), 0);
    const std::string before = ortz::test::read_file(dir / "top.prt");
    ASSERT_EQ(QX_ATTR_assign_string(part, "ZB_TOP", "changed"), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ortz::test::kill_at_rename(1);
        QX_PART_save(part);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    EXPECT_EQ(ortz::test::read_file(dir / "top.prt"), before);
    // Its working file, and the folder's lock file it held (the lock itself ended with it).
    EXPECT_EQ(leftovers().size(), 2u);

    QX_TEST_fail_call("QX_FILE_put_in_place", QX_ERR_FILE_ACCESS, 1, 0);
    EXPECT_NE(QX_PART_save(part), 0);
    EXPECT_EQ(ortz::test::read_file(dir / "top.prt"), before);
    EXPECT_EQ(leftovers(), std::vector<std::string>{}); // the killed save's working file went too

    // A link to another file is a change on disk since the part was read: the save is refused and
    // writes nothing anywhere. A link to a file that reads as the part did is replaced, not written
    // through.
    ortz::test::TempDir outside{"hostile_outside"};
    std::ofstream(outside / "owned.prt") << "not a part of this project";
    std::filesystem::remove(dir / "top.prt");
    std::filesystem::create_symlink(outside / "owned.prt", dir / "top.prt");
    EXPECT_EQ(QX_PART_save(part), QX_ERR_part_file_changed);
    EXPECT_EQ(ortz::test::read_file(outside / "owned.prt"), "not a part of this project");
    std::ofstream(outside / "owned.prt", std::ios::trunc) << before;
    ASSERT_EQ(QX_PART_save(part), 0);
    EXPECT_FALSE(std::filesystem::is_symlink(dir / "top.prt"));
    EXPECT_EQ(ortz::test::read_file(outside / "owned.prt"), before);
}

// Reading a pipe, a device or an endless file as a part never returns; they are refused.
TEST_F(HostileFiles, OnlyRegularFilesOfBoundedSizeAreRead) {
    ASSERT_EQ(mkfifo(spec("pipe.prt").c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", dir / "zero.prt");
    for (const char* name : {"pipe.prt", "zero.prt"}) {
        EXPECT_EQ(open(name), QX_ERR_bad_part_file) << name;
        int n = 0;
        char** children = nullptr;
        EXPECT_EQ(QX_PART_ask_file_child_names(spec(name).c_str(), &n, &children), QX_ERR_bad_part_file);
        QX_ATTR_info_t* info = nullptr;
        EXPECT_EQ(QX_ATTR_read_part_file_attributes(spec(name).c_str(), &n, &info), QX_ERR_bad_part_file);
    }
    // A component that names the device: the parent opens, the component is reported.
    tag_t top = make("top.prt");
    tag_t child = make("child.prt");
    ASSERT_EQ(QX_PART_save(child), 0);
    tag_t instance = NULL_TAG;
    ASSERT_EQ(QX_ASSEM_add_part_to_assembly(top, spec("child.prt").c_str(), "", "C", nullptr, nullptr, -1,
                                            &instance, nullptr),
              0);
    ASSERT_EQ(QX_PART_save(top), 0);
    ASSERT_EQ(QX_PART_close_all(), 0);
    std::filesystem::remove(dir / "child.prt");
    std::filesystem::create_symlink("/dev/zero", dir / "child.prt");
    tag_t reopened = NULL_TAG;
    QX_PART_load_status_t status;
    ASSERT_EQ(QX_PART_open(spec("top.prt").c_str(), &reopened, &status), 0);
    EXPECT_EQ(status.failed, 1);
    QX_PART_free_load_status(&status);
    EXPECT_EQ(QX_PART_ask_num_parts(), 1);
}

// A part that holds itself, directly or through another part, is refused when it is opened and
// when the component is added.
TEST_F(HostileFiles, CyclicAssembliesAreRefused) {
    tag_t a = make("a.prt");
    tag_t b = make("b.prt");
    tag_t instance = NULL_TAG;
    ASSERT_EQ(QX_ASSEM_add_part_to_assembly(a, spec("b.prt").c_str(), "", "B", nullptr, nullptr, -1,
                                            &instance, nullptr),
              0);
    EXPECT_EQ(QX_ASSEM_add_part_to_assembly(b, spec("a.prt").c_str(), "", "A", nullptr, nullptr, -1,
                                            &instance, nullptr),
              QX_ERR_cycle);
    EXPECT_EQ(QX_ASSEM_add_part_to_assembly(a, spec("a.prt").c_str(), "", "A", nullptr, nullptr, -1,
                                            &instance, nullptr),
              QX_ERR_cycle);
    ASSERT_EQ(QX_PART_save(a), 0);
    ASSERT_EQ(QX_PART_save(b), 0);
    ASSERT_EQ(QX_PART_close_all(), 0);

    // Written by hand: b holds a (a holds b), and self holds itself.
    json file = json::parse(ortz::test::read_file(dir / "a.prt"));
    json instances = file["assembly"]["instances"];
    ASSERT_EQ(instances.size(), 1u);
    json b_file = json::parse(ortz::test::read_file(dir / "b.prt"));
    json self = file;
    self["assembly"]["instances"][0]["file"] = "self.prt";
    dir.write("self.prt", self.dump());
    b_file["objects"].push_back(file["objects"][instances[0]["id"].get<int>() - 1]);
    b_file["assembly"] = file["assembly"];
    b_file["assembly"]["instances"][0]["file"] = "a.prt";
    b_file["assembly"]["instances"][0]["id"] = b_file["objects"].size();
    b_file["objects"].back()["id"] = b_file["objects"].size();
    dir.write("b.prt", b_file.dump());
    for (const char* name : {"self.prt", "a.prt", "b.prt"}) {
        EXPECT_EQ(open(name), QX_ERR_cycle) << name;
        EXPECT_EQ(QX_PART_ask_num_parts(), 0) << name;
    }
    // Loaded one at a time, without components: the second closes the cycle and is refused.
    QX_ASSEM_options_t options{};
    QX_ASSEM_ask_assem_options(&options);
    options.load_components = 0;
    QX_ASSEM_set_assem_options(&options);
    EXPECT_EQ(open("a.prt"), 0);
    EXPECT_EQ(open("b.prt"), QX_ERR_cycle);
    EXPECT_EQ(QX_PART_ask_num_parts(), 1);
}

// A component whose frozen body text the kernel cannot read in time is read once in an open of
// its assembly, though two instances name it and it lies both beside the assembly and where they
// name it: each read of such a text costs the open its time limit.
TEST_F(HostileFiles, AFrozenTextNotReadInTimeIsReadOncePerOpen) {
    json file = saved_block("child.prt");
    for (auto& [key, value] : file["features"].items())
        if (value.is_array())
            for (json& f : value)
                f["frozen"] =
                    "CASCADE Topology V1, (c) Matra-Datavision\nLocations 0\nCurve2ds 0\nCurves 2000000000\n";
    tag_t top = make("top.prt");
    tag_t child = make("child.prt");
    ASSERT_EQ(QX_PART_save(child), 0);
    const double origin[3] = {0, 0, 0};
    for (const char* name : {"C1", "C2"}) {
        tag_t instance = NULL_TAG;
        ASSERT_EQ(QX_ASSEM_add_part_to_assembly(top, spec("child.prt").c_str(), "", name, origin, nullptr, -1,
                                                &instance, nullptr),
                  0);
    }
    ASSERT_EQ(QX_PART_save(top), 0);
    ASSERT_EQ(QX_PART_close_all(), 0);
    dir.write("child.prt", file.dump());
    qx::clear_error_log();
    tag_t part = NULL_TAG;
    QX_PART_load_status_t status;
    ASSERT_EQ(QX_PART_open(spec("top.prt").c_str(), &part, &status), 0);
    EXPECT_GE(status.n_parts, 1);
    QX_PART_free_load_status(&status);
    int read = 0;
    for (const qx::ErrorLogEntry& e : qx::error_log())
        read += e.text.find("cannot read its frozen body in time") != std::string::npos;
    EXPECT_EQ(read, 1);
}

// An open that runs long tells on the status line which component file it reads and how far it
// has come, and ends telling what it read; an open quicker than the notice says nothing.
TEST_F(HostileFiles, ALongOpenIsToldOnTheStatusLine) {
    json slow = saved_block("slow.prt");
    for (auto& [key, value] : slow["features"].items())
        if (value.is_array())
            for (json& f : value)
                f["frozen"] =
                    "CASCADE Topology V1, (c) Matra-Datavision\nLocations 0\nCurve2ds 0\nCurves 2000000000\n";
    tag_t top = make("top.prt");
    tag_t good = make("good.prt");
    ASSERT_EQ(QX_PART_save(good), 0);
    tag_t slow_part = make("slow.prt");
    ASSERT_EQ(QX_PART_save(slow_part), 0);
    const double origin[3] = {0, 0, 0};
    for (const char* file : {"good.prt", "slow.prt"}) {
        tag_t instance = NULL_TAG;
        ASSERT_EQ(QX_ASSEM_add_part_to_assembly(top, spec(file).c_str(), "", file, origin, nullptr, -1,
                                                &instance, nullptr),
                  0);
    }
    ASSERT_EQ(QX_PART_save(top), 0);
    ASSERT_EQ(QX_PART_close_all(), 0);
    auto status_lines = [] {
        std::vector<std::string> lines;
        for (const qx::TranscriptEntry& e : qx::transcript())
            if (e.kind == qx::TranscriptKind::StatusLine) lines.push_back(e.text);
        return lines;
    };

    // Read in time, under the notice: nothing told.
    qx::clear_transcript();
    EXPECT_EQ(open("top.prt"), 0);
    EXPECT_TRUE(status_lines().empty());
    ASSERT_EQ(QX_PART_close_all(), 0);

    // The slow part's texts take the open its bound of two seconds: the wait for them is told
    // once the open has run past the notice, and the open's end says what it read.
    dir.write("slow.prt", slow.dump());
    qx::set_long_open_notice(1000);
    qx::clear_transcript();
    EXPECT_EQ(open("top.prt"), 0);
    const std::vector<std::string> lines = status_lines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2],
              "Opening top.prt: reading slow.prt, component file 2 of 2 found so far");
    EXPECT_EQ(lines.back(), "Opened top.prt: 1 of its 2 component files read, 1 could not be read");
}

// The kernel's own exceptions stay inside the host: a frozen body text it cannot read, and
// component placements that are no placements.
TEST_F(HostileFiles, KernelFailuresAreRefusedParts) {
    json file = saved_block("frozen.prt");
    ASSERT_TRUE(file.contains("features"));
    const char* texts[] = {
        "CASCADE Topology V1, (c) Matra-Datavision\nLocations 1\n1\n0 0 0 0\n0 0 0 0\n0 0 0 0\n",
        "CASCADE Topology V1, (c) Matra-Datavision\nLocations 1\n2 7 1 0\n",
        "CASCADE Topology V1, (c) Matra-Datavision\nLocations 0\nCurve2ds 0\nCurves 0\nPolygon3D 0\n"
        "PolygonOnTriangulations 0\nSurfaces 0\nTriangulations 0\n\nTShapes 1\nVe\n1e-07 0 0 0\n0 "
        "0\n\n0101101\n*\n"
        "+9 99\n",
        // A count the text does not hold, and an edge whose list of curves the text cuts short:
        // the kernel's reader would go on without end.
        "CASCADE Topology V1, (c) Matra-Datavision\nLocations 0\nCurve2ds 0\nCurves 2000000000\n",
        "CASCADE Topology V1, (c) Matra-Datavision\nLocations 0\nCurve2ds 0\nCurves 0\nPolygon3D 0\n"
        "PolygonOnTriangulations 0\nSurfaces 0\nTriangulations 0\n\nTShapes 1\nEd\n1e-07 1 1 0\n1 0 0 0 1\n",
    };
    for (const char* text : texts) {
        json changed = file;
        bool put = false;
        for (auto& [key, value] : changed["features"].items())
            if (value.is_array())
                for (json& f : value)
                    f["frozen"] = text, put = true;
        if (!put)
            for (json& f : changed["features"]["features"])
                f["frozen"] = text, put = true;
        ASSERT_TRUE(put) << file["features"].dump().substr(0, 200);
        dir.write("frozen.prt", changed.dump());
        qx::clear_error_log();
        const int rc = open("frozen.prt");
        EXPECT_NE(rc, 0) << text;
        QX_PART_close_all();
    }
    // The last ones are told as texts the kernel did not read in time.
    bool told = false;
    for (const qx::ErrorLogEntry& e : qx::error_log())
        told = told || e.text.find("cannot read its frozen body in time") != std::string::npos;
    EXPECT_TRUE(told);

    // A singular placement: in a file, in an add and in a reposition.
    tag_t top = make("top.prt");
    tag_t child = make("child.prt");
    ASSERT_EQ(QX_PART_save(child), 0);
    const double origin[3] = {0, 0, 0}, zero[6] = {0, 0, 0, 0, 0, 0}, parallel[6] = {1, 0, 0, 2, 0, 0};
    tag_t instance = NULL_TAG;
    EXPECT_EQ(QX_ASSEM_add_part_to_assembly(top, spec("child.prt").c_str(), "", "C", origin, zero, -1,
                                            &instance, nullptr),
              QX_ERR_bad_argument);
    EXPECT_EQ(QX_ASSEM_add_part_to_assembly(top, spec("child.prt").c_str(), "", "C", origin, parallel, -1,
                                            &instance, nullptr),
              QX_ERR_bad_argument);
    ASSERT_EQ(QX_ASSEM_add_part_to_assembly(top, spec("child.prt").c_str(), "", "C", origin, nullptr, -1,
                                            &instance, nullptr),
              0);
    EXPECT_EQ(QX_ASSEM_reposition_instance(instance, origin, zero), QX_ERR_bad_argument);
    ASSERT_EQ(QX_PART_save(top), 0);
    ASSERT_EQ(QX_PART_close_all(), 0);
    json top_file = json::parse(ortz::test::read_file(dir / "top.prt"));
    top_file["assembly"]["instances"][0]["transform"] = json::array();
    for (int i = 0; i < 16; ++i)
        top_file["assembly"]["instances"][0]["transform"].push_back(0.0);
    dir.write("top.prt", top_file.dump());
    EXPECT_EQ(open("top.prt"), QX_ERR_bad_part_file);
}

} // namespace
