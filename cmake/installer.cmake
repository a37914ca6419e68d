# The delivery: help\help.chm compiled from help/ with the pictures of cmake/artwork.cmake,
# and setup.exe made by makensis from installer/setup.nsi with the lean programs, the OpenSSL
# DLLs and their licence, the default prog.ini and the CA bundle. Both land in the build folder.
set(VK_VERSION 1.0.4)
find_package(Python3 REQUIRED COMPONENTS Interpreter)
find_program(VK_CHMCMD chmcmd)
find_program(VK_MAKENSIS makensis)

set(VK_HELP_CHM ${CMAKE_BINARY_DIR}/help/help.chm)
if(VK_CHMCMD)
    file(GLOB help_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/help/*)
    add_custom_command(
        OUTPUT ${VK_HELP_CHM}
        COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/build_help.py
                ${CMAKE_SOURCE_DIR}/help ${VK_HELP_ART_DIR} ${VK_HELP_CHM}
        DEPENDS ${help_sources} ${VK_HELP_ART_OUTPUTS} ${CMAKE_SOURCE_DIR}/tools/build_help.py
        COMMENT "Compiling help.chm")
    add_custom_target(help_chm ALL DEPENDS ${VK_HELP_CHM})
else()
    message(STATUS "chmcmd not found (package fp-utils): no help.chm, no installer")
endif()

# Debian's packages give OpenSSL's licence (Apache 2.0) and its copyright notices.
set(VK_OPENSSL_LICENSE ${CMAKE_BINARY_DIR}/OpenSSL-LICENSE.txt)
set(VK_CA_BUNDLE /etc/ssl/certs/ca-certificates.crt CACHE FILEPATH
    "CA bundle shipped as data\\cacert.pem (package ca-certificates)")

set(openssl_parts /usr/share/common-licenses/Apache-2.0 /usr/share/doc/openssl/copyright)
set(have_delivery TRUE)
foreach(needed ${VK_OPENSSL_DIR}/libssl-1_1.dll ${VK_OPENSSL_DIR}/libcrypto-1_1.dll
               ${VK_CA_BUNDLE} ${openssl_parts})
    if(NOT EXISTS ${needed})
        message(STATUS "${needed} is missing: no installer")
        set(have_delivery FALSE)
    endif()
endforeach()
if(NOT VK_MAKENSIS)
    message(STATUS "makensis not found (package nsis): no installer")
    set(have_delivery FALSE)
endif()

set(VK_SETUP_EXE ${CMAKE_BINARY_DIR}/setup.exe)
if(have_delivery AND VK_CHMCMD)
    add_custom_command(
        OUTPUT ${VK_OPENSSL_LICENSE}
        COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/openssl_license.py
                ${VK_OPENSSL_LICENSE} ${openssl_parts}
        DEPENDS ${openssl_parts} ${CMAKE_SOURCE_DIR}/tools/openssl_license.py
        COMMENT "Writing OpenSSL-LICENSE.txt")
    add_custom_command(
        OUTPUT ${VK_SETUP_EXE}
        COMMAND ${VK_MAKENSIS} -V2 -DVERSION=${VK_VERSION} -DOUTFILE=${VK_SETUP_EXE}
                -DSERVICE_EXE=$<TARGET_FILE:service> -DPROJECT_EXE=$<TARGET_FILE:vorlanek_project>
                -DKEYGEN_EXE=$<TARGET_FILE:keygen> -DSSL_DLL=${VK_OPENSSL_DIR}/libssl-1_1.dll
                -DCRYPTO_DLL=${VK_OPENSSL_DIR}/libcrypto-1_1.dll
                -DOPENSSL_LICENSE=${VK_OPENSSL_LICENSE} -DHELP_CHM=${VK_HELP_CHM}
                -DPROG_INI=${CMAKE_SOURCE_DIR}/installer/prog.ini -DCACERT=${VK_CA_BUNDLE}
                ${CMAKE_SOURCE_DIR}/installer/setup.nsi
        DEPENDS service vorlanek_project keygen ${VK_HELP_CHM} ${VK_OPENSSL_LICENSE}
                ${CMAKE_SOURCE_DIR}/installer/setup.nsi ${CMAKE_SOURCE_DIR}/installer/prog.ini
                ${VK_OPENSSL_DIR}/libssl-1_1.dll ${VK_OPENSSL_DIR}/libcrypto-1_1.dll
                ${VK_CA_BUNDLE}
        COMMENT "Making setup.exe")
    add_custom_target(installer ALL DEPENDS ${VK_SETUP_EXE})
    set(VK_HAVE_INSTALLER TRUE)
else()
    # The target exists anyway, so scripts can always name it.
    add_custom_target(installer
        COMMAND ${CMAKE_COMMAND} -E echo "setup.exe not made: see the configure messages")
endif()
