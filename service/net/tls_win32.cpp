// Loading OpenSSL on Windows: libssl-1_1.dll and libcrypto-1_1.dll from the program's folder,
// their functions found with GetProcAddress.
#include <windows.h>

#include <cstring>
#include <string>

#include "common/runtime/program_folder.h"
#include "common/text/format.h"
#include "service/net/tls.h"
#include "service/net/tls_api.h"

namespace {

// Appended to the install directory by LoadTrustAnchors, so "C:\App" gives
// "C:\App\data\cacert.pem".
constexpr char kCaFileName[] = "\\data\\cacert.pem";

// SetProgramPath must come before Load, which looks for both DLLs in that program's folder.
class Win32TlsLibraries : public TlsLibraries {
  public:
    void SetProgramPath(const char* path) { programPath_ = path != nullptr ? path : ""; }

    bool Load(char* message, size_t size) override {
        // The directory of the program, without quotes around the path.
        char directory[MAX_PATH + 1];
        const char* path = programPath_.c_str();
        // Only a leading quote is skipped here; the rest goes to FolderOfProgram as it stands, and
        // any nonzero result counts as failure.
        if (*path == '"') ++path;
        if (FolderOfProgram(path, directory, sizeof(directory)) != 0) {
            Format(message, size, "SSL invalid path to .dll file");
            return false;
        }

        // Room for the directory plus the DLL's file name.
        char library[MAX_PATH + 32];
        Format(library, sizeof(library), "%s\\libssl-1_1.dll", directory);
        ssl_ = LoadLibraryA(library);
        if (ssl_ == nullptr) {
            Format(message, size, "SSL LoadLibrary(libssl-1_1.dll) error: %u", GetLastError());
            return false;
        }
        Format(library, sizeof(library), "%s\\libcrypto-1_1.dll", directory);
        crypto_ = LoadLibraryA(library);
        if (crypto_ == nullptr) {
            // The error is read before FreeLibrary, which could overwrite it.
            const DWORD error = GetLastError();
            FreeLibrary(ssl_);
            ssl_ = nullptr;
            Format(message, size, "SSL LoadLibrary(libcrypto-1_1.dll) error: %u", error);
            return false;
        }
        return true;
    }

    void* Symbol(TlsLibrary library, const char* name) override {
        HMODULE module = library == TlsLibrary::kSsl ? ssl_ : crypto_;
        if (module == nullptr) return nullptr;
        return reinterpret_cast<void*>(GetProcAddress(module, name));
    }

    // libssl is freed before libcrypto, the order TlsLibraries::Release promises.
    void Release() override {
        if (ssl_ != nullptr) FreeLibrary(ssl_);
        ssl_ = nullptr;
        if (crypto_ != nullptr) FreeLibrary(crypto_);
        crypto_ = nullptr;
    }

    const char* MissingFunctionsFormat() const override { return "SSL GetProcAddress() error %l"; }

  private:
    std::string programPath_;
    HMODULE ssl_ = nullptr;
    HMODULE crypto_ = nullptr;
};

// One instance serves every load; its program path stays until the next LoadTlsFrom replaces it.
Win32TlsLibraries libraries;

}  // namespace

int LoadTls(int level, char* message, size_t size) {
    char program[kProgramPathSize];
    GetProgramPath(program, sizeof(program));  // empty when unknown: an invalid path below
    return LoadTlsFrom(program, level, message, size);
}

int LoadTlsFrom(const char* programPath, int level, char* message, size_t size) {
    // The path must be set first, because the Load called inside LoadTlsWith reads it.
    libraries.SetProgramPath(programPath);
    return LoadTlsWith(&libraries, level, message, size);
}

bool LoadTrustAnchors(const char* installDir, char* message, size_t size) {
    char path[MAX_PATH + 32];
    // A null installDir leaves just "\data\cacert.pem".
    Format(path, sizeof(path), "%s%s", installDir != nullptr ? installDir : "", kCaFileName);
    return LoadTrustAnchorsFrom(path, message, size);
}
