// A scripted UpdateWorld: virtual time, scripted addresses and server answers, and one ordered
// list of everything the cycle did (status messages, log entries, pauses, network calls).
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "service/engine/update_world.h"

class FakeUpdateWorld : public UpdateWorld {
  public:
    // One scripted update connection.
    struct Connection {
        bool opens = true;
        uint32_t connectError = 2;  // LastConnectError when it does not open
        std::string answer;         // what ReceiveAll delivers
    };

    // --- Script ---
    ServiceSettings settings;  // handed out by LoadIniData
    int iniResult = 0;
    // For the second and later LoadIniData calls (new settings): the settings and results in
    // turn; when they run out, settings and iniResult again.
    std::deque<ServiceSettings> laterSettings;
    std::deque<int> laterIniResults;
    bool keyFileLoads = true;
    uint32_t stopEventError = 0;
    int winsockError = 0;
    std::string modulePath = "C:\\RevEve\\service.exe";
    uint32_t modulePathError = 0;
    bool tlsLoads = true;
    bool trustAnchorsLoad = true;
    std::string tlsCipher = "ECDHE-RSA-AES256-GCM-SHA384 TLSv1.2";

    // The configuration program answers from this virtual second on (0: from the start).
    uint32_t guiFrom = 0;
    std::map<std::string, std::string> ipServers;  // url -> address; others fail
    bool queryThrows = false;  // an unexpected error (an exception) in the middle of a pass
    std::map<std::string, std::pair<int, std::string>> adapters;  // id -> result, address
    std::map<std::string, std::string> names;                     // domain -> address
    std::deque<Connection> connections;  // one per OpenConnection, then defaultConnection
    Connection defaultConnection{true, 2, "HTTP/1.1 200 OK\r\n\r\nstatus=200"};

    // A pause of the key's milliseconds advances virtual time by the value's milliseconds.
    std::map<uint32_t, uint64_t> pauseLength;

    // The system reports a changed address, or new settings are asked for, at these virtual
    // seconds after the start (a pause between passes then ends, a pass goes on).
    std::vector<uint32_t> addressReportsAt;
    std::vector<uint32_t> reloadsAt;
    bool waitsForSystemStart = true;  // the Windows service; false as on Linux
    bool watchWorks = true;           // WatchAddressChanges succeeds

    // Sets the StopEvent when event is recorded for the count-th time (a pause then ends).
    void StopAt(const std::string& event, int count = 1);
    // Sets the StopEvent when virtual time reaches seconds after the start.
    void StopAfter(uint32_t seconds);

    // --- Record ---
    std::vector<std::string> events;
    std::vector<uint32_t> eventTimes;  // virtual seconds since the start, one per event
    std::string lastRequest;
    bool overflow = false;  // the worker ran on without stop beyond the event limit
    uint32_t Elapsed() const { return static_cast<uint32_t>(clockMs_ / 1000); }
    bool GuiListeningFlag() const { return guiListening_; }
    bool LogGapFlag() const { return logGap_; }
    bool Watching() const { return watching_; }

    static constexpr uint32_t kStartSeconds = 1800000000u;

    // --- UpdateWorld ---
    bool Pause(uint32_t milliseconds) override;
    bool StopRequested() override { return stopped_; }
    uint32_t Now() override { return kStartSeconds + Elapsed(); }
    void SendStatus(StatusCode code, const char* key, const char* text) override;
    void WriteLog(const char* format, FormatArgList args) override;
    bool GuiListening() override { return guiListening_; }
    void SetGuiListening(bool listening) override { guiListening_ = listening; }
    void SetLogGapPending() override { logGap_ = true; }
    void ClearLogPath() override { logOff_ = true; }
    void RestoreLogPath() override { logOff_ = false; }
    bool WaitsForSystemStart() override { return waitsForSystemStart; }
    bool WatchAddressChanges() override;
    WakeReason PauseUntilWake(uint32_t milliseconds, uint32_t* waited) override;
    bool TakeAddressReport() override {
        const bool reported = Take(addressReportsAt, &reportsTaken_);
        return reported && watching_;  // without a watch the system tells nothing
    }
    bool TakeReloadRequest() override { return Take(reloadsAt, &reloadsTaken_); }
    uint32_t StopEventError() override { return stopEventError; }
    int StartWinsock() override;
    uint32_t GetModulePath(char* path, size_t size) override;
    bool LoadKeyFile(const char* installDir) override;
    int LoadIniData(const char* installDir, ServiceSettings* out) override;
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
    void StopWinsock() override { Record("winsock stop"); }
    void CloseStopEvent() override { Record("event close"); }
    void ReleaseTls() override { Record("tls release"); }
    void ReleaseAdapterList() override { Record("adapters release"); }

  private:
    void Record(const std::string& event);
    // Whether times holds a moment up to now beyond the *taken first ones; takes them all.
    bool Take(const std::vector<uint32_t>& times, size_t* taken);
    // The virtual millisecond of the next report or request after now; UINT64_MAX for none.
    uint64_t NextWake() const;

    uint64_t clockMs_ = 0;
    bool stopped_ = false;
    std::string stopEvent_;
    int stopCount_ = 0;
    uint64_t stopTimeMs_ = UINT64_MAX;
    bool guiListening_ = true;
    bool logGap_ = false;
    bool logOff_ = false;
    uint32_t lastConnectError_ = 0;
    Connection current_;
    bool watching_ = false;
    size_t reportsTaken_ = 0;
    size_t reloadsTaken_ = 0;
    int iniCalls_ = 0;
};
