// GetAdaptersAddresses lives apart from the rest of the address detection: its headers clash
// with the formatter's.
#include "service/engine/adapter_ipv6_win32.h"

#include <cstring>
#include <new>

#include "service/engine/address.h"
#include "service/net/stop_event.h"

namespace {

constexpr ULONG kAdapterFlags = GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST |
                                GAA_FLAG_SKIP_DNS_SERVER | GAA_FLAG_SKIP_FRIENDLY_NAME;

// The adapter list, kept for the next call.
AdapterAddresses* adapterList = nullptr;

}  // namespace

int FindAdapterIpv6(const IP_ADAPTER_ADDRESSES* adapters, const char* adapterId, char* out,
                    size_t size) {
    if (adapterId == nullptr || out == nullptr || size == 0) return 4;
    for (const IP_ADAPTER_ADDRESSES* a = adapters; a != nullptr && !StopRequested(); a = a->Next) {
        if (a->IfType == IF_TYPE_SOFTWARE_LOOPBACK) continue;
        if (a->AdapterName == nullptr || std::strstr(a->AdapterName, adapterId) == nullptr)
            continue;
        for (const IP_ADAPTER_UNICAST_ADDRESS* u = a->FirstUnicastAddress;
             u != nullptr && !StopRequested(); u = u->Next) {
            const sockaddr* address = u->Address.lpSockaddr;
            if (address == nullptr || address->sa_family != AF_INET6 ||
                (u->Flags & IP_ADAPTER_ADDRESS_DNS_ELIGIBLE) == 0)
                continue;
            if (getnameinfo(address, u->Address.iSockaddrLength, out, static_cast<DWORD>(size),
                            nullptr, 0, NI_NUMERICHOST) != 0) {
                // A text that cannot be written is no address to publish.
                out[0] = '\0';
                continue;
            }
            NormalizeIpv6(out, size < kIpv6TextSize ? size : kIpv6TextSize);
            return 0;
        }
    }
    return 4;
}

int GetAdapterIpv6(const char* adapterId, char* out, size_t size) {
    return GetAdapterIpv6From(nullptr, adapterId, out, size);
}

int GetAdapterIpv6From(AdapterAddressesCall call, const char* adapterId, char* out, size_t size) {
    if (out != nullptr && size > 0) out[0] = '\0';
    if (adapterList == nullptr) adapterList = new (std::nothrow) AdapterAddresses(call);
    if (adapterList == nullptr) return 2;
    switch (adapterList->Read(AF_INET6, kAdapterFlags)) {
        case NO_ERROR:
            return FindAdapterIpv6(adapterList->First(), adapterId, out, size);
        case ERROR_NOT_ENOUGH_MEMORY:
            return 2;
        default:
            return 3;
    }
}

void ReleaseAdapterList() {
    delete adapterList;
    adapterList = nullptr;
}
