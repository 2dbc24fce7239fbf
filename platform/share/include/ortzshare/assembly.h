/* Assembly services of the sibling: reference sets of components, the depth-first walk over a
   component tree, objects by name, body boxes, attributes, and bringing parts into the project
   (install, assembly clone and the listing of an assembly's part files). */
#ifndef ORTZSHARE_ASSEMBLY_H
#define ORTZSHARE_ASSEMBLY_H

#include "qx/core_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- reference sets ---- */

/* The reference set a component (part occurrence or instance) shows: its name into name
   (133 bytes); "" is the whole part. 0, or the host's code (not a component ...). */
int ORTZSHARE_ask_current_refset(tag_t component, char* name);

/* Makes a component show the reference set of that name ("" the whole part). `application` is
   accepted for the callers. 0, or the host's code. */
int ORTZSHARE_assem_replace_refset(int application, tag_t component, const char* refset_name);

/* Members of the first reference set of that name of a part; a component stands for its part.
 *objects is host memory (QX_free; NULL when none). 0, or -1 when the part has no such set. */
int ORTZSHARE_ask_objects_in_refset(tag_t part_or_component, const char* refset_name, int* n,
                                    tag_t** objects);

/* Bodies of the part's reference sets "TRUE" and "FALSE" (a component stands for its part), in
   member order; a missing set gives no bodies. The arrays are host memory (QX_free; NULL when
   empty); any output may be NULL. 0, or -1 without a part. */
int ORTZSHARE_ask_true_false_bodies(tag_t part_or_component, int* n_true, tag_t** true_bodies, int* n_false,
                                    tag_t** false_bodies);

/* 1 when the object (an occurrence: its prototype) is in a reference set of that name of its
   part, else 0. */
int ORTZSHARE_is_object_in_refset(tag_t object, const char* refset_name);

/* ---- walking and finding ---- */

/* Called for each part occurrence of a walk. 0 goes on; any other answer ends the walk and is the
   walk's answer. */
typedef int (*zb_assem_visit_f)(tag_t occurrence, void* data);
/* Depth-first walk from a part occurrence (or a part: its root occurrence) in child order, the
   start included. 0 when every visit answered 0, -1 without a start. */
int zb_assem_recursive(tag_t start, zb_assem_visit_f visit, void* data);

/* The objects of the work part with that name, one a call: the next after *object (NULL_TAG
   starts; NULL_TAG back at the end). 0, or the host's code. */
int ORTZSHARE_cycle_object_by_name(const char* name, tag_t* object);

/* Axis-aligned box of a body in absolute coordinates: x, y, z minimum, then maximum. 0, or the
   host's code. */
int zb_ask_bounding_box(tag_t body, double box[6]);

/* Writes the string attribute `title` = `text` on any object (the text cut to 132 characters).
   0, or the host's code. */
int zb_attr_assign(tag_t object, const char* title, const char* text);

/* ---- bringing parts into the project ---- */

enum { ORTZSHARE_INSTALL_CLONE = 0, ORTZSHARE_INSTALL_RENAME = 2 };

/* Installs a part file (with the part files of its assembly) into the project folder
   (zb_ask_project_path; under the product-data manager its folder). The installed top is always a
   new part, never a part the project holds already.
   RENAME names the top "<project><delimiter><file>", numbered "_<n>" with the smallest free n when
   that is taken; the rename dialog, when asked for, lets the user change it (a text prompt "Part
   Name"; cancelled, or a typed name that is taken, = -1). CLONE names the top by the clone name
   rule (zb_clone_init_para), numbered alike. The assembly's other files keep their names; a file
   of that name already in the project folder is used when it is that library file unchanged,
   otherwise the component gets a free name of its own and the copies name it so. A name that is no
   plain file name (a separator, a drive, "..", a character a file name may not hold) is -1.
   Nothing is ever overwritten. `folder` and `rule` are accepted for the callers ("" both).
   installed (257 bytes) gets the installed top file. 0; -1 when the file does not exist, there is
   no project folder, the user cancelled or a copy failed.
   Under the product-data manager the parts become items of the manager (QX_PDM_import_part)
   instead of files of a folder: `file` is a part file or the encoded name of an item. The
   assembly's other part files come in first, each as the item named by its simple name, revision
   "A", or, when the manager holds that number already, the first free "<name>_<n>" (the parents
   come in from copies that name it so). The top becomes the item "<project>_<number>" with RENAME
   (the rename dialog may change it; an empty or taken answer is -1) and the clone rule's name with
   CLONE, where the number of a part file is its simple name, each numbered "_<n>" when taken; a
   clone of an item is given a new part number by the manager. `installed` gets the encoded name
   of the top item. */
int ORTZSHARE_UI_install_assembly(int application, int method, const char* file, const char* folder,
                                  const char* rule, int rename_dialog, int flag, char* installed);

/* Clone parameters: the displayed assembly is copied into `target_folder`. The top part's new
   name is `name_rule` with "<TEMPLATE_NAME>" replaced by `template_name` (the top's own name when
   that is empty); the other part files keep their names, so the top still finds them. */
typedef struct kq_clone_para_s {
    char target_folder[257];
    char template_name[133];
    char name_rule[133];
    int overwrite; /* 0: an existing target file makes the clone fail */
} kq_clone_para;

/* Sets the defaults: no folder, rule "<TEMPLATE_NAME>", no overwrite. 0, or -1 for NULL. */
int zb_clone_init_para(kq_clone_para* para);
/* Clones the displayed assembly; new_top (133 bytes) gets the new top part's name (file name
   without extension). 0, or -1 (no displayed part, no folder, a target exists, a copy failed).
   Files are copied only after every target name has been checked. */
int zb_clone_assembly1(kq_clone_para* para, char* new_top);
int zb_clone_free_para(kq_clone_para* para);

/* Part files of an assembly given by its file, each once, in depth-first order, as full
   specifications; a child file that is not found beside its parent is left out.
   mode 1: the direct children; 2: every file below the top; 3: the top and every file below it
   that lies in the top's own folder (what belongs to the part in a project).
   Appends to *files (a string list, ortzshare/strlist.h); answers the number appended, -1 when the
   file does not exist or for a bad argument. */
int zb_clone_ask_assem_child(const char* part_file, int mode, char*** files);

#ifdef __cplusplus
}
#endif

#endif
