// The update cycle's outside world on the running system: the StopEvent, the clocks, the
// status messages, the log, the key file and settings, TLS, address detection, the address
// watch and one connection. Nearly all of it is the same on both platforms (system_world.cpp);
// what differs is in system_world_win32.cpp and system_world_posix.cpp.
#pragma once

#include <string>

#include "service/engine/update_world.h"
#include "service/net/connection.h"

class SystemUpdateWorld : public UpdateWorld {
  public:
    SystemUpdateWorld() = default;
    // Ends the address watch on the worker's own thread, which started it.
    ~SystemUpdateWorld() override;

    bool Pause(uint32_t milliseconds) override;
    bool StopRequested() override;
    uint32_t Now() override;
    void SendStatus(StatusCode code, const char* key, const char* text) override;
    void WriteLog(const char* format, FormatArgList args) override;
    bool GuiListening() override;
    void SetGuiListening(bool listening) override;
    void SetLogGapPending() override;
    void ClearLogPath() override;
    void RestoreLogPath() override;
    bool WaitsForSystemStart() override;  // per platform

    bool WatchAddressChanges() override;
    WakeReason PauseUntilWake(uint32_t milliseconds, uint32_t* waited) override;
    bool TakeAddressReport() override;
    bool TakeReloadRequest() override;

    // The StopEvent exists before the worker does (ServiceMain, the daemon's main).
    uint32_t StopEventError() override { return 0; }
    int StartWinsock() override;                               // per platform
    uint32_t GetModulePath(char* path, size_t size) override;  // per platform
    bool LoadKeyFile(const char* installDir) override;
    int LoadIniData(const char* installDir, ServiceSettings* settings) override;
    int LoadTls(int level, char* info, size_t infoSize) override;
    bool LoadTrustAnchors(const char* installDir, char* info, size_t infoSize) override;

    int GetAdapterIpv6(const char* adapterId, char* out, size_t size) override;
    bool QueryIpServer(const char* url, char* out, size_t size) override;
    int ResolveName(int family, const char* name, char* out, size_t size) override;

    bool OpenConnection(int family, const char* host, int port, int tlsLevel, char* tlsInfo,
                        size_t tlsInfoSize, uint32_t timeoutMs) override;
    size_t SendAll(const char* data, size_t length) override;
    size_t ReceiveAll(char* out, size_t capacity) override;
    void CloseConnection() override;
    uint32_t TakeLastConnectError() override;

    void StopWinsock() override;  // per platform
    // The event's owner closes it once the worker has ended, so nothing ever sets a closed
    // event.
    void CloseStopEvent() override {}
    void ReleaseTls() override;
    void ReleaseAdapterList() override;

  private:
    bool winsockStarted_ = false;
    std::string savedLogPath_;
    Connection connection_;
};
