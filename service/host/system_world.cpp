/*
 * Implements the part of SystemUpdateWorld shared by both platforms, mostly by forwarding each
 * override to the global function of the same name; the :: prefix picks the global over the
 * member. Text results reach the caller's buffers through CopyText, which truncates. The world
 * holds one Connection, reset before each open. It keeps the log path aside while logging is
 * cleared. RunUpdateWorkerOnPlatform builds the world on the calling thread and runs the worker
 * against it.
 */
#include "service/host/system_world.h"

#include <cstring>

#include "common/keyfile/key_file.h"
#include "common/text/clock.h"
#include "service/config/service_log.h"
#include "service/config/settings.h"
#include "service/engine/address.h"
#include "service/engine/update_cycle.h"
#include "service/host/status_pipe.h"
#include "service/host/update_worker.h"
#include "service/net/address_watch.h"
#include "service/net/stop_event.h"
#include "service/net/tls.h"

namespace {

// Copies at most size-1 bytes and terminates: with size 4 and text "abcdef", out becomes "abc". A
// zero size writes nothing.
void CopyText(char* out, size_t size, const char* text) {
    if (size == 0) return;
    size_t length = std::strlen(text);
    if (length >= size) length = size - 1;
    std::memcpy(out, text, length);
    out[length] = '\0';
}

}  // namespace

SystemUpdateWorld::~SystemUpdateWorld() { StopAddressWatch(); }

bool SystemUpdateWorld::Pause(uint32_t milliseconds) { return WaitForStop(milliseconds); }

bool SystemUpdateWorld::StopRequested() { return ::StopRequested(); }

uint32_t SystemUpdateWorld::Now() { return SecondsClock(); }

// Passing text through "%s" keeps percent signs in it from being read as a format; a null text
// passes a null format.
void SystemUpdateWorld::SendStatus(StatusCode code, const char* key, const char* text) {
    if (text != nullptr) {
        ::SendStatus(code, key, "%s", text);
    } else {
        ::SendStatus(code, key, nullptr);
    }
}

void SystemUpdateWorld::WriteLog(const char* format, FormatArgList args) {
    WriteLogList(format, args);
}

bool SystemUpdateWorld::GuiListening() { return ::GuiListening; }

void SystemUpdateWorld::SetGuiListening(bool listening) { ::GuiListening = listening; }

void SystemUpdateWorld::SetLogGapPending() { LogGapPending = true; }

// Only a non-empty path is saved, so a second clear before a restore keeps the first saved path.
void SystemUpdateWorld::ClearLogPath() {
    if (LogPath()[0] != '\0') savedLogPath_ = LogPath();
    SetLogPath("");
}

// Does nothing when no path was ever saved.
void SystemUpdateWorld::RestoreLogPath() {
    if (!savedLogPath_.empty()) SetLogPath(savedLogPath_.c_str());
}

bool SystemUpdateWorld::WatchAddressChanges() { return StartAddressWatch(); }

WakeReason SystemUpdateWorld::PauseUntilWake(uint32_t milliseconds, uint32_t* waited) {
    return WaitForStopOrWake(milliseconds, waited);
}

bool SystemUpdateWorld::TakeAddressReport() { return ::TakeAddressReport(); }

bool SystemUpdateWorld::TakeReloadRequest() { return ::TakeReloadRequest(); }

bool SystemUpdateWorld::LoadKeyFile(const char* installDir) { return ::LoadKeyFile(installDir); }

int SystemUpdateWorld::LoadIniData(const char* installDir, ServiceSettings* settings) {
    return ::LoadIniData(installDir, settings);
}

int SystemUpdateWorld::LoadTls(int level, char* info, size_t infoSize) {
    return ::LoadTls(level, info, infoSize);
}

bool SystemUpdateWorld::LoadTrustAnchors(const char* installDir, char* info, size_t infoSize) {
    return ::LoadTrustAnchors(installDir, info, infoSize);
}

int SystemUpdateWorld::GetAdapterIpv6(const char* adapterId, char* out, size_t size) {
    return ::GetAdapterIpv6(adapterId, out, size);
}

// An address that comes back empty still counts as not found.
bool SystemUpdateWorld::QueryIpServer(const char* url, char* out, size_t size) {
    char address[kIpv4TextSize] = "";
    const bool found = ::QueryIpServer(url, address);
    CopyText(out, size, found ? address : "");
    return found && out[0] != '\0';
}

// Only kNoIpv4 counts as failure; any other result copies whatever address text was written.
int SystemUpdateWorld::ResolveName(int family, const char* name, char* out, size_t size) {
    char address[kAddressTextSize] = "";
    const uint32_t result = ::ResolveName(family, name, address, nullptr);
    if (result == kNoIpv4) return -1;
    CopyText(out, size, address);
    return 0;
}

// The TLS info reaches the caller only when non-empty; otherwise tlsInfo keeps its contents.
bool SystemUpdateWorld::OpenConnection(int family, const char* host, int port, int tlsLevel,
                                       char* tlsInfo, size_t tlsInfoSize, uint32_t timeoutMs) {
    ResetConnection(&connection_);
    char info[kTlsInfoSize] = "";
    const bool open = ::OpenConnection(&connection_, family, host, port, tlsLevel, info, timeoutMs);
    if (tlsInfo != nullptr && info[0] != '\0') CopyText(tlsInfo, tlsInfoSize, info);
    return open;
}

size_t SystemUpdateWorld::SendAll(const char* data, size_t length) {
    return ::SendAll(&connection_, data, length);
}

// The receive runs even when capacity is zero. At most capacity-1 bytes are kept: with capacity 10
// and 25 bytes received, 9 are copied, terminated and returned.
size_t SystemUpdateWorld::ReceiveAll(char* out, size_t capacity) {
    const size_t received = ::ReceiveAll(&connection_);
    if (capacity == 0) return 0;
    const size_t kept = received < capacity - 1 ? received : capacity - 1;
    std::memcpy(out, connection_.buffer, kept);
    out[kept] = '\0';
    return kept;
}

void SystemUpdateWorld::CloseConnection() { ::CloseConnection(&connection_); }

// Reading clears the global, so each error is reported once.
uint32_t SystemUpdateWorld::TakeLastConnectError() {
    const uint32_t error = LastConnectError;
    LastConnectError = 0;
    return error;
}

void SystemUpdateWorld::ReleaseTls() { ::ReleaseTls(); }

void SystemUpdateWorld::ReleaseAdapterList() { ::ReleaseAdapterList(); }

// The world lives on this thread's stack, so its destructor ends the address watch on the thread
// that ran the worker.
void RunUpdateWorkerOnPlatform() {
    SystemUpdateWorld world;
    RunUpdateWorker(world);
}
