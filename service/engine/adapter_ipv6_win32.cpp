// GetAdaptersAddresses lives apart from the rest of the address detection: its headers clash
// with the formatter's.
#include "service/engine/adapter_ipv6_win32.h"

#include <cstdlib>
#include <cstring>

#include "service/engine/address.h"
#include "service/net/stop_event.h"

namespace {

constexpr ULONG kAdapterFlags = GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST |
                                GAA_FLAG_SKIP_DNS_SERVER | GAA_FLAG_SKIP_FRIENDLY_NAME;
constexpr ULONG kAdapterListSlack = 1024;

// The adapter list, grown as needed and kept for the next call.
IP_ADAPTER_ADDRESSES* adapterList = nullptr;
ULONG adapterListSize = 0;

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
    if (out != nullptr && size > 0) out[0] = '\0';
    ULONG needed = 0;
    if (GetAdaptersAddresses(AF_INET6, kAdapterFlags, nullptr, nullptr, &needed) !=
        ERROR_BUFFER_OVERFLOW)
        return 1;
    if (adapterListSize < needed) {
        ReleaseAdapterList();
        const ULONG grown = needed + kAdapterListSlack;
        adapterList = static_cast<IP_ADAPTER_ADDRESSES*>(std::malloc(grown));
        if (adapterList == nullptr) return 2;
        adapterListSize = grown;
    }
    std::memset(adapterList, 0, adapterListSize);
    ULONG size32 = adapterListSize;
    if (GetAdaptersAddresses(AF_INET6, kAdapterFlags, nullptr, adapterList, &size32) != NO_ERROR)
        return 3;
    return FindAdapterIpv6(adapterList, adapterId, out, size);
}

void ReleaseAdapterList() {
    std::free(adapterList);
    adapterList = nullptr;
    adapterListSize = 0;
}
