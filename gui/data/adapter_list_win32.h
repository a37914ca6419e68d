// The network adapters of the running system, from the IP helper.
#pragma once

#include "gui/data/adapter_tree.h"

// Needs Windows Sockets started (the address texts come from getnameinfo).
class SystemAdapterSource : public AdapterSource {
  public:
    uint32_t ReadAdapters(std::vector<AdapterRecord>* out) override;
};
