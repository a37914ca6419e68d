# Every Windows test runs under Wine in a prefix owned by this build folder. The prefix is
# created by the build itself, so test discovery never waits for Wine to set it up.
set(VK_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
# Booting a prefix takes Wine about 20 s, copying one a second: the build boots one clean
# prefix, which nothing ever runs in, and the tests' prefix and those of the end-to-end tests
# (tools/vk_install.py, through VK_CLEAN_WINEPREFIX) begin as copies of it.
set(VK_CLEAN_WINEPREFIX ${CMAKE_BINARY_DIR}/clean-wineprefix)
configure_file(${CMAKE_SOURCE_DIR}/cmake/wine-run.sh.in ${CMAKE_BINARY_DIR}/wine-run.sh @ONLY
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                WORLD_READ WORLD_EXECUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine-run.sh)

add_custom_command(
    OUTPUT ${VK_CLEAN_WINEPREFIX}/.vk-ready
    COMMAND ${CMAKE_BINARY_DIR}/wine-run.sh --boot-clean
    DEPENDS ${CMAKE_SOURCE_DIR}/tools/wine_fonts.sh ${CMAKE_SOURCE_DIR}/cmake/wine-run.sh.in
    COMMENT "Booting a clean Wine prefix")
add_custom_command(
    OUTPUT ${VK_WINEPREFIX}/.vk-ready
    COMMAND ${CMAKE_BINARY_DIR}/wine-run.sh --boot
    DEPENDS ${VK_CLEAN_WINEPREFIX}/.vk-ready ${CMAKE_SOURCE_DIR}/cmake/wine-run.sh.in
    COMMENT "Preparing the Wine prefix")
add_custom_target(wineprefix ALL DEPENDS ${VK_WINEPREFIX}/.vk-ready)
