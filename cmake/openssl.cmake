# The OpenSSL libraries the service loads at run time are copied next to the programs that
# load them (service.exe, win_tests.exe), when they are available on this machine.
set(_vk_openssl_default /var/cache/vorlanek/openssl)
if(DEFINED ENV{VK_OPENSSL_CACHE})
    set(_vk_openssl_default $ENV{VK_OPENSSL_CACHE})
endif()
set(VK_OPENSSL_DIR ${_vk_openssl_default} CACHE PATH
    "Folder holding libssl-1_1.dll and libcrypto-1_1.dll (tools/build_openssl.sh makes them)")

function(vk_copy_openssl target)
    set(dlls ${VK_OPENSSL_DIR}/libssl-1_1.dll ${VK_OPENSSL_DIR}/libcrypto-1_1.dll)
    foreach(dll IN LISTS dlls)
        if(NOT EXISTS ${dll})
            message(STATUS "OpenSSL libraries not found in ${VK_OPENSSL_DIR}: ${target} runs without TLS")
            return()
        endif()
    endforeach()
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND ${CMAKE_COMMAND} -E copy_if_different ${dlls} $<TARGET_FILE_DIR:${target}>
        VERBATIM)
endfunction()
