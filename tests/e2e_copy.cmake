# Copies (or, with -DMOVE=1, moves) the project folder FROM, as a run left it, to the folder TO,
# which is emptied first: the next run opens the project there. -DDROP=NAME removes the file NAME
# of the folder after that (a part file lost between the runs).
file(REMOVE_RECURSE ${TO})
if(MOVE)
    get_filename_component(parent ${TO} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(RENAME ${FROM} ${TO})
else()
    file(MAKE_DIRECTORY ${TO})
    file(GLOB saved LIST_DIRECTORIES false ${FROM}/*)
    list(FILTER saved EXCLUDE REGEX "\\.svg$")
    file(COPY ${saved} DESTINATION ${TO})
endif()
if(DROP)
    file(REMOVE ${TO}/${DROP})
endif()
