#include "service/engine/update_cycle.h"

#include <cstring>
#include <vector>

#include "common/runtime/program_folder.h"
#include "service/engine/address.h"
#include "service/engine/update_request.h"
#include "service/engine/url.h"

namespace {

constexpr size_t kInstallDirSize = kProgramPathSize;
constexpr size_t kTlsInfoSize = 128;
constexpr size_t kIpv4CacheSize = 32;
constexpr size_t kAccountStatusTextLength = 255;  // what an account keeps of a status text
constexpr size_t kAnswerSize = 16384;             // the transport's answer buffer
constexpr size_t kKeptAnswerLength = 30;          // of a faulty answer, for the log

constexpr uint32_t kClosedSeconds = 3600;
constexpr uint32_t kLookupSeconds = 600;
constexpr uint32_t kConnectTimeoutMs = 60000;
constexpr uint32_t kPassPauseMs = 120000;
constexpr uint32_t kSystemStartPauseMs = 60000;
constexpr uint32_t kFailedStartRepeatMs = 20000;
// Reports of changed addresses come in bursts (an address appears, passes its duplicate
// check, a router adds another); those within this time of an early pass bring one more.
constexpr uint32_t kWakeMergeSeconds = 30;

const char kStartedEntry[] = "Der RevEve Dienst wurde gestartet\r\n";
const char kStoppedEntry[] = "-Der RevEve Dienst wurde beendet\r\n";
const char kReloadEntry[] = "Die Einstellungen werden neu gelesen\r\n";
const char kEarlyPassEntry[] =
    "Adress\xE4nderung gemeldet - neue Pr\xFC"
    "fung\r\n";

void CopyText(char* out, size_t capacity, const char* text) { Format(out, capacity, "%s", text); }

class UpdateCycle {
  public:
    explicit UpdateCycle(UpdateWorld& world) : world_(world) {}

    void Run() {
        Log(kStartedEntry);
        const uint32_t eventError = world_.StopEventError();
        if (eventError != 0) {
            // Without the event no pause can wait and no stop can reach us: report the failure
            // once and end, so the service stops instead of spinning or hanging.
            Log("CreateEvent() error %u\r\n", eventError);
            world_.SendStatus(MakeStatusCode(kKindError, 0), nullptr, nullptr);
            world_.SetGuiListening(true);
            Log(kStoppedEntry);
            return;
        }
        bool started = false;
        try {
            // New settings asked for while the start-up has failed get a new start-up.
            while (!(started = StartUp()) && FailedStartUntilReload()) Log(kReloadEntry);
            if (started) Passes();
        } catch (...) {
            // Whatever went wrong, the worker still releases everything and ends.
            started = true;
        }
        if (started) {
            CleanUp();
        } else {
            FailedStartCleanUp();
        }
    }

  private:
    // Start-up up to TLS; false when a step failed (its log entry is written).
    bool StartUp() {
        if (!winsockStarted_) {
            const int wsaError = world_.StartWinsock();
            if (wsaError != 0) {
                Log("WSAStartup() error %u\r\n", wsaError);
                return false;
            }
            winsockStarted_ = true;
        }

        char modulePath[kInstallDirSize] = "";
        uint32_t pathError = world_.GetModulePath(modulePath, sizeof(modulePath));
        if (pathError == 0)
            pathError = FolderOfProgram(modulePath, installDir_, sizeof(installDir_));
        if (pathError != 0) {
            Log("GetModuleFileName() error %u\r\n", pathError);
            return false;
        }

        if (!world_.LoadKeyFile(installDir_)) {
            Log("Load keyfile error\r\n");
            return false;
        }
        settings_ = ServiceSettings();
        const int iniResult = world_.LoadIniData(installDir_, &settings_);
        if (iniResult != 0) {
            // A file the service cannot read as text gets its reason, so the user knows what
            // to mend; the others keep the bare code.
            if (const char* problem = LoadIniDataProblem(iniResult))
                Log("LoadIniData() error %l: %s\r\n", iniResult, problem);
            else
                Log("LoadIniData() error %l\r\n", iniResult);
            return false;
        }

        const char* url = settings_.updateUrlTemplate.empty() ? kBuiltInUpdateUrl
                                                              : settings_.updateUrlTemplate.c_str();
        port_ = ParseUrl(url, host_, path_, 80);
        if (port_ == 0) {
            Log("Parser error: url 'updateserver'\r\n");
            return false;
        }

        Status(MakeStatusCode(kKindStarted, 0));
        if (settings_.tlsLevel > 0) {
            tlsInEffect_ = world_.LoadTls(settings_.tlsLevel, tlsInfo_, sizeof(tlsInfo_));
            Log("%s\r\n", tlsInfo_);
            if (settings_.verifyTls) CertificateCheck();
        }
        return true;
    }

    // Whoever asked for checked TLS never gets plain HTTP or unchecked TLS instead: without
    // TLS or trust anchors every update connection fails (and is reported) until a restart.
    void CertificateCheck() {
        if (tlsInEffect_ == 0) {
            tlsInEffect_ = settings_.tlsLevel;
            Log("SSL certificate check impossible: updates are not sent without SSL\r\n");
            return;
        }
        world_.LoadTrustAnchors(installDir_, tlsInfo_, sizeof(tlsInfo_));
        Log("%s\r\n", tlsInfo_);
    }

    // Reports the failed start every 20 s until the stop (false) or a request for new
    // settings (true).
    bool FailedStartUntilReload() {
        for (;;) {
            Status(MakeStatusCode(kKindError, 0));
            world_.SetGuiListening(true);
            uint32_t waited = 0;
            switch (world_.PauseUntilWake(kFailedStartRepeatMs, &waited)) {
                case WakeReason::kStop:
                    return false;
                case WakeReason::kWake:
                    world_.TakeAddressReport();  // nothing to check before a start
                    if (world_.TakeReloadRequest()) return true;
                    break;
                case WakeReason::kTimeOut:
                    break;
            }
        }
    }

    // Releases what the failed start-up had started.
    void FailedStartCleanUp() {
        if (winsockStarted_) world_.StopWinsock();
        world_.CloseStopEvent();
        Log(kStoppedEntry);
    }

    // The rest of the start-up and the passes; returns when the stop was requested.
    void Passes() {
        statusText_[0] = '\0';
        if (!settings_.log) world_.ClearLogPath();
        ipv4Cache_[0] = '\0';
        Status(MakeStatusCode(kKindStarted, 0));
        // Without TLS the first pass ends with an error note: updates go out unencrypted.
        if (tlsInEffect_ == 0) passError_ = true;

        if (!world_.GuiListening()) {
            if (world_.WaitsForSystemStart()) {
                // Nobody answered: the service started with the system before anyone logged on.
                Log("System startup - wait 60 seconds ...\r\n");
                world_.Pause(kSystemStartPauseMs);  // a stop is seen at the head of the loop
            }
            world_.SetGuiListening(true);
        }
        world_.SetLogGapPending();
        ipv4Usable_ = ipv6Usable_ = true;
        closedCode_.assign(settings_.accounts.size(), 0);
        // Reports during the first pass already count.
        if (settings_.wake) world_.WatchAddressChanges();

        for (;;) {
            for (size_t i = 0;; ++i) {
                if (world_.StopRequested()) return;
                lookedUp_[0] = '\0';
                current_[0] = '\0';
                statusText_[0] = '\0';
                tlsInfo_[0] = '\0';
                if (i >= settings_.accounts.size() || settings_.accounts[i].domain.empty()) break;
                if (!CheckAccount(i)) return;
            }
            if (!EndOfPass()) return;
        }
    }

    // One account of a pass; false when the stop was requested.
    bool CheckAccount(size_t index) {
        Account& account = settings_.accounts[index];
        const char* key = account.key.c_str();
        const char* domain = account.domain.c_str();

        if (account.closedSince != 0) {
            const StatusCode closed = MakeStatusCode(closedCode_[index], closedCode_[index]);
            if (world_.Now() <= account.closedSince + kClosedSeconds) {
                Status(closed, key, "Check %s ...", domain);
                if (world_.Pause(3000)) return false;
                world_.SendStatus(closed, key, account.statusText.c_str());
                return !world_.Pause(3000);
            }
            account.closedSince = 0;
            closedCode_[index] = 0;
        }

        Status(MakeStatusCode(kKindCheckIp, 0), nullptr, "Check IP %s ...", domain);
        if (ipv6Usable_ && !account.adapterId.empty() && account.family == kFamilyIpv6) {
            const int result =
                world_.GetAdapterIpv6(account.adapterId.c_str(), current_, sizeof(current_));
            if (result != 0) {
                Log("550 Es konnte keine g\xFCltige IPV6 Adresse ermittelt werden ( %l )\r\n",
                    result);
                current_[0] = '\0';
                ipv6Usable_ = false;
                passError_ = true;
                return NoAddress(domain);
            }
        } else if (ipv4Usable_ && account.family == kFamilyIpv4) {
            if (ipv4Cache_[0] == '\0') {
                // The first IPv4 account of the pass asks; the others use its answer.
                for (const IpServer& server : settings_.ipServers) {
                    if (server.url.empty()) continue;
                    if (world_.StopRequested()) return false;
                    if (world_.QueryIpServer(server.url.c_str(), ipv4Cache_, sizeof(ipv4Cache_))) {
                        break;
                    }
                    ipv4Cache_[0] = '\0';
                }
            }
            CopyText(current_, sizeof(current_), ipv4Cache_);
            // A stop cut the query short: that is no failure to report.
            if (current_[0] == '\0' && world_.StopRequested()) return false;
            if (current_[0] == '\0') {
                Log("550 Es konnte keine g\xFCltige IPV4 Adresse ermittelt werden\r\n");
                ipv4Usable_ = false;
                passError_ = true;
                return NoAddress(domain);
            }
        } else {
            // This family already failed in this pass; it was logged the first time.
            return NoAddress(domain);
        }

        const uint32_t now = world_.Now();
        if (settings_.dnsCheck && now > account.lastLookup + kLookupSeconds) {
            account.lastLookup = now;
            if (world_.ResolveName(account.family, domain, lookedUp_, sizeof(lookedUp_)) == -1) {
                lookedUp_[0] = '\0';
            }
        }

        if (world_.Pause(1500)) return false;
        Status(MakeStatusCode(kKindCheckIpSuccess, 0), nullptr, "Check IP %s success", domain);
        if (world_.Pause(1500)) return false;

        if (!NeedsUpdate(account.family, current_, lookedUp_, account.lastAddress.c_str())) {
            return Report(account);
        }
        Log("Update: %s ...\r\n", domain);
        Status(MakeStatusCode(kKindUpdateDue, 0), key, "Update %s ...", domain);
        if (account.user.empty() || account.password.empty()) return Report(account);

        BuildUpdateRequest(request_, sizeof(request_), host_, path_, account.user.c_str(),
                           account.password.c_str(), domain, current_);
        if (world_.Pause(2000)) return false;
        Status(MakeStatusCode(kKindConnecting, 0), nullptr, "Connect to %s ...", host_);
        if (world_.Pause(2000)) return false;
        Log("Connect to: %s ...\r\n", host_);

        if (world_.StopRequested()) {
            world_.CloseConnection();
            return false;
        }
        connectionOpen_ = true;
        if (!world_.OpenConnection(account.family, host_, port_, tlsInEffect_, tlsInfo_,
                                   sizeof(tlsInfo_), kConnectTimeoutMs)) {
            Close();
            // A stop ended the connect: the step just ends, the account has not failed.
            if (world_.StopRequested()) return false;
            Status(MakeStatusCode(kKindConnectFailed, 0), key, "Connect to %s failed", host_);
            Log("550 No onnect to: %s error %u\r\n", host_, world_.TakeLastConnectError());
            if (world_.Pause(4000)) return false;
            return Failed();
        }

        Status(MakeStatusCode(kKindConnected, 0), nullptr, "Connect to %s success", host_);
        world_.SendAll(request_, std::strlen(request_));  // a short send shows as a missing answer
        answer_[0] = '\0';
        const size_t received = world_.ReceiveAll(answer_, sizeof(answer_));
        const char* headerEnd = std::strstr(answer_, "\r\n\r\n");
        if (received == 0 || answer_[0] == '\0' || headerEnd == nullptr) {
            if (world_.StopRequested()) {
                Close();
                return false;
            }
            char kept[kKeptAnswerLength + 1] = "";
            if (received > 0) {
                size_t n = 0;
                for (; n < kKeptAnswerLength && answer_[n] != '\0'; ++n) {
                    kept[n] = answer_[n] == '\r' || answer_[n] == '\n' ? ' ' : answer_[n];
                }
                kept[n] = '\0';
            }
            Close();
            if (world_.Pause(2000)) return false;
            world_.SendStatus(MakeStatusCode(kKindNoAnswer, 0), nullptr, host_);
            Log("550 None or faulty data from %s was received ( %s )\r\n", host_, kept);
            if (world_.Pause(2000)) return false;
            return Failed();
        }

        Close();
        const int result =
            ParseUpdateAnswer(headerEnd + 4, statusText_, sizeof(statusText_), tlsInfo_);
        account.statusText.assign(statusText_, std::strlen(statusText_) > kAccountStatusTextLength
                                                   ? kAccountStatusTextLength
                                                   : std::strlen(statusText_));
        if (result > 399 && result != 503) {
            account.closedSince = world_.Now();
            closedCode_[index] = static_cast<uint32_t>(result);
            if (world_.Pause(3000)) return false;
            world_.SendStatus(MakeStatusCode(result, result), key, account.statusText.c_str());
            Log("%l Update: %s failed - updates are closed one hour", result, domain);
            return Failed();
        }
        account.lastAddress = current_;
        Log("%l -> Update %s with %s success\r\n", result, domain, current_);
        // Each account reports its own last result: another account's 200 must not turn a 503
        // green, nor another account's 503 turn a success red.
        SetStatusCode(&account.lastUpdateCode, result, result);
        if (world_.Pause(2000)) return false;
        return Report(account);
    }

    // No address for the account: kind 30 between two short pauses.
    bool NoAddress(const char* domain) {
        if (world_.Pause(1000)) return false;
        Status(MakeStatusCode(kKindCheckIpFail, 0), nullptr, "Check IP %s fail", domain);
        return !world_.Pause(1000);
    }

    // A failed step of the pass: noted for kind 28 at its end.
    bool Failed() {
        passError_ = true;
        world_.SetLogGapPending();
        return true;
    }

    // The account's standing: status text and the address last sent, with the result of that
    // answer (0 while none came).
    bool Report(const Account& account) {
        if (world_.StopRequested()) return false;
        Format(statusText_, sizeof(statusText_), "%s\\IP: %s", account.statusText,
               account.lastAddress);
        world_.SendStatus(account.lastUpdateCode, account.key.c_str(), statusText_);
        if (world_.Pause(3000)) return false;
        world_.SetLogGapPending();
        return true;
    }

    // False when the stop was requested.
    bool EndOfPass() {
        if (world_.GuiListening() && passError_) {
            // While nobody listens the error stays noted for the next pass.
            Status(MakeStatusCode(kKindError, 0));
            passError_ = false;
            if (world_.Pause(1000)) return false;
        }
        Status(MakeStatusCode(kKindPassDone, 0));
        bool reload = false;
        if (!PauseBetweenPasses(&reload)) return false;
        world_.SetGuiListening(true);
        world_.SetLogGapPending();
        ipv4Cache_[0] = '\0';
        ipv4Usable_ = ipv6Usable_ = true;
        if (reload) Reload();
        return true;
    }

    // The pause after a pass: 120 s, ended at once by a request for new settings (*reload)
    // and, with "wake" on, by a report of a changed address within the limits of
    // EarlyPassAllowed. False when the stop was requested.
    bool PauseBetweenPasses(bool* reload) {
        // A report during the pass counts as one after it: the pass may have seen the old state.
        bool report = world_.TakeAddressReport() && settings_.wake;
        uint32_t left = kPassPauseMs;
        for (;;) {
            if (world_.TakeReloadRequest()) {
                *reload = true;
                return true;
            }
            if (report && EarlyPassAllowed()) {
                Log(kEarlyPassEntry);
                return true;
            }
            uint32_t waited = 0;
            const WakeReason reason = world_.PauseUntilWake(left, &waited);
            if (reason == WakeReason::kStop) return false;
            if (reason == WakeReason::kTimeOut || waited >= left) return true;
            left -= waited;
            report = world_.TakeAddressReport() && settings_.wake;
        }
    }

    // The first report after a pass starts an early pass at once; further reports within
    // 30 s of that early pass's start bring one more pass at most, however many there are.
    bool EarlyPassAllowed() {
        const uint32_t now = world_.Now();
        if (!wakeWindowOpen_ || now - earlyPassStart_ > kWakeMergeSeconds) {
            wakeWindowOpen_ = true;
            earlyPassStart_ = now;
            extraPassTaken_ = false;
            return true;
        }
        if (extraPassTaken_) return false;
        extraPassTaken_ = true;
        return true;
    }

    // New settings before the next pass. A file that cannot be read or split leaves the
    // settings in use; an account that stays exactly as it was keeps what the cycle knows of
    // it (the address last sent, its status, an hour's closing).
    void Reload() {
        Log(kReloadEntry);
        ServiceSettings fresh;
        const int result = world_.LoadIniData(installDir_, &fresh);
        if (result != 0) {
            Log("LoadIniData() error %l\r\n", result);
            return;
        }
        if (fresh.log)
            world_.RestoreLogPath();
        else
            world_.ClearLogPath();
        const char* url =
            fresh.updateUrlTemplate.empty() ? kBuiltInUpdateUrl : fresh.updateUrlTemplate.c_str();
        char host[kUrlPartSize];
        char path[kUrlPartSize];
        const int port = ParseUrl(url, host, path, 80);
        if (port == 0) {
            Log("Parser error: url 'updateserver'\r\n");
            return;
        }

        std::vector<uint32_t> closed(fresh.accounts.size(), 0);
        std::vector<bool> taken(settings_.accounts.size(), false);
        for (size_t i = 0; i < fresh.accounts.size(); ++i) {
            Account& account = fresh.accounts[i];
            for (size_t j = 0; j < settings_.accounts.size(); ++j) {
                const Account& old = settings_.accounts[j];
                if (taken[j] || old.key != account.key || old.user != account.user ||
                    old.password != account.password || old.adapterId != account.adapterId ||
                    old.family != account.family)
                    continue;
                taken[j] = true;
                account.lastAddress = old.lastAddress;
                account.statusText = old.statusText;
                account.closedSince = old.closedSince;
                account.lastLookup = old.lastLookup;
                account.lastUpdateCode = old.lastUpdateCode;
                closed[i] = j < closedCode_.size() ? closedCode_[j] : 0;
                break;
            }
        }
        settings_ = std::move(fresh);
        closedCode_ = std::move(closed);
        CopyText(host_, sizeof(host_), host);
        CopyText(path_, sizeof(path_), path);
        port_ = port;

        // TLS as at the start, so a changed level, check or cacert.pem takes effect.
        world_.ReleaseTls();
        tlsInEffect_ = 0;
        tlsInfo_[0] = '\0';
        if (settings_.tlsLevel > 0) {
            tlsInEffect_ = world_.LoadTls(settings_.tlsLevel, tlsInfo_, sizeof(tlsInfo_));
            Log("%s\r\n", tlsInfo_);
            if (settings_.verifyTls) CertificateCheck();
        }
        tlsInfo_[0] = '\0';
        if (tlsInEffect_ == 0) passError_ = true;
        if (settings_.wake) world_.WatchAddressChanges();
    }

    void Close() {
        world_.CloseConnection();
        connectionOpen_ = false;
    }

    void CleanUp() {
        if (connectionOpen_) Close();
        Log(kStoppedEntry);
        if (winsockStarted_) world_.StopWinsock();
        world_.CloseStopEvent();
        settings_ = ServiceSettings();
        closedCode_.clear();
        world_.ReleaseTls();
        world_.ReleaseAdapterList();
    }

    void Status(StatusCode code) { world_.SendStatus(code, nullptr, nullptr); }

    template <class... A>
    void Status(StatusCode code, const char* key, const char* format, const A&... args) {
        Format(message_, sizeof(message_), format, args...);
        world_.SendStatus(code, key, message_);
    }

    template <class... A>
    void Log(const char* format, const A&... args) {
        const FormatArg list[sizeof...(A) + 1] = {FormatArg(args)...};
        world_.WriteLog(format, FormatArgList{list, sizeof...(A)});
    }

    UpdateWorld& world_;
    ServiceSettings settings_;
    // The refusing result of each closed account, by position. The number at the start of its
    // status text is not always that result (an unknown status 300 gives 550 with the text
    // "300 ..."), and a closed account must stay closed for the hour whatever the text says.
    std::vector<uint32_t> closedCode_;

    char installDir_[kInstallDirSize] = "";
    char host_[kUrlPartSize] = "";
    char path_[kUrlPartSize] = "";
    int port_ = 0;
    int tlsInEffect_ = 0;
    char tlsInfo_[kTlsInfoSize] = "";
    char statusText_[kStatusTextSize] = "";
    char message_[kStatusTextSize] = "";
    char ipv4Cache_[kIpv4CacheSize] = "";
    char current_[kAddressTextSize] = "";
    char lookedUp_[kAddressTextSize] = "";
    char request_[kRequestSize] = "";
    char answer_[kAnswerSize] = "";

    bool passError_ = false;
    bool ipv4Usable_ = true;
    bool ipv6Usable_ = true;
    bool winsockStarted_ = false;
    bool connectionOpen_ = false;

    // Wake on an address change: when the last early pass began, and whether the one more
    // pass of its 30 seconds has been made.
    bool wakeWindowOpen_ = false;
    uint32_t earlyPassStart_ = 0;
    bool extraPassTaken_ = false;
};

}  // namespace

void RunUpdateWorker(UpdateWorld& world) {
    UpdateCycle cycle(world);  // about 20 KB of fixed buffers, for the thread's whole life
    cycle.Run();
}

bool SameAddress(int family, const char* a, const char* b) {
    if (family == kFamilyIpv4) {
        const uint32_t x = ParseIpv4(a, false);
        const uint32_t y = ParseIpv4(b, false);
        return x != kNoIpv4 && y != kNoIpv4 && x == y;
    }
    if (family == kFamilyIpv6) {
        uint8_t x[16];
        uint8_t y[16];
        return ParseIpv6(a, x) == 0 && ParseIpv6(b, y) == 0 && std::memcmp(x, y, 16) == 0;
    }
    return false;
}

bool NeedsUpdate(int family, const char* current, const char* lookedUp, const char* lastSent) {
    if (lastSent[0] == '\0') return true;
    if (!SameAddress(family, current, lastSent)) return true;
    return lookedUp[0] != '\0' && !SameAddress(family, current, lookedUp);
}
