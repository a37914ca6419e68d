# The pictures of vorlanek_project.exe are drawn at build time by tools/make_artwork.py into the
# build folder, so no binary artwork is kept in the repository. It needs Debian's python3 with
# python3-pil (tools/setup.sh); another python3 earlier on PATH may lack it.
find_program(VK_ART_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(NOT VK_ART_PYTHON)
    find_program(VK_ART_PYTHON python3 REQUIRED)
endif()
execute_process(COMMAND ${VK_ART_PYTHON} ${CMAKE_SOURCE_DIR}/tools/make_artwork.py --list
                OUTPUT_VARIABLE _vk_art_files RESULT_VARIABLE _vk_art_result
                ERROR_VARIABLE _vk_art_error OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT _vk_art_result EQUAL 0)
    message(FATAL_ERROR "tools/make_artwork.py does not run with ${VK_ART_PYTHON} "
                        "(python3-pil missing? run tools/setup.sh):\n${_vk_art_error}")
endif()
string(REPLACE "\n" ";" _vk_art_files "${_vk_art_files}")

set(VK_ART_DIR ${CMAKE_BINARY_DIR}/artwork)
set(VK_ART_OUTPUTS)
foreach(f IN LISTS _vk_art_files)
    list(APPEND VK_ART_OUTPUTS ${VK_ART_DIR}/${f})
endforeach()
add_custom_command(
    OUTPUT ${VK_ART_OUTPUTS}
    COMMAND ${VK_ART_PYTHON} ${CMAKE_SOURCE_DIR}/tools/make_artwork.py ${VK_ART_DIR}
    DEPENDS ${CMAKE_SOURCE_DIR}/tools/make_artwork.py
    COMMENT "Drawing the program's pictures"
    VERBATIM)
add_custom_target(artwork DEPENDS ${VK_ART_OUTPUTS})

# Adds the resource script to a program: windres finds the pictures in the build folder and the
# manifest and the id header beside the script.
function(vk_add_resources target rc)
    get_filename_component(rc_dir ${rc} DIRECTORY)
    target_sources(${target} PRIVATE ${rc})
    set_source_files_properties(${rc} PROPERTIES
        INCLUDE_DIRECTORIES "${rc_dir};${VK_ART_DIR}"
        OBJECT_DEPENDS "${VK_ART_OUTPUTS};${rc_dir}/resource_ids.h;${rc_dir}/vorlanek_project.exe.manifest")
    add_dependencies(${target} artwork)
endfunction()
