// The OpenSSL functions the service uses, bound by name from the libraries at run time. The
// list below is the one table of names, libraries and pointer types; LoadTls fills it in
// this order.
#pragma once

#include <cstdint>

struct ssl_st;
struct ssl_ctx_st;
struct ssl_method_st;
struct ssl_cipher_st;
struct ossl_init_settings_st;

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

struct TlsApi {
#define VK_TLS_FIELD(library, result, name, parameters) result(*name) parameters;
    VK_TLS_FUNCTIONS(VK_TLS_FIELD)
#undef VK_TLS_FIELD
};

#define VK_TLS_COUNT(library, result, name, parameters) +1
constexpr int kTlsFunctionCount = 0 VK_TLS_FUNCTIONS(VK_TLS_COUNT);
#undef VK_TLS_COUNT
static_assert(kTlsFunctionCount == 22, "the service binds 22 OpenSSL functions");

// All null while the libraries are not loaded.
extern TlsApi Tls;

// SSL_get_error results that mean "try again when the socket is ready".
constexpr int kSslWantRead = 2;
constexpr int kSslWantWrite = 3;
