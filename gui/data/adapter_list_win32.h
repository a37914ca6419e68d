// The network adapters of the running system, from the IP helper.
#pragma once

#include "common/system/adapter_addresses_win32.h"
#include "gui/data/adapter_tree.h"

// Needs Windows Sockets started (the address texts come from getnameinfo).
class SystemAdapterSource : public AdapterSource {
  public:
    // call: null for the system's GetAdaptersAddresses (tests pass their own).
    explicit SystemAdapterSource(AdapterAddressesCall call = nullptr) : call_(call) {}
    uint32_t ReadAdapters(std::vector<AdapterRecord>* out) override;

  private:
    AdapterAddressesCall call_;
};
