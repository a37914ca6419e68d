// The TLS layer on the bound function table: binding, the one-version handshake with its
// options, the certificate check and its trust anchors. The platform only loads the libraries
// and finds their functions (tls_win32.cpp, tls_posix.cpp).
#include "service/net/tls.h"

#include <cstring>

#include "common/text/format.h"
#include "common/text/whole_file.h"
#include "service/config/service_log.h"
#include "service/net/connection.h"
#include "service/net/stop_event.h"
#include "service/net/tls_api.h"

TlsApi Tls = {};

namespace {

TlsLibraries* loaded = nullptr;

// The certificate check: on from LoadTrustAnchors until ReleaseTls; the anchors are loaded
// once and shared by every connection's context.
bool verifyOn = false;
x509_store_st* trustAnchors = nullptr;

constexpr char kCipherList[] = "HIGH:!MD5:!RC4:!CAMELLIA:!SSLv2";
// The libraries we ship refuse TLS 1.0 and 1.1 above security level 0 (their handshakes sign
// with SHA-1), so those two levels lower it; TLS 1.2 keeps the library's default.
constexpr char kLegacyCipherList[] = "HIGH:!MD5:!RC4:!CAMELLIA:!SSLv2:@SECLEVEL=0";
constexpr int kHandshakeAttempts = 49;
constexpr uint32_t kHandshakePause = 100;

template <class F>
void Bind(F* slot, TlsLibraries* libraries, TlsLibrary library, const char* name, int* found) {
    void* address = libraries->Symbol(library, name);
    if (address != nullptr) ++*found;
    *slot = reinterpret_cast<F>(address);
}

// Binds every function; returns how many of the required ones were found.
int BindAll(TlsLibraries* libraries) {
    int found = 0;
    int optional = 0;
#define VK_TLS_BIND(library, result, name, parameters) \
    Bind(&Tls.name, libraries, TlsLibrary::library, #name, &found);
    VK_TLS_FUNCTIONS(VK_TLS_BIND)
#undef VK_TLS_BIND
#define VK_TLS_BIND_OPTIONAL(library, result, name, parameters) \
    Bind(&Tls.name, libraries, TlsLibrary::library, #name, &optional);
    VK_TLS_OPTIONAL_FUNCTIONS(VK_TLS_BIND_OPTIONAL)
#undef VK_TLS_BIND_OPTIONAL
    if (Tls.SSL_get1_peer_certificate == nullptr)
        Bind(&Tls.SSL_get1_peer_certificate, libraries, TlsLibrary::kSsl,
             "SSL_get_peer_certificate", &optional);
    return found;
}

// Whether the libraries carry everything the certificate check needs.
bool VerificationBound() {
    return Tls.SSL_CTX_set_verify != nullptr && Tls.SSL_CTX_set_cert_store != nullptr &&
           Tls.SSL_set1_host != nullptr && Tls.SSL_get_verify_result != nullptr &&
           Tls.SSL_get1_peer_certificate != nullptr && Tls.X509_STORE_new != nullptr &&
           Tls.X509_STORE_free != nullptr && Tls.X509_STORE_up_ref != nullptr &&
           Tls.X509_STORE_add_cert != nullptr && Tls.X509_free != nullptr &&
           Tls.BIO_new_mem_buf != nullptr && Tls.BIO_free != nullptr &&
           Tls.PEM_read_bio_X509 != nullptr && Tls.X509_verify_cert_error_string != nullptr &&
           Tls.ERR_clear_error != nullptr;
}

// A literal IPv4 or IPv6 address, which the server name extension must not carry. Host names
// never hold ":" and never end in a numeric label.
bool IsAddressLiteral(const char* host) {
    if (std::strchr(host, ':') != nullptr) return true;
    for (const char* p = host; *p != '\0'; ++p)
        if ((*p < '0' || *p > '9') && *p != '.') return false;
    return true;
}

// Reads every certificate of a PEM text into a new store. Returns the number read.
int ReadCertificates(const char* data, uint32_t size, x509_store_st* store) {
    bio_st* bio = Tls.BIO_new_mem_buf(data, static_cast<int>(size));
    if (bio == nullptr) return 0;
    int count = 0;
    while (x509_st* certificate = Tls.PEM_read_bio_X509(bio, nullptr, nullptr, nullptr)) {
        if (Tls.X509_STORE_add_cert(store, certificate) == 1) ++count;
        Tls.X509_free(certificate);
    }
    Tls.BIO_free(bio);
    // The end of the text leaves an error behind; later handshakes must not read it as theirs.
    Tls.ERR_clear_error();
    return count;
}

// Waits between handshake steps; false when a stop was requested or the exchange's deadline
// has passed.
bool HandshakePause(const Connection* connection) {
    const uint32_t left = ExchangeTimeLeft(connection);
    if (left == 0) return false;
    return !WaitForStop(left < kHandshakePause ? left : kHandshakePause);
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

// Frees what a failed handshake leaves; the socket is the caller's to close.
bool FailHandshake(Connection* connection) {
    Tls.SSL_free(connection->session);
    connection->session = nullptr;
    Tls.SSL_CTX_free(connection->context);
    connection->context = nullptr;
    if (Tls.ERR_clear_error != nullptr) Tls.ERR_clear_error();
    return false;
}

}  // namespace

int LoadTlsWith(TlsLibraries* libraries, int level, char* message, size_t size) {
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
    if (libraries == nullptr || !libraries->Load(message, size)) return 0;
    loaded = libraries;

    const int found = BindAll(libraries);
    if (found != kTlsFunctionCount) {
        ReleaseTls();
        Format(message, size, libraries->MissingFunctionsFormat(), found);
        return 0;
    }
    Tls.OPENSSL_init_ssl(0, nullptr);
    Tls.OPENSSL_init_crypto(0, nullptr);
    Format(message, size, "Startup SSL version %s success", label);
    return level;
}

bool TlsLoaded() { return loaded != nullptr && Tls.SSL_new != nullptr; }

bool LoadTrustAnchorsFrom(const char* path, char* message, size_t size) {
    verifyOn = true;
    if (trustAnchors != nullptr) {
        Tls.X509_STORE_free(trustAnchors);
        trustAnchors = nullptr;
    }
    if (!TlsLoaded() || !VerificationBound()) {
        Format(message, size, "SSL certificate check impossible: the SSL libraries lack it");
        return false;
    }
    WholeFile file;
    if (file.Read(path) == nullptr) {
        Format(message, size, "SSL certificate check impossible: cannot read %s", path);
        return false;
    }
    x509_store_st* store = Tls.X509_STORE_new();
    const int count = store != nullptr ? ReadCertificates(file.Data(), file.Size(), store) : 0;
    if (count == 0) {
        if (store != nullptr) Tls.X509_STORE_free(store);
        Format(message, size, "SSL certificate check impossible: no certificate in %s", path);
        return false;
    }
    trustAnchors = store;
    Format(message, size, "SSL certificate check on: %l certificates from %s", count, path);
    return true;
}

void ReleaseTls() {
    if (trustAnchors != nullptr && Tls.X509_STORE_free != nullptr)
        Tls.X509_STORE_free(trustAnchors);
    trustAnchors = nullptr;
    verifyOn = false;
    Tls = TlsApi{};
    if (loaded != nullptr) loaded->Release();
    loaded = nullptr;
}

bool StartTls(Connection* connection, int level, const char* host, char* tlsInfo) {
    if (!TlsLoaded()) {
        // Only with the certificate check on does the cycle ask for TLS it could not start.
        WriteLog("SSL not ready - nothing sent to %s\r\n", host);
        return false;
    }
    if (verifyOn && trustAnchors == nullptr) {
        WriteLog("SSL certificate check impossible - nothing sent to %s\r\n", host);
        return false;
    }
    if (Tls.ERR_clear_error != nullptr) Tls.ERR_clear_error();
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
    if (verifyOn) {
        // The context takes one reference; the anchors stay for the next connection.
        Tls.X509_STORE_up_ref(trustAnchors);
        Tls.SSL_CTX_set_cert_store(context, trustAnchors);
        Tls.SSL_CTX_set_verify(context, kSslVerifyPeer, nullptr);
    }

    ssl_st* session = Tls.SSL_new(context);
    connection->session = session;
    if (session == nullptr) {
        WriteLog("SSL_new() error\r\n");
        Tls.SSL_CTX_free(context);
        connection->context = nullptr;
        return false;
    }
    Tls.SSL_set_fd(session, static_cast<int>(connection->socket));
    // Name-based hosting picks the site, and its certificate, by this name.
    const bool isName = host != nullptr && host[0] != '\0' && !IsAddressLiteral(host);
    if (isName && Tls.SSL_ctrl != nullptr)
        Tls.SSL_ctrl(session, kSslCtrlSetTlsextHostname, kTlsextNametypeHostName,
                     const_cast<char*>(host));
    if (verifyOn && Tls.SSL_set1_host(session, host != nullptr ? host : "") != 1) {
        WriteLog("SSL certificate of %s refused: %s\r\n", host, "no host name to check");
        return FailHandshake(connection);
    }

    // The socket is non-blocking: the handshake goes on while the server's replies arrive.
    int result = 0;
    for (int attempt = 0; attempt < kHandshakeAttempts; ++attempt) {
        result = Tls.SSL_connect(session);
        if (result > 0) break;
        // A refused or broken handshake does not recover by waiting.
        const int error = Tls.SSL_get_error(session, result);
        if (error != kSslWantRead && error != kSslWantWrite) break;
        if (!HandshakePause(connection)) break;
    }
    if (result > 0 && verifyOn) {
        // Without a certificate (an anonymous cipher) there is nothing to trust.
        x509_st* certificate = Tls.SSL_get1_peer_certificate(session);
        const long verdict = Tls.SSL_get_verify_result(session);
        if (certificate != nullptr) Tls.X509_free(certificate);
        if (certificate == nullptr || verdict != kX509Ok) {
            WriteLog("SSL certificate of %s refused: %s\r\n", host,
                     certificate == nullptr ? "no certificate"
                                            : Tls.X509_verify_cert_error_string(verdict));
            return FailHandshake(connection);
        }
    }
    if (result > 0) {
        const char* cipher = Tls.SSL_CIPHER_get_name(Tls.SSL_get_current_cipher(session));
        const char* version = Tls.SSL_get_version(session);
        WriteLog("SSL handshake success: %s %s\r\n", cipher, version);
        if (tlsInfo != nullptr) Format(tlsInfo, kTlsInfoSize, "%s %s", cipher, version);
        return true;
    }
    const long verdict = verifyOn ? Tls.SSL_get_verify_result(session) : kX509Ok;
    if (verdict != kX509Ok) {
        WriteLog("SSL certificate of %s refused: %s\r\n", host,
                 Tls.X509_verify_cert_error_string(verdict));
    } else if (!StopRequested()) {  // a stop is no failure of the server
        WriteLog("SSL_connect error %l\r\n", Tls.SSL_get_error(session, result));
    }
    return FailHandshake(connection);
}
