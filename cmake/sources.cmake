# Source selection by file name, so that adding a file needs no CMake edit:
#   name.cpp         portable, built everywhere
#   name_win32.cpp   Windows edge, built only for Windows
#   name_posix.cpp   native stand-in for a Windows edge, built only natively
#   main_win32.cpp   a program's entry, never part of a library (main_posix.cpp likewise)
# Folders are relative to the repository root, so other builds (tests/fuzz) can include this.
get_filename_component(VK_ROOT "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)

function(vk_collect out)
    set(result)
    foreach(dir IN LISTS ARGN)
        file(GLOB files CONFIGURE_DEPENDS ${VK_ROOT}/${dir}/*.cpp)
        foreach(f IN LISTS files)
            get_filename_component(name ${f} NAME)
            if(name STREQUAL "main_win32.cpp" OR name STREQUAL "main_posix.cpp")
                continue()
            elseif(name MATCHES "_win32\\.cpp$")
                if(WIN32)
                    list(APPEND result ${f})
                endif()
            elseif(name MATCHES "_posix\\.cpp$")
                if(NOT WIN32)
                    list(APPEND result ${f})
                endif()
            else()
                list(APPEND result ${f})
            endif()
        endforeach()
    endforeach()
    set(${out} ${result} PARENT_SCOPE)
endfunction()

function(vk_layer name)
    vk_collect(srcs ${ARGN})
    if(NOT srcs)
        # A layer without code yet still links, so programs and tests need no special case.
        set(stub ${CMAKE_BINARY_DIR}/${name}_empty.cpp)
        # Written only when missing or different, so a new configure does not force a rebuild.
        file(CONFIGURE OUTPUT ${stub} CONTENT "// This layer has no code yet.\n")
        set(srcs ${stub})
    endif()
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${VK_ROOT})
    target_compile_options(${name} PRIVATE ${VK_WARNINGS})
endfunction()
