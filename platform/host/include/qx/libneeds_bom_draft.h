/* Host services the assembly drawing command needs: loading the parents of a part's inter-part
   links, and the parametric-text reference cache of the annotation layer. */
#ifndef QX_LIBNEEDS_BOM_DRAFT_H
#define QX_LIBNEEDS_BOM_DRAFT_H

#include "qx/core_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Loads the parent parts of the part's inter-part links (option 1 as they load, 2 fully): the
   parts its expressions refer to, the loaded part of that name or else the part file of that name
   beside the part ("<name>.prt" when the name has no extension). Work and displayed parts stay.
   *n, the parents (NULL_TAG where loading failed) and their load statuses (0 or the host code) are
   host arrays (QX_free); the model is updated after, so the references evaluate.
   QX_ZELK_ask_parent_loads tells how often a part's parents were loaded. */
int QX_ZELK_load_parents(tag_t part, int option, int* n, tag_t** parents, int** statuses);
int QX_ZELK_ask_parent_loads(tag_t part, int* count);

#ifdef __cplusplus
}

namespace OKV::Annot::ParametricText {

/* The reference cache of a part's parametric texts: caching collects the references of texts
   while many are changed and resolves them when caching ends. */
class ReferenceCache {
public:
    explicit ReferenceCache(tag_t part) : part_(part) {}
    void BeginCaching();
    void EndCaching();
    bool IsCachingEnabled() const;
    // Test side: how often caching began and ended for the part.
    static int BeginCount(tag_t part);
    static int EndCount(tag_t part);

private:
    tag_t part_;
};

class Manager {
public:
    /* The cache of a loaded part; nullptr for anything else. The object lives until the host is
       reset; its state is part of the model. */
    static ReferenceCache* GetReferenceCache(tag_t part);
};

} // namespace OKV::Annot::ParametricText
#endif

#endif
