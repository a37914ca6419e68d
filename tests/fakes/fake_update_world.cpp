/*
 * Plays the world an update cycle runs in, on a virtual millisecond clock that only pauses move
 * forward. Each call of interest records a line in events with its virtual second, and Record also
 * raises the stop when the scripted event count or the event limit is reached. Pause and
 * PauseUntilWake advance the clock, ending early at the stop time or, for PauseUntilWake, at the
 * next due address report or reload. The network calls hand out the scripted addresses and
 * connections in turn.
 */
#include "fakes/fake_update_world.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// Bounds the recorded events, so a worker that never stops ends with overflow set.
constexpr size_t kEventLimit = 5000;

// Copies as much as fits and terminates the text, e.g. size 4 and "abcdef" give "abc"; size 0
// writes nothing.
void Copy(char* out, size_t size, const std::string& text) {
    if (size == 0) return;
    const size_t n = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

}  // namespace

void FakeUpdateWorld::StopAt(const std::string& event, int count) {
    stopEvent_ = event;
    stopCount_ = count;
}

void FakeUpdateWorld::StopAfter(uint32_t seconds) { stopTimeMs_ = uint64_t{seconds} * 1000; }

void FakeUpdateWorld::Record(const std::string& event) {
    events.push_back(event);
    eventTimes.push_back(Elapsed());
    // Only matching events count down, so with count 2 the second such event stops.
    if (!stopEvent_.empty() && event == stopEvent_ && --stopCount_ == 0) stopped_ = true;
    if (events.size() >= kEventLimit) {
        overflow = true;
        stopped_ = true;
    }
}

bool FakeUpdateWorld::Pause(uint32_t milliseconds) {
    Record("pause " + std::to_string(milliseconds));
    // Once stopped, a pause returns at once, reports the stop and leaves the clock where it is.
    if (stopped_) return true;
    auto length = pauseLength.find(milliseconds);
    const uint64_t ms = length != pauseLength.end() ? length->second : milliseconds;
    // A pause that reaches the stop time ends exactly there, so later events carry the stop
    // second.
    if (clockMs_ + ms >= stopTimeMs_) {
        clockMs_ = stopTimeMs_;
        stopped_ = true;
        return true;
    }
    clockMs_ += ms;
    return false;
}

bool FakeUpdateWorld::WatchAddressChanges() {
    watching_ = watchWorks;
    return watchWorks;
}

bool FakeUpdateWorld::Take(const std::vector<uint32_t>& times, size_t* taken) {
    bool any = false;
    // Takes every moment up to now, so several reports due during one pause count as one.
    while (*taken < times.size() && uint64_t{times[*taken]} * 1000 <= clockMs_) {
        ++*taken;
        any = true;
    }
    return any;
}

uint64_t FakeUpdateWorld::NextWake() const {
    uint64_t next = UINT64_MAX;
    // Address reports wake a pause only while watching; reports already taken or not after now are
    // skipped.
    for (size_t i = reportsTaken_; i < addressReportsAt.size(); ++i)
        if (watching_ && uint64_t{addressReportsAt[i]} * 1000 > clockMs_)
            next = std::min(next, uint64_t{addressReportsAt[i]} * 1000);
    for (size_t i = reloadsTaken_; i < reloadsAt.size(); ++i)
        if (uint64_t{reloadsAt[i]} * 1000 > clockMs_)
            next = std::min(next, uint64_t{reloadsAt[i]} * 1000);
    return next;
}

WakeReason FakeUpdateWorld::PauseUntilWake(uint32_t milliseconds, uint32_t* waited) {
    Record("pause " + std::to_string(milliseconds));
    *waited = 0;
    if (stopped_) return WakeReason::kStop;
    auto length = pauseLength.find(milliseconds);
    const uint64_t ms = length != pauseLength.end() ? length->second : milliseconds;
    const uint64_t end = clockMs_ + ms;
    const uint64_t wake = NextWake();
    // The stop wins a tie, e.g. clock at 10 s, pause 60000, reload and stop both at 30 s give
    // waited 20000 and kStop.
    if (stopTimeMs_ <= end && stopTimeMs_ <= wake) {
        *waited = static_cast<uint32_t>(stopTimeMs_ - clockMs_);
        clockMs_ = stopTimeMs_;
        stopped_ = true;
        return WakeReason::kStop;
    }
    // A wake ends the pause early without taking the report; TakeAddressReport or
    // TakeReloadRequest takes it afterwards.
    if (wake <= end) {
        *waited = static_cast<uint32_t>(wake - clockMs_);
        clockMs_ = wake;
        return WakeReason::kWake;
    }
    *waited = milliseconds;
    clockMs_ = end;
    return WakeReason::kTimeOut;
}

void FakeUpdateWorld::SendStatus(StatusCode code, const char* key, const char* text) {
    if (!guiListening_) return;
    // A status sent before guiFrom turns listening off, and nothing more is recorded until
    // SetGuiListening turns it back on.
    if (Elapsed() < guiFrom) {
        guiListening_ = false;  // nobody answered
        return;
    }
    // The low 16 bits form the code and any high bits follow after a slash, e.g. 0x00030002
    // records "status 2/3".
    std::string event = "status " + std::to_string(code & 0xFFFF);
    if ((code >> 16) != 0) event += "/" + std::to_string(code >> 16);
    if (key != nullptr) event += std::string(" [") + key + "]";
    if (text != nullptr) event += std::string(" ") + text;
    Record(event);
}

void FakeUpdateWorld::WriteLog(const char* format, FormatArgList args) {
    if (logOff_) return;
    char text[8192];
    FormatList(text, sizeof(text), format, args);
    Record((logGap_ ? "log(gap) " : "log ") + std::string(text));
    logGap_ = false;
}

int FakeUpdateWorld::StartWinsock() {
    Record("winsock start");
    return winsockError;
}

uint32_t FakeUpdateWorld::GetModulePath(char* path, size_t size) {
    if (modulePathError != 0) return modulePathError;
    Copy(path, size, modulePath);
    return 0;
}

bool FakeUpdateWorld::LoadKeyFile(const char* installDir) {
    Record(std::string("key file ") + installDir);
    return keyFileLoads;
}

int FakeUpdateWorld::LoadIniData(const char* installDir, ServiceSettings* out) {
    Record(std::string("ini ") + installDir);
    int result = iniResult;
    *out = settings;
    // The first call hands out settings; later calls take laterSettings and laterIniResults in
    // turn and fall back to settings and iniResult once those run out.
    if (++iniCalls_ > 1 && !laterSettings.empty()) {
        *out = laterSettings.front();
        laterSettings.pop_front();
    }
    if (iniCalls_ > 1 && !laterIniResults.empty()) {
        result = laterIniResults.front();
        laterIniResults.pop_front();
    }
    for (Account& account : out->accounts) account.lastLookup = Now();  // as the reader does
    return result;
}

int FakeUpdateWorld::LoadTls(int level, char* info, size_t infoSize) {
    Record("tls load " + std::to_string(level));
    Copy(info, infoSize,
         tlsLoads ? "Startup SSL version TLSv_1.2 success"
                  : "SSL LoadLibrary(libssl-1_1.dll) error: 126");
    return tlsLoads ? level : 0;
}

bool FakeUpdateWorld::LoadTrustAnchors(const char* installDir, char* info, size_t infoSize) {
    Record(std::string("trust anchors ") + installDir);
    Copy(info, infoSize,
         trustAnchorsLoad ? "SSL certificate check on: 140 certificates"
                          : "SSL certificate check impossible: cannot read cacert.pem");
    return trustAnchorsLoad;
}

int FakeUpdateWorld::GetAdapterIpv6(const char* adapterId, char* out, size_t size) {
    Record(std::string("adapter ") + adapterId);
    // The output is emptied first, so an unknown adapter (result 4) or a nonzero result leaves no
    // address.
    Copy(out, size, "");
    auto it = adapters.find(adapterId);
    if (it == adapters.end()) return 4;
    if (it->second.first == 0) Copy(out, size, it->second.second);
    return it->second.first;
}

bool FakeUpdateWorld::QueryIpServer(const char* url, char* out, size_t size) {
    Record(std::string("query ") + url);
    // The exception comes after the query is recorded, so events show where the pass broke off.
    if (queryThrows) throw std::bad_alloc();
    auto it = ipServers.find(url);
    Copy(out, size, it != ipServers.end() ? it->second : "");
    return it != ipServers.end();
}

int FakeUpdateWorld::ResolveName(int family, const char* name, char* out, size_t size) {
    Record("resolve " + std::to_string(family) + " " + name);
    auto it = names.find(name);
    if (it == names.end()) return -1;
    Copy(out, size, it->second);
    return 1;
}

bool FakeUpdateWorld::OpenConnection(int family, const char* host, int port, int tlsLevel,
                                     char* tlsInfo, size_t tlsInfoSize, uint32_t timeoutMs) {
    Record("open " + std::string(host) + ":" + std::to_string(port) + " family " +
           std::to_string(family) + " tls " + std::to_string(tlsLevel) + " timeout " +
           std::to_string(timeoutMs));
    // Each open takes the next scripted connection; once they run out, defaultConnection serves
    // every further open.
    if (connections.empty()) {
        current_ = defaultConnection;
    } else {
        current_ = connections.front();
        connections.pop_front();
    }
    if (!current_.opens) {
        lastConnectError_ = current_.connectError;
        return false;
    }
    if (tlsLevel > 0) Copy(tlsInfo, tlsInfoSize, tlsCipher);
    return true;
}

size_t FakeUpdateWorld::SendAll(const char* data, size_t length) {
    lastRequest.assign(data, length);
    // Only the request's first line goes into events; the whole request stays in lastRequest.
    Record("send " + lastRequest.substr(0, lastRequest.find("\r\n")));
    return length;
}

size_t FakeUpdateWorld::ReceiveAll(char* out, size_t capacity) {
    Copy(out, capacity, current_.answer);
    // The count matches what Copy wrote: an answer too long is cut to capacity minus one bytes.
    return current_.answer.size() < capacity ? current_.answer.size() : capacity - 1;
}

void FakeUpdateWorld::CloseConnection() { Record("close"); }

uint32_t FakeUpdateWorld::TakeLastConnectError() {
    const uint32_t error = lastConnectError_;
    lastConnectError_ = 0;
    return error;
}
