#include <windows.h>

#include <cstring>

#include "common/text/format.h"
#include "service/config/service_log.h"
#include "service/net/connection.h"
#include "service/net/tls.h"
#include "service/net/tls_api.h"

TlsApi Tls = {};

namespace {

HMODULE libSsl = nullptr;
HMODULE libCrypto = nullptr;

constexpr char kCipherList[] = "HIGH:!MD5:!RC4:!CAMELLIA:!SSLv2";
// The libraries we ship refuse TLS 1.0 and 1.1 above security level 0 (their handshakes sign
// with SHA-1), so those two levels lower it; TLS 1.2 keeps the library's default.
constexpr char kLegacyCipherList[] = "HIGH:!MD5:!RC4:!CAMELLIA:!SSLv2:@SECLEVEL=0";
constexpr int kHandshakeAttempts = 49;
constexpr DWORD kHandshakePause = 100;

template <class F>
void Bind(F* slot, HMODULE library, const char* name, int* found) {
    const FARPROC address = GetProcAddress(library, name);
    if (address != nullptr) ++*found;
    *slot = reinterpret_cast<F>(reinterpret_cast<void (*)()>(address));
}

int BindAll() {
    int found = 0;
#define VK_TLS_BIND(library, result, name, parameters) \
    Bind(&Tls.name, TlsLibrary::library == TlsLibrary::kSsl ? libSsl : libCrypto, #name, &found);
    VK_TLS_FUNCTIONS(VK_TLS_BIND)
#undef VK_TLS_BIND
    return found;
}

const char* VersionLabel(int level) {
    switch (level) {
        case kTls10:
            return "TLSv_1.0";
        case kTls11:
            return "TLSv_1.1";
        case kTls12:
            return "TLSv_1.2";
        default:
            return nullptr;
    }
}

}  // namespace

int LoadTls(int level, char* message, size_t size) {
    char program[MAX_PATH + 1];
    const DWORD length = GetModuleFileNameA(nullptr, program, MAX_PATH);
    program[length < MAX_PATH ? length : MAX_PATH] = '\0';
    return LoadTlsFrom(program, level, message, size);
}

int LoadTlsFrom(const char* programPath, int level, char* message, size_t size) {
    if (level == kTlsOff) {
        Format(message, size, "SSL encryption is not active");
        return 0;
    }
    const char* label = VersionLabel(level);
    if (label == nullptr) {
        Format(message, size, "SSL invalid parameter %l", level);
        return 0;
    }
    // Loading twice would keep the first handles forever.
    ReleaseTls();

    // The directory of the program, without quotes around the path.
    char directory[MAX_PATH + 1];
    const char* path = programPath != nullptr ? programPath : "";
    if (*path == '"') ++path;
    const char* lastSlash = std::strrchr(path, '\\');
    const size_t cut = lastSlash != nullptr ? static_cast<size_t>(lastSlash - path) : 0;
    if (lastSlash == nullptr || cut >= sizeof(directory)) {
        Format(message, size, "SSL invalid path to .dll file");
        return 0;
    }
    std::memcpy(directory, path, cut);
    directory[cut] = '\0';

    char library[MAX_PATH + 32];
    Format(library, sizeof(library), "%s\\libssl-1_1.dll", directory);
    libSsl = LoadLibraryA(library);
    if (libSsl == nullptr) {
        Format(message, size, "SSL LoadLibrary(libssl-1_1.dll) error: %u", GetLastError());
        return 0;
    }
    Format(library, sizeof(library), "%s\\libcrypto-1_1.dll", directory);
    libCrypto = LoadLibraryA(library);
    if (libCrypto == nullptr) {
        const DWORD error = GetLastError();
        FreeLibrary(libSsl);
        libSsl = nullptr;
        Format(message, size, "SSL LoadLibrary(libcrypto-1_1.dll) error: %u", error);
        return 0;
    }

    const int found = BindAll();
    if (found != kTlsFunctionCount) {
        ReleaseTls();
        Format(message, size, "SSL GetProcAddress() error %l", found);
        return 0;
    }
    Tls.OPENSSL_init_ssl(0, nullptr);
    Tls.OPENSSL_init_crypto(0, nullptr);
    Format(message, size, "Startup SSL version %s success", label);
    return level;
}

bool TlsLoaded() { return libSsl != nullptr && libCrypto != nullptr && Tls.SSL_new != nullptr; }

void ReleaseTls() {
    Tls = TlsApi{};
    if (libSsl != nullptr) FreeLibrary(libSsl);
    libSsl = nullptr;
    if (libCrypto != nullptr) FreeLibrary(libCrypto);
    libCrypto = nullptr;
}

bool StartTls(Connection* connection, int level, char* tlsInfo) {
    if (!TlsLoaded()) return false;
    const ssl_method_st* method = level == kTls10   ? Tls.TLSv1_client_method()
                                  : level == kTls11 ? Tls.TLSv1_1_client_method()
                                  : level == kTls12 ? Tls.TLSv1_2_client_method()
                                                    : nullptr;
    if (method == nullptr) return false;
    ssl_ctx_st* context = Tls.SSL_CTX_new(method);
    connection->context = context;
    if (context == nullptr) return false;

    Tls.SSL_CTX_set_options(context, 0x80000854);  // the usual workarounds
    Tls.SSL_CTX_set_options(context, 0x20000);     // no compression
    Tls.SSL_CTX_set_options(context, 0x400000);    // the server's cipher order
    Tls.SSL_CTX_set_cipher_list(context, level == kTls12 ? kCipherList : kLegacyCipherList);
    // Exactly the chosen version stays allowed.
    Tls.SSL_CTX_set_options(context, 0);
    Tls.SSL_CTX_set_options(context, 0x2000000);                        // no SSLv3
    if (level != kTls10) Tls.SSL_CTX_set_options(context, 0x4000000);   // no TLS 1.0
    if (level != kTls11) Tls.SSL_CTX_set_options(context, 0x10000000);  // no TLS 1.1
    if (level != kTls12) Tls.SSL_CTX_set_options(context, 0x8000000);   // no TLS 1.2

    ssl_st* session = Tls.SSL_new(context);
    connection->session = session;
    if (session == nullptr) {
        WriteLog("SSL_new() error\r\n");
        Tls.SSL_CTX_free(context);
        connection->context = nullptr;
        return false;
    }
    Tls.SSL_set_fd(session, static_cast<int>(connection->socket));

    // The socket is non-blocking: the handshake goes on while the server's replies arrive.
    int result = 0;
    for (int attempt = 0; attempt < kHandshakeAttempts; ++attempt) {
        result = Tls.SSL_connect(session);
        if (result > 0) break;
        // A refused or broken handshake does not recover by waiting.
        const int error = Tls.SSL_get_error(session, result);
        if (error != kSslWantRead && error != kSslWantWrite) break;
        Sleep(kHandshakePause);
    }
    if (result > 0) {
        const char* cipher = Tls.SSL_CIPHER_get_name(Tls.SSL_get_current_cipher(session));
        const char* version = Tls.SSL_get_version(session);
        WriteLog("SSL handshake success: %s %s\r\n", cipher, version);
        if (tlsInfo != nullptr) Format(tlsInfo, kTlsInfoSize, "%s %s", cipher, version);
        return true;
    }
    WriteLog("SSL_connect error %l\r\n", Tls.SSL_get_error(session, result));
    Tls.SSL_free(session);
    connection->session = nullptr;
    Tls.SSL_CTX_free(context);
    connection->context = nullptr;
    return false;
}
