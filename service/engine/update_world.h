// Everything the update cycle needs from outside: the stop event and clock, status messages and
// the log, start-up and clean-up of the process's resources, address detection and one
// connection to the update server. The service implements it over the platform; tests script it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/status/status_code.h"
#include "common/text/format.h"
#include "service/config/settings.h"
#include "service/net/address_watch.h"  // WakeReason

class UpdateWorld {
  public:
    virtual ~UpdateWorld() = default;

    // --- Stop event, clock, status and log ---

    // Waits up to milliseconds on the StopEvent; true when the wait ended because it is set.
    virtual bool Pause(uint32_t milliseconds) = 0;
    // True when the StopEvent is set; does not wait.
    virtual bool StopRequested() = 0;
    // Seconds since 1970-01-01 UTC.
    virtual uint32_t Now() = 0;
    // Sends one status message; key and text may be null. Sends nothing while GuiListening is
    // false, and clears GuiListening when nobody answers.
    virtual void SendStatus(StatusCode code, const char* key, const char* text) = 0;
    // Writes one log entry, format and arguments as for WriteLog (markers "-" and CR LF included).
    virtual void WriteLog(const char* format, FormatArgList args) = 0;
    // The sender's GuiListening flag.
    virtual bool GuiListening() = 0;
    virtual void SetGuiListening(bool listening) = 0;
    // Has the next log entry preceded by an empty line.
    virtual void SetLogGapPending() = 0;
    // Empties the log path: nothing is logged from then on.
    virtual void ClearLogPath() = 0;
    // Sets the log path that ClearLogPath emptied again (new settings with the log on).
    virtual void RestoreLogPath() = 0;
    // Whether a start that nobody listened to is taken for a system start, which waits 60 s
    // for the user's session. A Linux boot has no session to wait for.
    virtual bool WaitsForSystemStart() = 0;

    // --- Wake on an address change, new settings ---

    // Starts watching for the system's reports of changed addresses; false when it cannot.
    virtual bool WatchAddressChanges() = 0;
    // The pause between passes: waits up to milliseconds on the StopEvent, but also ends at an
    // address change report or a request for new settings. *waited gets the time spent.
    virtual WakeReason PauseUntilWake(uint32_t milliseconds, uint32_t* waited) = 0;
    // Whether an address change was reported since the last call (also during a pass).
    virtual bool TakeAddressReport() = 0;
    // Whether new settings were asked for since the last call (Linux: SIGHUP).
    virtual bool TakeReloadRequest() = 0;

    // --- Start-up ---

    // 0 when the StopEvent exists, otherwise the system error number of its creation.
    virtual uint32_t StopEventError() = 0;
    // Starts Winsock 2.2: 0, or the Winsock error number.
    virtual int StartWinsock() = 0;
    // Full path of the service's executable into path (size bytes): 0, or the system error
    // number (also when the path does not fit).
    virtual uint32_t GetModulePath(char* path, size_t size) = 0;
    // Loads installDir\data\key.crt; false when it cannot be loaded.
    virtual bool LoadKeyFile(const char* installDir) = 0;
    // LoadIniData of installDir\data\prog.ini into settings (passed in its defaults); 0 or the
    // reader's result code.
    virtual int LoadIniData(const char* installDir, ServiceSettings* settings) = 0;
    // Loads the TLS libraries for level (above 0); writes the outcome into info (infoSize
    // bytes). Returns the level when TLS is ready, otherwise 0.
    virtual int LoadTls(int level, char* info, size_t infoSize) = 0;
    // Turns the certificate check on for every later TLS connection and loads its trust
    // anchors from installDir\data\cacert.pem; writes the outcome into info. False when the
    // check cannot work: every TLS connection is then refused, never made unchecked.
    virtual bool LoadTrustAnchors(const char* installDir, char* info, size_t infoSize) = 0;

    // --- Address detection ---

    // The DNS-eligible IPv6 address of the adapter whose name contains adapterId, in full form,
    // into out (size bytes, at least 48): 0, or 1 to 4 on failure.
    virtual int GetAdapterIpv6(const char* adapterId, char* out, size_t size) = 0;
    // Asks one IP server (host[:port][/path]) for the public IPv4 address, into out (size bytes,
    // at least 16; empty on failure). Logs its own failures.
    virtual bool QueryIpServer(const char* url, char* out, size_t size) = 0;
    // Looks name up for family (2 or 23) and writes the first address as text into out (size
    // bytes, at least 48; stays empty on failure). Returns -1 on failure.
    virtual int ResolveName(int family, const char* name, char* out, size_t size) = 0;

    // --- The one connection to the update server ---

    // Resets the connection and opens it: family 2 or 23, TLS level 0 or 10 to 12 (port 80
    // becomes 443 with TLS), time-out in milliseconds. After a handshake tlsInfo (tlsInfoSize
    // bytes) holds the cipher and protocol. False on failure (see TakeLastConnectError).
    virtual bool OpenConnection(int family, const char* host, int port, int tlsLevel, char* tlsInfo,
                                size_t tlsInfoSize, uint32_t timeoutMs) = 0;
    // Sends length bytes; returns the number sent.
    virtual size_t SendAll(const char* data, size_t length) = 0;
    // Receives until the server closes (or the transport gives up) and copies the answer into
    // out (capacity bytes, NUL-terminated). Returns the number of bytes received.
    virtual size_t ReceiveAll(char* out, size_t capacity) = 0;
    // Closes the connection; harmless when nothing is open or called twice.
    virtual void CloseConnection() = 0;
    // LastConnectError (2 no IPv4, 4 no IPv6, 6 TLS handshake), reset to 0 by reading it.
    virtual uint32_t TakeLastConnectError() = 0;

    // --- Clean-up ---

    // WSACleanup after a successful StartWinsock.
    virtual void StopWinsock() = 0;
    // Closes the StopEvent.
    virtual void CloseStopEvent() = 0;
    // Releases the TLS libraries (libssl, then libcrypto) if they are loaded.
    virtual void ReleaseTls() = 0;
    // Frees the adapter list buffer of GetAdapterIpv6.
    virtual void ReleaseAdapterList() = 0;
};
