// The Service Control Manager of the running system.
#pragma once

#include "gui/data/service_manager.h"

// Holds no state: each method forwards to one Win32 service function, using the ANSI variants,
// with the handle cast to SC_HANDLE. An instance can therefore be shared, and tests can replace it
// with another ServiceControlManager.
class SystemServiceControl : public ServiceControlManager {
  public:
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
    uint32_t LastError() override;
};
