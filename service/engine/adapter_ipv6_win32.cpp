// GetAdaptersAddresses lives apart from the rest of the address detection: its headers clash
// with the formatter's.
#include "service/engine/adapter_ipv6_win32.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "service/engine/adapter_choice.h"
#include "service/engine/address.h"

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
    std::vector<AdapterIpv6> addresses;
    for (const IP_ADAPTER_ADDRESSES* a = adapters; a != nullptr; a = a->Next) {
        for (const IP_ADAPTER_UNICAST_ADDRESS* u = a->FirstUnicastAddress; u != nullptr;
             u = u->Next) {
            const sockaddr* address = u->Address.lpSockaddr;
            if (address == nullptr || address->sa_family != AF_INET6 ||
                u->Address.iSockaddrLength < static_cast<INT>(sizeof(sockaddr_in6)))
                continue;
            AdapterIpv6 entry;
            entry.adapter = a->AdapterName != nullptr ? a->AdapterName : "";
            entry.loopback = a->IfType == IF_TYPE_SOFTWARE_LOOPBACK;
            entry.eligible = (u->Flags & IP_ADAPTER_ADDRESS_DNS_ELIGIBLE) != 0;
            sockaddr_in6 in6;
            std::memcpy(&in6, address, sizeof(in6));
            std::memcpy(entry.bytes, &in6.sin6_addr, 16);
            addresses.push_back(entry);
        }
    }
    return ChooseAdapterIpv6(addresses, adapterId, AdapterMatch::kContains, out, size);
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
