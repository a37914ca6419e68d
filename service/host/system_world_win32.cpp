// The update cycle's outside world on Windows: the StopEvent, the clocks, the status pipe,
// the log, Winsock, the key file and settings, TLS, address detection and one connection.
#include <windows.h>
#include <winsock2.h>

#include <cstring>

#include "common/keyfile/key_file.h"
#include "common/text/clock.h"
#include "service/config/service_log.h"
#include "service/config/settings.h"
#include "service/engine/address.h"
#include "service/engine/update_cycle.h"
#include "service/engine/update_world.h"
#include "service/host/status_pipe.h"
#include "service/host/update_worker.h"
#include "service/net/connection.h"
#include "service/net/stop_event.h"
#include "service/net/tls.h"

namespace {

class PlatformWorld : public UpdateWorld {
  public:
    explicit PlatformWorld(HANDLE stopEvent) : stopEvent_(stopEvent) {}

    bool Pause(uint32_t milliseconds) override {
        return WaitForSingleObject(stopEvent_, milliseconds) == WAIT_OBJECT_0;
    }
    bool StopRequested() override { return WaitForSingleObject(stopEvent_, 0) == WAIT_OBJECT_0; }
    uint32_t Now() override { return SecondsClock(); }
    void SendStatus(StatusCode code, const char* key, const char* text) override {
        if (text != nullptr) {
            ::SendStatus(code, key, "%s", text);
        } else {
            ::SendStatus(code, key, nullptr);
        }
    }
    void WriteLog(const char* format, FormatArgList args) override { WriteLogList(format, args); }
    bool GuiListening() override { return ::GuiListening; }
    void SetGuiListening(bool listening) override { ::GuiListening = listening; }
    void SetLogGapPending() override { LogGapPending = true; }
    void ClearLogPath() override { SetLogPath(""); }

    // ServiceMain created the event before this thread existed.
    uint32_t StopEventError() override { return 0; }
    int StartWinsock() override {
        WSADATA data;
        int error = WSAStartup(MAKEWORD(2, 2), &data);
        winsockStarted_ = error == 0;
        return error;
    }
    uint32_t GetModulePath(char* path, size_t size) override {
        DWORD length = GetModuleFileNameA(nullptr, path, static_cast<DWORD>(size));
        if (length == 0) return GetLastError();
        if (length >= size) {
            path[0] = '\0';
            return ERROR_INSUFFICIENT_BUFFER;
        }
        return 0;
    }
    bool LoadKeyFile(const char* installDir) override { return ::LoadKeyFile(installDir); }
    int LoadIniData(const char* installDir, ServiceSettings* settings) override {
        return ::LoadIniData(installDir, settings);
    }
    int LoadTls(int level, char* info, size_t infoSize) override {
        return ::LoadTls(level, info, infoSize);
    }
    bool LoadTrustAnchors(const char* installDir, char* info, size_t infoSize) override {
        return ::LoadTrustAnchors(installDir, info, infoSize);
    }

    int GetAdapterIpv6(const char* adapterId, char* out, size_t size) override {
        return ::GetAdapterIpv6(adapterId, out, size);
    }
    bool QueryIpServer(const char* url, char* out, size_t size) override {
        char address[kIpv4TextSize] = "";
        bool found = ::QueryIpServer(url, address);
        CopyText(out, size, found ? address : "");
        return found && out[0] != '\0';
    }
    int ResolveName(int family, const char* name, char* out, size_t size) override {
        char address[kAddressTextSize] = "";
        uint32_t result = ::ResolveName(family, name, address, nullptr);
        if (result == kNoIpv4) return -1;
        CopyText(out, size, address);
        return 0;
    }

    bool OpenConnection(int family, const char* host, int port, int tlsLevel, char* tlsInfo,
                        size_t tlsInfoSize, uint32_t timeoutMs) override {
        ResetConnection(&connection_);
        char info[kTlsInfoSize] = "";
        bool open = ::OpenConnection(&connection_, family, host, port, tlsLevel, info, timeoutMs);
        if (tlsInfo != nullptr && info[0] != '\0') CopyText(tlsInfo, tlsInfoSize, info);
        return open;
    }
    size_t SendAll(const char* data, size_t length) override {
        return ::SendAll(&connection_, data, length);
    }
    size_t ReceiveAll(char* out, size_t capacity) override {
        size_t received = ::ReceiveAll(&connection_);
        if (capacity == 0) return 0;
        size_t kept = received < capacity - 1 ? received : capacity - 1;
        memcpy(out, connection_.buffer, kept);
        out[kept] = '\0';
        return kept;
    }
    void CloseConnection() override { ::CloseConnection(&connection_); }
    uint32_t TakeLastConnectError() override {
        uint32_t error = LastConnectError;
        LastConnectError = 0;
        return error;
    }

    void StopWinsock() override {
        if (winsockStarted_) WSACleanup();
        winsockStarted_ = false;
    }
    // ServiceMain closes the event once the worker has ended, so the control handler never
    // sets a closed handle.
    void CloseStopEvent() override {}
    void ReleaseTls() override { ::ReleaseTls(); }
    void ReleaseAdapterList() override { ::ReleaseAdapterList(); }

  private:
    static void CopyText(char* out, size_t size, const char* text) {
        if (size == 0) return;
        size_t length = strlen(text);
        if (length >= size) length = size - 1;
        memcpy(out, text, length);
        out[length] = '\0';
    }

    HANDLE stopEvent_;
    bool winsockStarted_ = false;
    Connection connection_;
};

}  // namespace

void RunUpdateWorkerOnPlatform() {
    PlatformWorld world(static_cast<HANDLE>(StopEventHandle()));
    RunUpdateWorker(world);
}
