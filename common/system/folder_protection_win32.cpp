#include <windows.h>
// After windows.h.
#include <aclapi.h>
#include <sddl.h>

#include "common/system/folder_protection.h"

uint32_t ProtectDataFolder(const char* folder) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(kDataFolderSecurity, SDDL_REVISION_1,
                                                              &descriptor, nullptr))
        return GetLastError();
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    PACL dacl = nullptr;
    uint32_t result = ERROR_INVALID_SECURITY_DESCR;
    if (GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted) && present) {
        // Protected: the rights of the folder above are no longer inherited. The system passes
        // the new inheritable entries on to the files and folders inside.
        result =
            SetNamedSecurityInfoA(const_cast<char*>(folder), SE_FILE_OBJECT,
                                  DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                                  nullptr, nullptr, dacl, nullptr);
    }
    LocalFree(descriptor);
    return result;
}
