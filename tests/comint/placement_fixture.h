// Assemblies with real geometry for the placement tests: parts with blocks and cylinders made
// through the host's modelling calls, faces found by their outward normal, components placed by
// a transform.
#pragma once

#include "engine_fixture.h"

#include "qx/assemblies.h"
#include "qx/attributes.h"
#include "qx/csys.h"
#include "qx/expressions.h"
#include "qx/modeling.h"
#include "qx/objects.h"
#include "qx/scripted_user.h"
#include "qx/transcript.h"

#include <array>
#include <cmath>
#include <string>

class PlacementFixture : public EngineFixture {
protected:
    // A block in `part` (made the work part for the call); its body.
    static tag_t block(tag_t part, std::array<double, 3> corner, std::array<const char*, 3> lengths) {
        // The entry work part is saved so the block is built in `part` and the caller's work part
        // is set back afterwards; when there was none, `part` stays the work part.
        tag_t previous = CONTEXT_ask_work_part();
        EXPECT_EQ(ASSY_set_work_part(part), 0);
        tag_t feature = NULL_TAG, body = NULL_TAG;
        // The three length expressions are copied into a plain array of C strings, the form the
        // block call takes.
        const char* l[3] = {lengths[0], lengths[1], lengths[2]};
        EXPECT_EQ(QX_MODL_create_block(corner.data(), nullptr, l, &feature), 0);
        EXPECT_EQ(QX_MODL_ask_feat_body(feature, &body), 0);
        if (previous != NULL_TAG) ASSY_set_work_part(previous);
        return body;
    }
    static tag_t cylinder(tag_t part, std::array<double, 3> origin, std::array<double, 3> axis,
                          const char* height, const char* diameter) {
        // Same save, switch and set-back of the work part as in block.
        tag_t previous = CONTEXT_ask_work_part();
        EXPECT_EQ(ASSY_set_work_part(part), 0);
        tag_t feature = NULL_TAG, body = NULL_TAG;
        EXPECT_EQ(QX_MODL_create_cylinder(origin.data(), axis.data(), height, diameter, &feature), 0);
        EXPECT_EQ(QX_MODL_ask_feat_body(feature, &body), 0);
        if (previous != NULL_TAG) ASSY_set_work_part(previous);
        return body;
    }
    // The planar face of a body whose outward normal is `normal`.
    static tag_t face_along(tag_t body, std::array<double, 3> normal) {
        int n = 0;
        tag_t* faces = nullptr;
        EXPECT_EQ(QX_MODL_ask_body_faces(body, &n, &faces), 0);
        tag_t found = NULL_TAG;
        // The loop stops at the first planar face that matches, so the face listed first wins;
        // NULL_TAG comes back when none matches.
        for (int i = 0; i < n && found == NULL_TAG; ++i) {
            int type = 0;
            QX_MODL_ask_face_type(faces[i], &type);
            if (type != QX_MODL_PLANAR_FACE) continue;
            double range[4], uv[2], p[3], d[3];
            QX_MODL_ask_face_uv_minmax(faces[i], range);
            // The normal is read at the midpoint of the face's u and v ranges, a point inside its
            // parameter range.
            uv[0] = (range[0] + range[1]) / 2, uv[1] = (range[2] + range[3]) / 2;
            QX_MODL_ask_face_props(faces[i], uv, p, d);
            // The summed component differences must be under 1e-9, so only faces whose normal is
            // almost exactly `normal` match, such as a block's +Z face for {0, 0, 1}.
            if (std::abs(d[0] - normal[0]) + std::abs(d[1] - normal[1]) + std::abs(d[2] - normal[2]) < 1e-9)
                found = faces[i];
        }
        QX_free(faces);
        return found;
    }
    // The defaults place the component unrotated at the parent's origin, X axis (1,0,0) and Y axis
    // (0,1,0), with an empty reference set name; the file name goes through spec first.
    tag_t add(tag_t parent, const std::string& file, std::array<double, 3> origin = {0, 0, 0},
              std::array<double, 6> axes = {1, 0, 0, 0, 1, 0}, const char* refset = "") {
        tag_t inst = NULL_TAG;
        EXPECT_EQ(QX_ASSEM_add_part_to_assembly(parent, spec(file).c_str(), refset, "", origin.data(),
                                                axes.data(), -1, &inst, nullptr),
                  0);
        return inst;
    }
    static std::array<double, 3> origin_of(tag_t instance) {
        // The call fills axes as well, so room for nine values is passed and then dropped.
        double origin[3], axes[9];
        EXPECT_EQ(QX_ASSEM_ask_instance_position(instance, origin, axes), 0);
        return {origin[0], origin[1], origin[2]};
    }
    static std::array<double, 9> axes_of(tag_t instance) {
        double origin[3];
        std::array<double, 9> axes{};
        EXPECT_EQ(QX_ASSEM_ask_instance_position(instance, origin, axes.data()), 0);
        return axes;
    }
    static std::string expression_text(tag_t part, const char* name) {
        tag_t exp = NULL_TAG;
        // "" comes back both when the lookup fails and when it yields no expression.
        if (QX_EXP_ask_tag_of_name(part, name, &exp) != 0 || exp == NULL_TAG) return "";
        char* text = nullptr;
        QX_EXP_ask_definition(exp, &text);
        std::string s = text != nullptr ? text : "";
        // The definition is freed here once copied into the returned string.
        QX_free(text);
        return s;
    }
    static bool shown(const std::string& text) { return qx::transcript_has_text(text); }
};
