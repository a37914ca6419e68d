// The data folder's protected rights, as keygen.exe gives them at every install and upgrade.
// Wine takes a folder's rights without keeping them, so what our code hands the system is
// checked at the call itself; where the system keeps them, they are read back too.
#include "common/system/folder_protection.h"

#include <gtest/gtest.h>
#include <windows.h>
// After windows.h.
#include <aclapi.h>
#include <sddl.h>

#include <string>

#include "import_hook.h"

namespace {

// The entries of a DACL as SDDL, e.g. "(A;OICI;FA;;;SY)".
std::string Entries(PACL dacl) {
    SECURITY_DESCRIPTOR descriptor;
    InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION);
    SetSecurityDescriptorDacl(&descriptor, TRUE, dacl, FALSE);
    char* text = nullptr;
    if (!ConvertSecurityDescriptorToStringSecurityDescriptorA(
            &descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text, nullptr))
        return "unreadable";
    std::string entries(text);
    LocalFree(text);
    return entries.substr(entries.find('('));
}

struct SeenSecurity {
    static std::string path, entries;
    static DWORD type, information;
    static DWORD WINAPI Set(char* name, SE_OBJECT_TYPE objectType, SECURITY_INFORMATION info,
                            PSID owner, PSID group, PACL dacl, PACL sacl) {
        path = name;
        type = objectType;
        information = info;
        entries = dacl != nullptr ? Entries(dacl) : "none";
        // The system's own function: the name would come back here through the import.
        using Function =
            DWORD(WINAPI*)(char*, SE_OBJECT_TYPE, SECURITY_INFORMATION, PSID, PSID, PACL, PACL);
        auto system = reinterpret_cast<Function>(reinterpret_cast<void*>(
            GetProcAddress(GetModuleHandleA("advapi32.dll"), "SetNamedSecurityInfoA")));
        return system(name, objectType, info, owner, group, dacl, sacl);
    }
};
std::string SeenSecurity::path, SeenSecurity::entries;
DWORD SeenSecurity::type = 0, SeenSecurity::information = 0;

const char kEntries[] = "(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";

std::string FreshDataFolder() {
    char temp[MAX_PATH];
    GetTempPathA(sizeof(temp), temp);
    const std::string install = std::string(temp) + "vk_protect";
    CreateDirectoryA(install.c_str(), nullptr);
    CreateDirectoryA((install + "\\data").c_str(), nullptr);
    return install;
}

TEST(FolderProtection, SystemAndAdministratorsOnlyInheritedByTheFilesNothingFromAbove) {
    const std::string data = FreshDataFolder() + "\\data";
    ImportHook hook("advapi32.dll", "SetNamedSecurityInfoA",
                    reinterpret_cast<void*>(&SeenSecurity::Set));
    ASSERT_TRUE(hook.Installed());
    EXPECT_EQ(0u, ProtectDataFolder(data.c_str()));

    EXPECT_EQ(data, SeenSecurity::path);
    EXPECT_EQ(static_cast<DWORD>(SE_FILE_OBJECT), SeenSecurity::type);
    EXPECT_EQ(static_cast<DWORD>(DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION),
              SeenSecurity::information);
    EXPECT_EQ(kEntries, SeenSecurity::entries);

    // Where the system keeps a folder's rights, they read back as given.
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_EQ(static_cast<DWORD>(ERROR_SUCCESS),
              GetNamedSecurityInfoA(data.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                                    nullptr, nullptr, &dacl, nullptr, &descriptor));
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    GetSecurityDescriptorControl(descriptor, &control, &revision);
    if ((control & SE_DACL_PROTECTED) != 0) {
        EXPECT_EQ(kEntries, Entries(dacl));
    }
    LocalFree(descriptor);
}

TEST(FolderProtection, AMissingFolderIsReported) {
    EXPECT_NE(0u, ProtectDataFolder("C:\\no such folder\\data"));
}

// keygen.exe as the installer runs it: a key for a new installation, then at an upgrade the
// key kept; both times the folder is protected.
TEST(FolderProtection, KeygenProtectsAtInstallAndUpgrade) {
    char path[MAX_PATH];
    std::string keygen(path, GetModuleFileNameA(nullptr, path, sizeof(path)));
    for (int up = 0; up < 2; ++up) keygen.resize(keygen.find_last_of('\\'));
    keygen += "\\keygen.exe";
    if (GetFileAttributesA(keygen.c_str()) == INVALID_FILE_ATTRIBUTES)
        GTEST_SKIP() << "keygen.exe is not built next to the tests";
    const std::string install = FreshDataFolder();
    DeleteFileA((install + "\\data\\key.crt").c_str());
    for (DWORD expected : {0u, 1u}) {
        SCOPED_TRACE(expected);
        std::string command = "\"" + keygen + "\" \"" + install + "\"";
        STARTUPINFOA startup = {};
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION info = {};
        ASSERT_TRUE(CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr,
                                   nullptr, &startup, &info));
        ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(info.hProcess, 30000));
        DWORD code = 99;
        GetExitCodeProcess(info.hProcess, &code);
        CloseHandle(info.hThread);
        CloseHandle(info.hProcess);
        EXPECT_EQ(expected, code);
    }
}

}  // namespace
