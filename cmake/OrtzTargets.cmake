# Helpers that build the library's subsystem targets.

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
