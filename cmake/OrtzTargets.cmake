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

# One object library per subsystem and build, then the shared library of that build.
# Each subsystem sees include/ortzcomint, the sibling and the host interfaces, and the
# other subsystems' folders (for their exported operations) from the source root.
function(ortz_comint_library name subsystems legacy)
    set(objects)
    foreach(sub IN LISTS subsystems)
        ortz_glob_sources(srcs ${sub})
        if(NOT srcs)
            continue()
        endif()
        set(obj ${name}_${sub})
        add_library(${obj} OBJECT ${srcs})
        target_include_directories(${obj} PUBLIC ${CMAKE_SOURCE_DIR}/include ${CMAKE_SOURCE_DIR})
        target_link_libraries(${obj} PUBLIC ortzshareint qxhost)
        if(legacy)
            target_compile_definitions(${obj} PUBLIC ORTZ_LEGACY_BUILD=1)
        endif()
        list(APPEND objects $<TARGET_OBJECTS:${obj}>)
    endforeach()
    add_library(${name} SHARED ${objects})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/include)
    target_link_libraries(${name} PUBLIC ortzshareint qxhost ${CMAKE_DL_LIBS})
    if(legacy)
        target_compile_definitions(${name} PUBLIC ORTZ_LEGACY_BUILD=1)
    endif()
endfunction()
