/* Basic types of the host's C interface: tags, buffer sizes and the host codes of the core model
   (objects, parts, assemblies, attributes, undo, user-defined objects). */
#ifndef QX_CORE_TYPES_H
#define QX_CORE_TYPES_H

#ifndef QX_TAG_T_DEFINED
#define QX_TAG_T_DEFINED
/* Tag of a host object; 0 (NULL_TAG) is none. */
typedef unsigned int tag_t;
#endif
#ifndef NULL_TAG
#define NULL_TAG 0u
#endif

/* Fixed buffer sizes (including the terminating zero). */
#define QX_FSPEC_BUFSIZE 257 /* file specifications and part names */
#define QX_NAME_BUFSIZE 133  /* object names, attribute titles and values, messages */

/* Host codes of the core model. */
#define QX_ERR_invalid_tag 1800001         /* "Invalid object tag" */
#define QX_ERR_not_a_part 1800002          /* "Object is not a loaded part" */
#define QX_ERR_file_not_found 1800003      /* "File not found" */
#define QX_ERR_bad_part_file 1800004       /* "The file is not a valid part file" */
#define QX_ERR_part_already_loaded 1800005 /* "A part of that name is already loaded" */
#define QX_ERR_bad_argument 1800006        /* "Invalid argument" */
#define QX_ERR_not_found 1800007           /* "Object not found" */
#define QX_ERR_wrong_type 1800008          /* "Object is of the wrong type" */
#define QX_ERR_write_failed 1800009        /* "Cannot write the file" */
#define QX_ERR_not_managed 1800010         /* "The product-data manager is not active" */
#define QX_ERR_refused 1800011             /* "Operation refused" */
#define QX_ERR_no_class 1800012            /* "Unknown user-defined object class" */
#define QX_ERR_bad_index 1800013           /* "Index out of range" */
#define QX_ERR_update_loop 1800014         /* "The update does not come to an end" */
#define QX_ERR_no_mark 1800015             /* "Undo mark not found" */
#define QX_ERR_no_work_part 1800016        /* "There is no work part" */
#define QX_ERR_not_occurrence 1800017      /* "Object is not an occurrence" */
#define QX_ERR_no_refset 1800018           /* "Reference set not found in the component part" */
#define QX_ERR_cycle 1800019               /* "A part cannot be its own component" */
#define QX_ERR_attr_type 1800020           /* "Attribute is of another type" */
#define QX_ERR_part_file_number 1800021    /* "A number in the part file is out of range" */
#define QX_ERR_part_file_changed 1800030   /* "The part file was changed on disk since it was read" */
#define QX_ERR_needs_unsaved 1800031       /* "The part rests on a part that could not be saved" */

#endif
