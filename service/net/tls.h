// TLS over OpenSSL loaded at run time (Windows: libssl-1_1.dll and libcrypto-1_1.dll from the
// program's own directory; Linux: the system's libssl.so.3 and libcrypto.so.3). Levels: 0 = off,
// 10, 11, 12 = exactly TLS 1.0, 1.1, 1.2.
#pragma once

#include <cstddef>

struct Connection;

constexpr int kTlsOff = 0;
constexpr int kTls10 = 10;
constexpr int kTls11 = 11;
constexpr int kTls12 = 12;

// Loads both libraries and binds the functions. Writes the outcome into message (no line end;
// the caller logs it). Returns level when TLS is ready, 0 otherwise; the service then runs
// without TLS.
int LoadTls(int level, char* message, size_t size);

// The same, for the libraries beside programPath (a program's full path, quotes allowed).
// Linux takes the system's libraries whatever the path.
int LoadTlsFrom(const char* programPath, int level, char* message, size_t size);

// True between a successful LoadTls and ReleaseTls.
bool TlsLoaded();

// Turns the certificate check on for every later handshake (until ReleaseTls) and loads its
// trust anchors once from installDir\data\cacert.pem (Linux: installDir/data/cacert.pem, or
// the system's store when that file does not exist). Writes the outcome into message (no
// line end; the caller logs it). Returns false when the check cannot work: the libraries lack
// its functions, or the file is missing, unreadable or holds no certificate. The check stays
// on even then, so every handshake is refused rather than made unchecked.
bool LoadTrustAnchors(const char* installDir, char* message, size_t size);

// The same with the anchors' file named in full.
bool LoadTrustAnchorsFrom(const char* path, char* message, size_t size);

// Client handshake for exactly the level's version on the connection's connected socket;
// stores context and session in the connection. Sends host as the server's name when the
// library can and host is a name, not an address. With the certificate check on, the
// server's chain must lead to a trust anchor and its certificate must name host; otherwise
// the handshake is refused and the reason logged. Logs the outcome; on success writes
// "<cipher> <version>" into tlsInfo (kTlsInfoSize) when given.
bool StartTls(Connection* connection, int level, const char* host, char* tlsInfo);

// Releases the trust anchors, then libssl, then libcrypto, and turns the certificate check
// off. Connections must be closed before.
void ReleaseTls();
