# Helpers that build the library's subsystem targets.

# ortz_unity(TARGET BATCH): builds TARGET's sources as unity translation units of BATCH sources each
# (ORTZ_UNITY). Sources of a unity batch share one translation unit, so file-local names must
# differ between the files of a target: give an area's registration and store names the area's prefix (rules_registrar, rules_section_save).
# A clash is a compile error, never a silent merge; -DORTZ_UNITY=OFF builds every source on its own.
function(ortz_unity target batch)
    if(ORTZ_UNITY)
        set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${batch})
        # GCC takes the sources included by a unity file for headers and warns about their
        # file-local fixture types; each source is still a file of its own.
        target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
    endif()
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
