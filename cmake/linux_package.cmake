# The Linux edition's package, vorlanek-updater_<version>_<arch>.deb, made by CPack's DEB
# generator: the program, the systemd unit, the default settings, the man page and the
# copyright; the maintainer scripts make the user and the installation folder.
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(VK_VERSION 1.0.4)
execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE VK_DEB_ARCH
                OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
if(NOT VK_DEB_ARCH)
    set(VK_DEB_ARCH amd64)
endif()
set(VK_PACKAGING ${CMAKE_SOURCE_DIR}/linux/packaging)
set(VK_DEB ${CMAKE_BINARY_DIR}/vorlanek-updater_${VK_VERSION}_${VK_DEB_ARCH}.deb)

# The man page, from its Markdown source.
set(VK_MANPAGE ${CMAKE_BINARY_DIR}/vorlanek-updater.8.gz)
add_custom_command(OUTPUT ${VK_MANPAGE}
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/make_manpage.py
            ${VK_PACKAGING}/vorlanek-updater.8.md ${VK_MANPAGE} --date 2026-12-01
    DEPENDS ${VK_PACKAGING}/vorlanek-updater.8.md ${CMAKE_SOURCE_DIR}/tools/make_manpage.py
    COMMENT "Writing the man page vorlanek-updater(8)")
add_custom_target(manpage ALL DEPENDS ${VK_MANPAGE})

install(TARGETS vorlanek-updater RUNTIME DESTINATION sbin)
install(FILES ${VK_PACKAGING}/vorlanek-updater.service DESTINATION lib/systemd/system)
# The Windows installer's settings, "verify=1" included.
install(FILES ${CMAKE_SOURCE_DIR}/installer/prog.ini DESTINATION share/vorlanek-updater)
install(FILES ${VK_MANPAGE} DESTINATION share/man/man8)
install(FILES ${VK_PACKAGING}/copyright DESTINATION share/doc/vorlanek-updater)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vorlanek-updater)
set(CPACK_PACKAGE_VERSION ${VK_VERSION})
set(CPACK_PACKAGE_VENDOR Vorlanek)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "keeps the dynamic DNS records of RevEVE accounts up to date")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "The Linux edition of the Vorlanek RevEve Updater: a daemon that checks each
account's public IPv4 address or the IPv6 address of a network interface and
tells the provider's update server when it changed, over HTTP or TLS. It reads
and writes the Windows edition's data folder and wakes at once when the
system's addresses change.")
set(CPACK_DEBIAN_FILE_NAME vorlanek-updater_${VK_VERSION}_${VK_DEB_ARCH}.deb)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${VK_DEB_ARCH})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Vorlanek <support@vorlanek.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# libssl3 is loaded at run time, so the library scan cannot see it; passwd has useradd.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libssl3, ca-certificates, passwd")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    "${VK_PACKAGING}/postinst;${VK_PACKAGING}/prerm;${VK_PACKAGING}/postrm")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
include(CPack)
