// Hostile and degenerate input handed to the geometry calls: what the kernel throws comes back as a
// host code with a text and an entry in the error log, nothing crosses the C interface, and a call
// that fails leaves the model as it was.
#include "geom_fixture.h"
#include "support/temp_dir.h"

#include "geom/geom_store.h"

#include "qx/parts.h"
#include "qx/session.h"
#include "qx/smart_objects.h"

#include <functional>
#include <limits>

using namespace geomtest;

namespace kernel_guard_cases {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// What the geometry store holds: the counts a failed call must leave as they were.
std::array<size_t, 4> model_counts() {
    const qx::geom::GeomStore& st = qx::geom::store();
    size_t alive = 0;
    for (const auto& [tag, header] : qx::object_table().objects)
        if (header.status == qx::kStatusAlive) ++alive;
    return {st.features.size(), st.bodies.size(), st.curves.size(), alive};
}

struct HostileCall {
    const char* what;
    int expected; // the host code the call returns
    std::function<int()> call;
};

class KernelGuard : public GeomTest {
protected:
    // Runs each case: no exception, the expected code, nothing added to the model.
    void run(const std::vector<HostileCall>& cases) {
        for (const HostileCall& c : cases) {
            SCOPED_TRACE(c.what);
            const auto before = model_counts();
            int rc = -1;
            EXPECT_NO_THROW(rc = c.call());
            EXPECT_EQ(rc, c.expected);
            EXPECT_EQ(model_counts(), before);
        }
    }
};

const double kZero[3] = {0, 0, 0};
const double kUp[3] = {0, 0, 1};
const double kNaN3[3] = {kNaN, 0, 0};
const double kInf3[3] = {kInf, 0, 0};
const double kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
const double kXAlongZ[9] = {0, 0, 1, 0, 1, 0, 0, 0, 1}; // X and Z rows the same direction

TEST_F(KernelGuard, DegenerateAxesAndEndlessPointsAreRefusedCleanly) {
    tag_t out = 0;
    const char* unit[3] = {"1", "1", "1"};
    QX_MODL_segment_t flat[3] = {{QX_MODL_LINE_SEGMENT, {0, 0, 0}, {0, 0, 0}, {1, 0, 0}},
                                 {QX_MODL_LINE_SEGMENT, {1, 0, 0}, {0, 0, 0}, {0, 1, 0}},
                                 {QX_MODL_LINE_SEGMENT, {0, 1, 0}, {0, 0, 0}, {0, 0, 0}}};
    const double along_x[3] = {1, 0, 0};
    tag_t body = body_of(block(0, 0, 0, "10", "20", "30"));
    run({
        // The kernel refuses an axis whose X lies along its Z.
        {"arc in a frame whose X is its Z", QX_MODL_ERR_KERNEL,
         [&] { return QX_CURVE_create_arc(kZero, kXAlongZ, 5, 0, 90, &out); }},
        // An extrusion along its own profile plane would be a solid without volume.
        {"extrude along the profile plane", QX_MODL_ERR_BAD_ARGUMENT,
         [&] { return QX_MODL_create_extrude(3, flat, along_x, "5", &out); }},
        // Not-a-number and infinite coordinates would enter the model (and its part file, which
        // could not be read back): refused where they come in.
        {"line to infinity", QX_MODL_ERR_BAD_ARGUMENT,
         [&] { return QX_CURVE_create_line(kZero, kInf3, &out); }},
        {"point NaN", QX_MODL_ERR_BAD_ARGUMENT, [&] { return QX_CURVE_create_point(kNaN3, &out); }},
        {"arc radius inf", QX_MODL_ERR_BAD_ARGUMENT,
         [&] { return QX_CURVE_create_arc(kZero, kIdentity, kInf, 0, 90, &out); }},
        {"block corner NaN", QX_MODL_ERR_BAD_ARGUMENT,
         [&] { return QX_MODL_create_block(kNaN3, nullptr, unit, &out); }},
        {"cylinder origin NaN", QX_MODL_ERR_BAD_ARGUMENT,
         [&] { return QX_MODL_create_cylinder(kNaN3, kUp, "5", "5", &out); }},
        {"cylinder direction inf", QX_MODL_ERR_BAD_ARGUMENT,
         [&] { return QX_MODL_create_cylinder(kZero, kInf3, "5", "5", &out); }},
        {"sphere centre NaN", QX_MODL_ERR_BAD_ARGUMENT,
         [&] { return QX_MODL_create_sphere(kNaN3, "5", &out); }},
        {"datum point NaN", QX_MODL_ERR_BAD_ARGUMENT,
         [&] { return QX_MODL_create_datum_point(kNaN3, &out); }},
        {"box in a NaN frame", QX_MODL_ERR_BAD_ARGUMENT,
         [&] {
             const double nan9[9] = {kNaN, 0, 0, 0, 1, 0, 0, 0, 1};
             double box[6];
             return QX_MODL_ask_box_in_csys(1, &body, kZero, nan9, box);
         }},
    });
}

TEST_F(KernelGuard, HugeBodiesAnswerWithAHostCode) {
    tag_t plate = body_of(block(0, 0, 0, "10", "20", "30"));
    tag_t huge = 0;
    ASSERT_EQ(QX_MODL_create_sphere(kZero, "1e300", &huge), 0);
    huge = body_of(huge);
    body_faces(huge); // the part built, its faces made
    qx::clear_error_log();
    run({
        {"distance to a body of 1e300", QX_MODL_ERR_KERNEL,
         [&] {
             double d = 0;
             return QX_MODL_ask_minimum_dist(plate, huge, nullptr, nullptr, &d, nullptr, nullptr);
         }},
        {"point inside a body of 1e300", QX_MODL_ERR_KERNEL,
         [&] {
             int where = 0;
             return QX_MODL_ask_point_containment(kUp, huge, &where);
         }},
    });
    // What the kernel said is kept for whoever reads the log; the library shows the code's text.
    std::vector<qx::ErrorLogEntry> log = qx::error_log();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].code, QX_MODL_ERR_KERNEL);
    EXPECT_EQ(log[0].source, "QX_MODL_ask_minimum_dist");
    EXPECT_FALSE(log[0].text.empty());
    char text[QX_FAIL_MESSAGE_BUFSIZE];
    EXPECT_EQ(QX_get_fail_message(QX_MODL_ERR_KERNEL, text), 0);
    EXPECT_STREQ(text, "The modeling kernel could not complete the operation");
}

// The fuzz seeds of these shapes, as a shared folder could hand them over: each opens and answers
// with host codes, or is refused, and nothing is thrown.
TEST_F(KernelGuard, PartFilesOfHostileShapesOpenAndAnswerOrAreRefused) {
    ortz::test::TempDir dir("kernel_guard");
    auto open = [&](const char* name, tag_t& opened) {
        std::filesystem::copy_file(ortz::test::source_dir() / "fuzz/corpus/fuzz_part_file" / name,
                                   dir / name);
        QX_PART_load_status_t status;
        int rc = QX_PART_open((dir / name).string().c_str(), &opened, &status);
        QX_PART_free_load_status(&status);
        return rc;
    };
    // A sphere of 1e300: built; measuring it against a point fails with the kernel's code.
    tag_t sphere_part = 0;
    ASSERT_EQ(open("huge_sphere.prt", sphere_part), 0);
    std::vector<tag_t> bodies;
    EXPECT_NO_THROW(bodies = bodies_of(sphere_part));
    ASSERT_EQ(bodies.size(), 1u);
    int where = 0;
    EXPECT_EQ(QX_MODL_ask_point_containment(kUp, bodies.front(), &where), QX_MODL_ERR_KERNEL);
    // An extrusion along its own profile plane: the part opens, the feature makes no body.
    tag_t flat_part = 0;
    ASSERT_EQ(open("extrude_in_plane.prt", flat_part), 0);
    int n = 0;
    tag_t* features = nullptr;
    ASSERT_EQ(QX_MODL_ask_features_of_part(flat_part, &n, &features), 0);
    ASSERT_EQ(n, 1);
    int error = 0;
    EXPECT_EQ(QX_MODL_ask_feat_error(features[0], &error), 0);
    EXPECT_EQ(error, QX_MODL_ERR_BAD_ARGUMENT);
    QX_free(features);
    // An arc whose X lies along its Z and a point that is no number: no part.
    tag_t curves_part = 0;
    EXPECT_NE(open("degenerate_curves.prt", curves_part), 0);
    EXPECT_EQ(curves_part, 0u);
    QX_PART_close_all();
}

// A part whose text cannot be written whole (a name that is no UTF-8 stands in for any section that
// fails): the save fails with a code and the file on disk stays as it was.
TEST_F(KernelGuard, ASaveThatCannotBeWrittenKeepsTheFile) {
    ortz::test::TempDir dir("kernel_guard_save");
    const std::string spec = (dir / "kept.prt").string();
    tag_t saved = 0;
    ASSERT_EQ(QX_PART_new(spec.c_str(), QX_PART_UNITS_MM, &saved), 0);
    tag_t feature = block(0, 0, 0, "10", "20", "30");
    ASSERT_EQ(QX_PART_save(saved), 0);
    const std::string before = ortz::test::read_file(dir / "kept.prt");
    ASSERT_FALSE(before.empty());
    ASSERT_EQ(QX_MODL_set_feat_name(feature, "BLOCK\xff\xfe"), 0);
    int rc = 0;
    EXPECT_NO_THROW(rc = QX_PART_save(saved));
    EXPECT_EQ(rc, QX_ERR_write_failed);
    EXPECT_EQ(ortz::test::read_file(dir / "kept.prt"), before);
    QX_PART_close_all();
}

} // namespace kernel_guard_cases
