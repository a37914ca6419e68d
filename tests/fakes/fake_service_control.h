// An in-memory Service Control Manager with one service whose state follows a timeline on a
// virtual clock, with failures to inject per call and a count of open handles.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "fakes/virtual_waiter.h"
#include "gui/data/service_manager.h"

class FakeServiceControl : public ServiceControlManager {
  public:
    // A state the service takes after a delay (milliseconds from the call that caused it).
    struct Step {
        uint32_t after;
        ServiceStatusInfo status;
    };

    explicit FakeServiceControl(VirtualWaiter& clock) : clock_(clock) {}

    Handle OpenManager() override;
    Handle Open(Handle manager, const char* name, uint32_t access) override;
    Handle Create(Handle manager, const char* name, uint32_t access, const char* path) override;
    bool SetDescription(Handle service, const char* description) override;
    bool SetRecovery(Handle service) override;
    bool Delete(Handle service) override;
    bool Start(Handle service) override;
    bool Stop(Handle service, ServiceStatusInfo* status) override;
    bool Query(Handle service, ServiceStatusInfo* status) override;
    bool QueryEx(Handle service, ServiceStatusInfo* status) override;
    void Close(Handle handle) override;
    uint32_t LastError() override { return lastError_; }

    // The service's state now; a timeline replaces the state from now on.
    void SetState(uint32_t state);
    void SetTimeline(const std::vector<Step>& steps);
    ServiceStatusInfo Current() const;

    // The registered service.
    bool installed = false;
    std::string name = kServiceName;
    std::string path;
    std::string description;
    bool recovery = false;  // the recovery actions were set
    uint32_t createAccess = 0;
    std::vector<uint32_t> openAccess;  // the rights of every Open

    // What Start and Stop set off (empty: start runs at once, stop stops at once).
    std::vector<Step> onStart;
    std::vector<Step> onStop;

    // Calls to fail, by name ("OpenManager", "Open", "Create", "SetDescription", "SetRecovery",
    // "Delete", "Start", "Stop", "Query", "QueryEx"), with the error number to report; a call fails
    // from its n-th use on (1 = first) when failFrom names it.
    std::map<std::string, uint32_t> failures;
    std::map<std::string, int> failFrom;

    std::vector<std::string> calls;    // every call but Close, in order
    std::vector<uint32_t> queryTimes;  // the clock at every Query and QueryEx
    int openHandles = 0;
    int badCloses = 0;  // a handle closed twice or never opened

  private:
    bool Fails(const char* call);
    Handle NewHandle();

    VirtualWaiter& clock_;
    uint32_t lastError_ = 0;
    uint32_t nextHandle_ = 100;
    std::map<Handle, bool> live_;
    std::map<std::string, int> uses_;
    uint32_t timelineStart_ = 0;
    std::vector<Step> timeline_;
};
