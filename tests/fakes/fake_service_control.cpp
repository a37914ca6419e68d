/*
 * Holds one service in memory: Create installs it stopped, and Start and Stop either set its state
 * at once or set off a timeline that is read against the shared virtual clock. Open finds the
 * service only while it is installed under the same name and the manager handle is live. Every
 * call but Close first passes through Fails, which logs it and may report a scripted error.
 * Handles are tracked so open handles and bad closes can be counted.
 */
#include "fakes/fake_service_control.h"

namespace {

constexpr uint32_t kErrorServiceDoesNotExist = 1060;
constexpr uint32_t kErrorServiceExists = 1073;
constexpr uint32_t kErrorServiceAlreadyRunning = 1056;
constexpr uint32_t kErrorServiceNotActive = 1062;
constexpr uint32_t kErrorInvalidHandle = 6;

ServiceStatusInfo Status(uint32_t state) {
    ServiceStatusInfo s;
    s.currentState = state;
    return s;
}

}  // namespace

// A call listed in failures fails on every use unless failFrom names it, and then only from that
// use on, e.g. failFrom 2 lets the first use through and fails the second and later ones.
bool FakeServiceControl::Fails(const char* call) {
    calls.push_back(call);
    int use = ++uses_[call];
    auto failure = failures.find(call);
    if (failure == failures.end()) return false;
    auto from = failFrom.find(call);
    if (from != failFrom.end() && use < from->second) return false;
    lastError_ = failure->second;
    return true;
}

// Handles count up from 100 and are never reused, so a closed handle stays known as closed and a
// second Close of it counts as bad.
FakeServiceControl::Handle FakeServiceControl::NewHandle() {
    Handle h = nextHandle_++;
    live_[h] = true;
    ++openHandles;
    return h;
}

FakeServiceControl::Handle FakeServiceControl::OpenManager() {
    if (Fails("OpenManager")) return 0;
    return NewHandle();
}

FakeServiceControl::Handle FakeServiceControl::Open(Handle manager, const char* serviceName,
                                                    uint32_t access) {
    if (Fails("Open")) return 0;
    // The rights are recorded before the handle and name checks, so a refused Open also appears in
    // openAccess.
    openAccess.push_back(access);
    if (!live_.count(manager) || !live_[manager]) {
        lastError_ = kErrorInvalidHandle;
        return 0;
    }
    // Open only finds an installed service with exactly this name.
    if (!installed || name != serviceName) {
        lastError_ = kErrorServiceDoesNotExist;
        return 0;
    }
    return NewHandle();
}

FakeServiceControl::Handle FakeServiceControl::Create(Handle, const char* serviceName,
                                                      uint32_t access, const char* servicePath) {
    if (Fails("Create")) return 0;
    if (installed) {
        lastError_ = kErrorServiceExists;
        return 0;
    }
    installed = true;
    name = serviceName;
    path = servicePath;
    createAccess = access;
    SetState(kServiceStopped);
    return NewHandle();
}

bool FakeServiceControl::SetDescription(Handle, const char* text) {
    if (Fails("SetDescription")) return false;
    description = text;
    return true;
}

bool FakeServiceControl::SetRecovery(Handle) {
    if (Fails("SetRecovery")) return false;
    recovery = true;
    return true;
}

bool FakeServiceControl::Delete(Handle) {
    if (Fails("Delete")) return false;
    installed = false;
    return true;
}

bool FakeServiceControl::Start(Handle) {
    if (Fails("Start")) return false;
    // Any state other than stopped fails with the already-running error, including a state reached
    // part way through a timeline.
    if (Current().currentState != kServiceStopped) {
        lastError_ = kErrorServiceAlreadyRunning;
        return false;
    }
    if (onStart.empty()) {
        SetState(kServiceRunning);
    } else {
        SetTimeline(onStart);
    }
    return true;
}

bool FakeServiceControl::Stop(Handle, ServiceStatusInfo* status) {
    if (Fails("Stop")) return false;
    if (Current().currentState == kServiceStopped) {
        lastError_ = kErrorServiceNotActive;
        return false;
    }
    if (onStop.empty()) {
        SetState(kServiceStopped);
    } else {
        SetTimeline(onStop);
    }
    *status = Current();
    return true;
}

bool FakeServiceControl::Query(Handle, ServiceStatusInfo* status) {
    // The time is recorded even when the query then fails.
    queryTimes.push_back(clock_.now);
    if (Fails("Query")) return false;
    *status = Current();
    return true;
}

bool FakeServiceControl::QueryEx(Handle, ServiceStatusInfo* status) {
    queryTimes.push_back(clock_.now);
    if (Fails("QueryEx")) return false;
    *status = Current();
    return true;
}

void FakeServiceControl::Close(Handle handle) {
    auto it = live_.find(handle);
    // A handle never issued or already closed only counts as a bad close, and openHandles stays as
    // it was.
    if (it == live_.end() || !it->second) {
        ++badCloses;
        return;
    }
    it->second = false;
    --openHandles;
}

void FakeServiceControl::SetState(uint32_t state) { SetTimeline({{0, Status(state)}}); }

void FakeServiceControl::SetTimeline(const std::vector<Step>& steps) {
    timelineStart_ = clock_.now;
    timeline_ = steps;
}

// With no step due yet the service reads as stopped; otherwise the last due step in list order
// wins, e.g. steps {0 start pending, 500 running} give start pending at 300 ms and running at 500
// ms.
ServiceStatusInfo FakeServiceControl::Current() const {
    ServiceStatusInfo current = Status(kServiceStopped);
    for (const Step& step : timeline_) {
        if (clock_.now - timelineStart_ >= step.after) current = step.status;
    }
    return current;
}
