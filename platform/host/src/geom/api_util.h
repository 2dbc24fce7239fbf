// Helpers of the geometry area's C calls: the work part, and lists and texts handed out in host
// memory.
#pragma once

#include "geom/geom_store.h"

#include "qx/memory.h"
#include "qx/modeling.h"

#include <string>
#include <vector>

namespace qx::geom {

// The work part, or none.
Tag work_part();

// Hands out a list of tags (NULL when empty). 0 or QX_MODL_ERR_NO_MEMORY.
int out_tags(const std::vector<Tag>& tags, int* n, tag_t** out);
// Hands out doubles (NULL when empty).
int out_doubles(const std::vector<double>& values, int* n_triples, double** out);

// A feature's parents (the features whose results it uses) and children.
std::vector<Tag> feature_parents(const Feature& f);
std::vector<Tag> feature_children(Tag feature);

// Checks a new feature's definition (sizes evaluate and are in range) before it is kept.
int check_feature(Feature& f);
// Takes a feature back out of its part (a failed creation).
void discard_feature(Tag feature);
// Whether the feature makes a body of its own.
bool makes_body(FeatureKind kind);

constexpr double kRadiansPerDegree = 3.14159265358979323846 / 180.0;

// Whether a name handed in is a text at all (not NULL, not empty).
inline bool valid_text(const char* text) {
    return text != nullptr && text[0] != '\0';
}

// The first object a feature refers to under a name, or none.
inline Tag first_ref(const Feature& f, const char* name) {
    auto it = f.refs.find(name);
    return it == f.refs.end() || it->second.empty() ? kNullTag : it->second.front();
}

// Copies three doubles when both pointers are given.
inline void copy3(const double* in, double* out) {
    if (in != nullptr && out != nullptr)
        for (int i = 0; i < 3; ++i)
            out[i] = in[i];
}

} // namespace qx::geom
