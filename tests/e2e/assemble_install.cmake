# Copies the programs (service, configuration program, test helpers) and, when present, the
# OpenSSL DLLs into the installation folder.
file(MAKE_DIRECTORY ${INSTALL_DIR}/data ${INSTALL_DIR}/logfiles)
foreach(f ${SERVICE} ${PROJECT} ${TOOL} ${PROBE})
    file(COPY ${f} DESTINATION ${INSTALL_DIR})
endforeach()
foreach(dll libssl-1_1.dll libcrypto-1_1.dll)
    if(EXISTS ${OPENSSL_DIR}/${dll})
        file(COPY ${OPENSSL_DIR}/${dll} DESTINATION ${INSTALL_DIR})
    endif()
endforeach()
