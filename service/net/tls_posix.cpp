// Loading OpenSSL on Linux: the system's libssl.so.3 and libcrypto.so.3 (Debian's libssl3),
// their functions found with dlsym. Without them the daemon runs without TLS, as the service
// does without its DLLs.
#include <dlfcn.h>
#include <sys/stat.h>

#include <string>

#include "common/text/format.h"
#include "service/net/tls.h"
#include "service/net/tls_api.h"

namespace {

constexpr char kSslLibrary[] = "libssl.so.3";
constexpr char kCryptoLibrary[] = "libcrypto.so.3";
constexpr char kCaFileName[] = "/data/cacert.pem";
// Debian's bundle of the system's trust anchors (package ca-certificates).
constexpr char kSystemAnchors[] = "/etc/ssl/certs/ca-certificates.crt";

class DlopenTlsLibraries : public TlsLibraries {
  public:
    bool Load(char* message, size_t size) override {
        ssl_ = dlopen(kSslLibrary, RTLD_NOW | RTLD_LOCAL);
        if (ssl_ == nullptr) {
            Format(message, size, "SSL dlopen(%s) error: %s", kSslLibrary, dlerror());
            return false;
        }
        crypto_ = dlopen(kCryptoLibrary, RTLD_NOW | RTLD_LOCAL);
        if (crypto_ == nullptr) {
            const std::string why = dlerror();
            dlclose(ssl_);
            ssl_ = nullptr;
            Format(message, size, "SSL dlopen(%s) error: %s", kCryptoLibrary, why);
            return false;
        }
        return true;
    }

    void* Symbol(TlsLibrary library, const char* name) override {
        void* handle = library == TlsLibrary::kSsl ? ssl_ : crypto_;
        return handle != nullptr ? dlsym(handle, name) : nullptr;
    }

    void Release() override {
        if (ssl_ != nullptr) dlclose(ssl_);
        ssl_ = nullptr;
        if (crypto_ != nullptr) dlclose(crypto_);
        crypto_ = nullptr;
    }

    const char* MissingFunctionsFormat() const override { return "SSL dlsym() error %l"; }

  private:
    void* ssl_ = nullptr;
    void* crypto_ = nullptr;
};

DlopenTlsLibraries libraries;

}  // namespace

int LoadTls(int level, char* message, size_t size) {
    return LoadTlsWith(&libraries, level, message, size);
}

int LoadTlsFrom(const char*, int level, char* message, size_t size) {
    return LoadTls(level, message, size);
}

bool LoadTrustAnchors(const char* installDir, char* message, size_t size) {
    // The installation's own anchors when it has any; otherwise the system's.
    std::string path = std::string(installDir != nullptr ? installDir : "") + kCaFileName;
    struct stat info;
    if (lstat(path.c_str(), &info) != 0) path = kSystemAnchors;
    return LoadTrustAnchorsFrom(path.c_str(), message, size);
}
