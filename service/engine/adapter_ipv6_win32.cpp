// GetAdaptersAddresses lives apart from the rest of the address detection: its headers clash
// with the formatter's.
#include "service/engine/adapter_ipv6_win32.h"

#include <cstring>
#include <new>
#include <vector>

#include "service/engine/adapter_choice.h"
#include "service/engine/address.h"

namespace {

// Only unicast addresses are read, and matching uses AdapterName, so anycast, multicast, DNS
// server and friendly name data are not asked for.
constexpr ULONG kAdapterFlags = GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST |
                                GAA_FLAG_SKIP_DNS_SERVER | GAA_FLAG_SKIP_FRIENDLY_NAME;

// The adapter list, kept for the next call.
AdapterAddresses* adapterList = nullptr;

}  // namespace

// Flattens the adapter list into one entry per IPv6 unicast address, in the system's order, and
// leaves the choice to ChooseAdapterIpv6 with substring matching.
int FindAdapterIpv6(const IP_ADAPTER_ADDRESSES* adapters, const char* adapterId, char* out,
                    size_t size) {
    std::vector<AdapterIpv6> addresses;
    for (const IP_ADAPTER_ADDRESSES* a = adapters; a != nullptr; a = a->Next) {
        for (const IP_ADAPTER_UNICAST_ADDRESS* u = a->FirstUnicastAddress; u != nullptr;
             u = u->Next) {
            const sockaddr* address = u->Address.lpSockaddr;
            // Addresses that are not IPv6, or whose sockaddr is too short for a sockaddr_in6, are
            // skipped; the copy below avoids reading through a misaligned pointer.
            if (address == nullptr || address->sa_family != AF_INET6 ||
                u->Address.iSockaddrLength < static_cast<INT>(sizeof(sockaddr_in6)))
                continue;
            AdapterIpv6 entry;
            // An adapter without a name gets an empty one.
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
    return GetAdapterIpv6From(nullptr, adapterId, out, size);
}

int GetAdapterIpv6From(AdapterAddressesCall call, const char* adapterId, char* out, size_t size) {
    if (out != nullptr && size > 0) out[0] = '\0';
    // The list object is made once, with the call of the first use; later calls reuse it and
    // ignore their own call until ReleaseAdapterList.
    if (adapterList == nullptr) adapterList = new (std::nothrow) AdapterAddresses(call);
    if (adapterList == nullptr) return 2;
    // NO_ERROR leads on to the walk; running out of memory gives 2, and any other error 3.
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
