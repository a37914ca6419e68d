// The OpenSSL functions the service uses, bound by name from the libraries at run time. The
// list below is the one table of names, libraries and pointer types; LoadTls fills it in
// this order.
#pragma once

#include <cstddef>
#include <cstdint>

struct ssl_st;
struct ssl_ctx_st;
struct ssl_method_st;
struct ssl_cipher_st;
struct ossl_init_settings_st;
struct x509_st;
struct x509_store_st;
struct x509_store_ctx_st;
struct bio_st;

enum class TlsLibrary { kSsl, kCrypto };

// SSL_CTX_set_options takes a 64-bit mask in newer libraries and a 32-bit one in 1.1; passing
// 64 bits suits both, since the caller clears the stack and the low half comes first.
#define VK_TLS_FUNCTIONS(X)                                                  \
    X(kSsl, int, SSL_get_fd, (const ssl_st*))                                \
    X(kSsl, ssl_st*, SSL_new, (ssl_ctx_st*))                                 \
    X(kSsl, void, SSL_free, (ssl_st*))                                       \
    X(kSsl, int, SSL_read, (ssl_st*, void*, int))                            \
    X(kSsl, int, SSL_write, (ssl_st*, const void*, int))                     \
    X(kSsl, int, SSL_set_fd, (ssl_st*, int))                                 \
    X(kSsl, int, SSL_connect, (ssl_st*))                                     \
    X(kSsl, int, SSL_get_error, (const ssl_st*, int))                        \
    X(kSsl, void, SSL_CTX_free, (ssl_ctx_st*))                               \
    X(kSsl, ssl_ctx_st*, SSL_CTX_new, (const ssl_method_st*))                \
    X(kSsl, const ssl_method_st*, TLSv1_client_method, ())                   \
    X(kSsl, const ssl_method_st*, TLSv1_1_client_method, ())                 \
    X(kSsl, const ssl_method_st*, TLSv1_2_client_method, ())                 \
    X(kSsl, const char*, SSL_CIPHER_get_name, (const ssl_cipher_st*))        \
    X(kSsl, const ssl_cipher_st*, SSL_get_current_cipher, (const ssl_st*))   \
    X(kSsl, int, SSL_get_rfd, (const ssl_st*))                               \
    X(kSsl, int, SSL_shutdown, (ssl_st*))                                    \
    X(kSsl, int, SSL_CTX_set_cipher_list, (ssl_ctx_st*, const char*))        \
    X(kSsl, const char*, SSL_get_version, (const ssl_st*))                   \
    X(kSsl, uint64_t, SSL_CTX_set_options, (ssl_ctx_st*, uint64_t))          \
    X(kSsl, int, OPENSSL_init_ssl, (uint64_t, const ossl_init_settings_st*)) \
    X(kCrypto, int, OPENSSL_init_crypto, (uint64_t, const ossl_init_settings_st*))

// Bound when the libraries have them; without them TLS works as before, only without the
// server's name in the handshake (SSL_ctrl) or without certificate checks (the rest).
// SSL_get1_peer_certificate is found under SSL_get_peer_certificate in 1.1 libraries.
#define VK_TLS_OPTIONAL_FUNCTIONS(X)                                                        \
    X(kSsl, long, SSL_ctrl, (ssl_st*, int, long, void*))                                    \
    X(kSsl, void, SSL_CTX_set_verify, (ssl_ctx_st*, int, int (*)(int, x509_store_ctx_st*))) \
    X(kSsl, void, SSL_CTX_set_cert_store, (ssl_ctx_st*, x509_store_st*))                    \
    X(kSsl, int, SSL_set1_host, (ssl_st*, const char*))                                     \
    X(kSsl, long, SSL_get_verify_result, (const ssl_st*))                                   \
    X(kSsl, x509_st*, SSL_get1_peer_certificate, (const ssl_st*))                           \
    X(kCrypto, x509_store_st*, X509_STORE_new, ())                                          \
    X(kCrypto, void, X509_STORE_free, (x509_store_st*))                                     \
    X(kCrypto, int, X509_STORE_up_ref, (x509_store_st*))                                    \
    X(kCrypto, int, X509_STORE_add_cert, (x509_store_st*, x509_st*))                        \
    X(kCrypto, void, X509_free, (x509_st*))                                                 \
    X(kCrypto, bio_st*, BIO_new_mem_buf, (const void*, int))                                \
    X(kCrypto, int, BIO_free, (bio_st*))                                                    \
    X(kCrypto, x509_st*, PEM_read_bio_X509, (bio_st*, x509_st**, void*, void*))             \
    X(kCrypto, const char*, X509_verify_cert_error_string, (long))                          \
    X(kCrypto, void, ERR_clear_error, ())

struct TlsApi {
#define VK_TLS_FIELD(library, result, name, parameters) result(*name) parameters;
    VK_TLS_FUNCTIONS(VK_TLS_FIELD)
    VK_TLS_OPTIONAL_FUNCTIONS(VK_TLS_FIELD)
#undef VK_TLS_FIELD
};

#define VK_TLS_COUNT(library, result, name, parameters) +1
constexpr int kTlsFunctionCount = 0 VK_TLS_FUNCTIONS(VK_TLS_COUNT);
#undef VK_TLS_COUNT
static_assert(kTlsFunctionCount == 22, "the service binds 22 OpenSSL functions");

// All null while the libraries are not loaded.
extern TlsApi Tls;

// How the platform finds the two libraries: loads them, looks functions up by name, lets them
// go. LoadTlsWith binds the table through it.
class TlsLibraries {
  public:
    virtual ~TlsLibraries() = default;
    // Loads both libraries. On failure writes why into message (size bytes, no line end) and
    // holds nothing.
    virtual bool Load(char* message, size_t size) = 0;
    // The address of the named function of library, or null.
    virtual void* Symbol(TlsLibrary library, const char* name) = 0;
    // Lets both go, libssl first.
    virtual void Release() = 0;
    // The message when required functions are missing, with "%l" for the number found.
    virtual const char* MissingFunctionsFormat() const = 0;
};

// LoadTls on libraries: checks the level, loads, binds the table and starts the libraries.
// Writes the outcome into message; returns level when TLS is ready, else 0. The libraries
// stay loaded (and libraries in use) until ReleaseTls.
int LoadTlsWith(TlsLibraries* libraries, int level, char* message, size_t size);

// SSL_ctrl's command and name type for the server's name in the handshake.
constexpr int kSslCtrlSetTlsextHostname = 55;
constexpr long kTlsextNametypeHostName = 0;
constexpr int kSslVerifyPeer = 1;  // SSL_CTX_set_verify's mode
constexpr long kX509Ok = 0;        // SSL_get_verify_result when the chain and name were good

// SSL_get_error results that mean "try again when the socket is ready".
constexpr int kSslWantRead = 2;
constexpr int kSslWantWrite = 3;
