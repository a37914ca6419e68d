// The system's network adapters as GetAdaptersAddresses lists them, in a block that grows as
// needed. Shared by the service's IPv6 detection and the window's adapter list.
#pragma once

#include <winsock2.h>
#include <ws2tcpip.h>
// After the socket headers, which it needs.
#include <iphlpapi.h>

// GetAdaptersAddresses itself, or a stand-in of the tests.
using AdapterAddressesCall = ULONG(WINAPI*)(ULONG family, ULONG flags, PVOID reserved,
                                            PIP_ADAPTER_ADDRESSES addresses, PULONG size);

class AdapterAddresses {
  public:
    // call: null for the system's GetAdaptersAddresses.
    explicit AdapterAddresses(AdapterAddressesCall call = nullptr);
    ~AdapterAddresses() { Release(); }
    AdapterAddresses(const AdapterAddresses&) = delete;
    AdapterAddresses& operator=(const AdapterAddresses&) = delete;

    // Fills the block with the adapters of the family (AF_UNSPEC for all). An adapter that
    // appears between asking for the size and filling the block makes the system answer
    // ERROR_BUFFER_OVERFLOW with the new size; the list is then asked for again with that
    // size. NO_ERROR, the call's own error, ERROR_NOT_ENOUGH_MEMORY, or ERROR_BUFFER_OVERFLOW
    // when the list kept growing.
    ULONG Read(ULONG family, ULONG flags);
    // The first adapter after a successful Read; null when there is none.
    const IP_ADAPTER_ADDRESSES* First() const { return filled_ ? block_ : nullptr; }
    // Frees the block; the next Read asks for the size again.
    void Release();

  private:
    bool Grow(ULONG size);

    AdapterAddressesCall call_;
    IP_ADAPTER_ADDRESSES* block_ = nullptr;
    ULONG size_ = 0;
    bool filled_ = false;
};
