# The libraries of the program and the layers they sit on. A library links only libraries of
# lower layers, and only backends and programs link a backend; tolvane_check_layers() fails the
# configuration on any link upward. Includes are checked by scripts/check-layering.sh.
#
#   10 tolvane_base      value types and small helpers (ICU private)
#   20 tolvane_formats   stored and found files (Qt Core private, for the XML tokenizer)
#   30 tolvane_layout    the system layouts and their applications
#   40 tolvane_platform  the capability interfaces and the do-nothing backends
#   50 tolvane_platform_linux, _testing; 51 _x11; 52 _qt   the backends (each its own dependencies)
#   60 tolvane_core      the program's logic
#   70 tolvane_views     the window controllers and drawn Qt controls

# Headers a program-side library must not reach. Qt is simply not on its include path; xcb and
# Xlib sit in /usr/include, so its include path starts with stand-ins that stop the compile.
set(TOLVANE_FORBIDDEN_HEADERS ${CMAKE_BINARY_DIR}/forbidden-headers)
file(GLOB_RECURSE system_x_headers RELATIVE /usr/include /usr/include/xcb/*.h /usr/include/X11/*.h)
foreach(header ${system_x_headers})
    if(NOT EXISTS ${TOLVANE_FORBIDDEN_HEADERS}/${header})
        file(WRITE ${TOLVANE_FORBIDDEN_HEADERS}/${header}
            "#error \"<${header}> belongs in src/platform/x11; the program reaches X11 through src/platform\"\n")
    endif()
endforeach()

# tolvane_add_library(NAME LAYER n [PLAIN] [BACKEND] [FOLDERS dir...] [SOURCES file...]
#                     [EXCLUDE file...] [PUBLIC lib...] [PRIVATE lib...])
# Every .cpp and .h of FOLDERS (relative to the calling CMakeLists) belongs to the library, less
# EXCLUDE. PLAIN libraries are plain C++: no moc, no uic, and no xcb or Xlib header reachable.
function(tolvane_add_library name)
    cmake_parse_arguments(arg "PLAIN;BACKEND" "LAYER" "FOLDERS;SOURCES;EXCLUDE;PUBLIC;PRIVATE" ${ARGN})
    set(sources)
    foreach(folder ${arg_FOLDERS})
        file(GLOB found CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp
            ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.h)
        list(APPEND sources ${found})
    endforeach()
    foreach(file ${arg_SOURCES})
        list(APPEND sources ${CMAKE_CURRENT_SOURCE_DIR}/${file})
    endforeach()
    foreach(file ${arg_EXCLUDE})
        list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${file})
    endforeach()
    add_library(${name} STATIC ${sources})
    target_compile_options(${name} PRIVATE ${TOLVANE_WARNINGS})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    if(arg_PLAIN)
        set_target_properties(${name} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
        target_include_directories(${name} BEFORE PRIVATE ${TOLVANE_FORBIDDEN_HEADERS})
    endif()
    target_link_libraries(${name} PUBLIC ${arg_PUBLIC} PRIVATE ${arg_PRIVATE})
    set_target_properties(${name} PROPERTIES TOLVANE_LAYER ${arg_LAYER} TOLVANE_BACKEND "${arg_BACKEND}")
    set_property(GLOBAL APPEND PROPERTY TOLVANE_LIBRARIES ${name})
endfunction()

function(tolvane_check_layers)
    get_property(libraries GLOBAL PROPERTY TOLVANE_LIBRARIES)
    foreach(library ${libraries})
        get_target_property(layer ${library} TOLVANE_LAYER)
        get_target_property(backend ${library} TOLVANE_BACKEND)
        get_target_property(links ${library} LINK_LIBRARIES)
        foreach(linked ${links})
            if(NOT TARGET ${linked} OR NOT linked IN_LIST libraries)
                continue()
            endif()
            get_target_property(linked_layer ${linked} TOLVANE_LAYER)
            get_target_property(linked_backend ${linked} TOLVANE_BACKEND)
            if(NOT linked_layer LESS layer)
                message(FATAL_ERROR "${library} (layer ${layer}) links ${linked} (layer ${linked_layer}): libraries link downwards only")
            endif()
            if(linked_backend AND NOT backend)
                message(FATAL_ERROR "${library} links the backend ${linked}: only backends and programs do")
            endif()
        endforeach()
    endforeach()
endfunction()
