# Helpers that build the library's subsystem targets.

# ortz_unity(TARGET BATCH KEY): builds TARGET's sources as unity translation units (ORTZ_UNITY) of at
# most BATCH sources each. Sources are grouped by family, so that a new file joins its own family
# and leaves the other groups as they were: KEY "folder" makes a family of each folder, KEY "prefix"
# of the files of one folder whose names start with the same word (geom_*, engine_*), which share a
# fixture. Sources of a group share one translation unit, so file-local names must differ between
# the files of a family: give an area's registration and store names the area's prefix
# (rules_registrar, rules_section_save). A clash is a compile error, never a silent merge;
# -DORTZ_UNITY=OFF builds every source on its own.
function(ortz_unity target batch key)
    if(NOT ORTZ_UNITY)
        return()
    endif()
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
    # GCC takes the sources included by a unity file for headers and warns about their
    # file-local fixture types; each source is still a file of its own.
    target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
    get_target_property(srcs ${target} SOURCES)
    get_target_property(dir ${target} SOURCE_DIR)
    list(SORT srcs)
    foreach(src IN LISTS srcs)
        cmake_path(ABSOLUTE_PATH src BASE_DIRECTORY ${dir} OUTPUT_VARIABLE path)
        cmake_path(GET path PARENT_PATH parent)
        cmake_path(GET parent FILENAME family)
        if(key STREQUAL "prefix")
            cmake_path(GET path STEM stem)
            string(REGEX MATCH "^[a-z0-9]+" word ${stem})
            string(APPEND family "_${word}")
        endif()
        if(NOT DEFINED count_${family})
            set(count_${family} 0)
        endif()
        math(EXPR chunk "${count_${family}} / ${batch}")
        math(EXPR count_${family} "${count_${family}} + 1")
        set_source_files_properties(${path} PROPERTIES UNITY_GROUP "${family}_${chunk}")
    endforeach()
endfunction()

# Sources of one folder, found anew whenever a file is added or removed.
function(ortz_glob_sources out folder)
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
         ${CMAKE_SOURCE_DIR}/${folder}/*.cpp ${CMAKE_SOURCE_DIR}/${folder}/*.c)
    set(${out} ${srcs} PARENT_SCOPE)
endfunction()

# ortz_source_uses_legacy(FILE OUT): OUT is TRUE when FILE, or a header of the checkout that it
# includes (directly or through other headers), mentions ORTZ_LEGACY_BUILD, i.e. when the older
# build compiles it differently. Headers are looked up as the compiler does for the library's quoted
# includes: beside the including file, then in the include folders of the library and its platform.
function(ortz_source_uses_legacy file out)
    get_property(known GLOBAL PROPERTY ortz_legacy_scan_${file} SET)
    if(known)
        get_property(answer GLOBAL PROPERTY ortz_legacy_scan_${file})
        set(${out} ${answer} PARENT_SCOPE)
        return()
    endif()
    # Marked FALSE first, so that headers including one another end the walk.
    set_property(GLOBAL PROPERTY ortz_legacy_scan_${file} FALSE)
    file(READ ${file} text)
    set(answer FALSE)
    if(text MATCHES "ORTZ_LEGACY_BUILD")
        set(answer TRUE)
    else()
        cmake_path(GET file PARENT_PATH here)
        string(REGEX MATCHALL "#[ \t]*include[ \t]*\"[^\"]+\"" lines "${text}")
        foreach(line IN LISTS lines)
            string(REGEX REPLACE ".*\"([^\"]+)\".*" "\\1" name "${line}")
            foreach(base IN ITEMS ${here} ${CMAKE_SOURCE_DIR}/include ${CMAKE_SOURCE_DIR}
                                  ${CMAKE_SOURCE_DIR}/platform/share/include ${CMAKE_SOURCE_DIR}/platform/host/include)
                if(EXISTS ${base}/${name})
                    cmake_path(ABSOLUTE_PATH name BASE_DIRECTORY ${base} NORMALIZE OUTPUT_VARIABLE header)
                    ortz_source_uses_legacy(${header} header_answer)
                    if(header_answer)
                        set(answer TRUE)
                    endif()
                    break()
                endif()
            endforeach()
            if(answer)
                break()
            endif()
        endforeach()
    endif()
    set_property(GLOBAL PROPERTY ortz_legacy_scan_${file} ${answer})
    set(${out} ${answer} PARENT_SCOPE)
endfunction()

# An object library of one subsystem's sources, as unity units grouped by folder: sees include/ortzcomint, the sibling and the host
# interfaces, and the other subsystems' folders (for their exported operations) from the source root.
# Every name is hidden unless declared as the library's interface: the declarations between
# `#pragma GCC visibility push(default)` and `pop` in include/ortzcomint are exported (so are the
# dialog page handlers of drawing/draft_pages.h, and the interface's C functions that a source
# defines inside a namespace, where GCC takes their visibility from the definition: such a
# definition stands between the same pragmas); everything else stays inside the library.
# cmake/ortzcomint.map hides the standard-library code the sources instantiate as well, and the
# exports.* tests (tests/library_exports.cmake) check both files.
function(ortz_comint_objects obj legacy)
    add_library(${obj} OBJECT ${ARGN})
    ortz_unity(${obj} 8 folder)
    set_target_properties(${obj} PROPERTIES C_VISIBILITY_PRESET hidden CXX_VISIBILITY_PRESET hidden
                                            VISIBILITY_INLINES_HIDDEN ON)
    target_include_directories(${obj} PUBLIC ${CMAKE_SOURCE_DIR}/include ${CMAKE_SOURCE_DIR})
    target_link_libraries(${obj} PUBLIC ortzshareint qxhost)
    if(legacy)
        target_compile_definitions(${obj} PUBLIC ORTZ_LEGACY_BUILD=1)
    endif()
endfunction()

# The current build (libortzcomint) and the older build (libortzcomint_legacy: the same sources
# compiled with ORTZ_LEGACY_BUILD, plus legacy/). A source that the switch does not reach compiles
# to the same object in both, so it is compiled once (ortzcomint_<subsystem>_common) and linked into
# both libraries; the others are compiled once per build.
# The shared libraries export their interface only. The test suites and benchmarks, which also
# drive the library's internal operations, link ortzcomint_static (ortzcomint_legacy_static): the
# same objects, every one of them linked in, so that each program holds one copy of the library.
function(ortz_comint_libraries subsystems legacy_only)
    set(current)
    set(older)
    foreach(sub IN LISTS subsystems legacy_only)
        ortz_glob_sources(srcs ${sub})
        set(shared_srcs)
        set(switched_srcs)
        foreach(src IN LISTS srcs)
            ortz_source_uses_legacy(${src} uses)
            if(uses OR sub IN_LIST legacy_only)
                list(APPEND switched_srcs ${src})
            else()
                list(APPEND shared_srcs ${src})
            endif()
        endforeach()
        if(shared_srcs)
            ortz_comint_objects(ortzcomint_${sub}_common OFF ${shared_srcs})
            list(APPEND current $<TARGET_OBJECTS:ortzcomint_${sub}_common>)
            list(APPEND older $<TARGET_OBJECTS:ortzcomint_${sub}_common>)
        endif()
        if(switched_srcs AND NOT sub IN_LIST legacy_only)
            ortz_comint_objects(ortzcomint_${sub} OFF ${switched_srcs})
            list(APPEND current $<TARGET_OBJECTS:ortzcomint_${sub}>)
        endif()
        if(switched_srcs)
            ortz_comint_objects(ortzcomint_legacy_${sub} ON ${switched_srcs})
            list(APPEND older $<TARGET_OBJECTS:ortzcomint_legacy_${sub}>)
        endif()
    endforeach()
    foreach(name IN ITEMS ortzcomint ortzcomint_legacy)
        if(name STREQUAL "ortzcomint")
            add_library(${name} SHARED ${current})
        else()
            add_library(${name} SHARED ${older})
            target_compile_definitions(${name} PUBLIC ORTZ_LEGACY_BUILD=1)
        endif()
        target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/include)
        target_link_libraries(${name} PUBLIC ortzshareint qxhost ${CMAKE_DL_LIBS})
        target_link_options(${name} PRIVATE -Wl,--version-script=${CMAKE_SOURCE_DIR}/cmake/ortzcomint.map)
        set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/cmake/ortzcomint.map)
        # The static copy, for programs that link it whole.
        get_target_property(objects ${name} SOURCES)
        add_library(${name}_static_objects STATIC ${objects})
        set_target_properties(${name}_static_objects PROPERTIES LINKER_LANGUAGE CXX)
        add_library(${name}_static INTERFACE)
        target_link_libraries(${name}_static INTERFACE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${name}_static_objects>"
                                                       ortzshareint qxhost ${CMAKE_DL_LIBS})
        # The programs that drive internal operations also read the subsystems' own headers.
        target_include_directories(${name}_static INTERFACE ${CMAKE_SOURCE_DIR}/include ${CMAKE_SOURCE_DIR})
        if(name STREQUAL "ortzcomint_legacy")
            target_compile_definitions(${name}_static INTERFACE ORTZ_LEGACY_BUILD=1)
        endif()
    endforeach()
endfunction()
