/*
 * Turns the system's adapter list into AdapterRecords for the tree code. Names are converted to
 * the ANSI code page and cut to 255 characters, the hardware address is copied, and each unicast
 * address becomes numeric text through getnameinfo.
 */
#include "gui/data/adapter_list_win32.h"

#include <cwchar>

namespace {

constexpr size_t kTextMax = 255;

// The tree code compares against its own copies of these numbers, so they must equal the Windows
// values.
static_assert(kFamilyIpv4 == AF_INET && kFamilyIpv6 == AF_INET6, "address families");
static_assert(kIfTypeSoftwareLoopback == IF_TYPE_SOFTWARE_LOOPBACK, "interface type");

// A text of the adapter in the ANSI code page, cut to the tree's 255 characters.
std::string Ansi(const wchar_t* text) {
    if (text == nullptr) return std::string();
    size_t length = wcslen(text);
    if (length > kTextMax) length = kTextMax;
    // A wide text cut to 255 characters can need twice as many bytes in a double-byte code page;
    // the result is cut to 255 bytes afterwards.
    char buffer[2 * kTextMax + 1];  // room for a double-byte code page
    int n = WideCharToMultiByte(CP_ACP, 0, text, static_cast<int>(length), buffer,
                                sizeof(buffer) - 1, nullptr, nullptr);
    // A failed conversion returns 0, which yields an empty text.
    if (n < 0) n = 0;
    buffer[n] = '\0';
    std::string result(buffer);
    if (result.size() > kTextMax) result.resize(kTextMax);
    return result;
}

}  // namespace

uint32_t SystemAdapterSource::ReadAdapters(std::vector<AdapterRecord>* out) {
    out->clear();
    AdapterAddresses adapters(call_);
    const ULONG result = adapters.Read(AF_UNSPEC, GAA_FLAG_INCLUDE_PREFIX);
    if (result != NO_ERROR) return result;

    for (const IP_ADAPTER_ADDRESSES* a = adapters.First(); a != nullptr; a = a->Next) {
        AdapterRecord record;
        record.ifType = a->IfType;
        record.friendlyName = Ansi(a->FriendlyName);
        record.description = Ansi(a->Description);
        record.adapterName = a->AdapterName != nullptr ? a->AdapterName : "";
        if (record.adapterName.size() > kTextMax) record.adapterName.resize(kTextMax);
        ULONG physical = a->PhysicalAddressLength;
        // Only as many bytes are copied as the fixed-size address array holds.
        if (physical > MAX_ADAPTER_ADDRESS_LENGTH) physical = MAX_ADAPTER_ADDRESS_LENGTH;
        record.physicalAddress.assign(a->PhysicalAddress, a->PhysicalAddress + physical);

        for (const IP_ADAPTER_UNICAST_ADDRESS* u = a->FirstUnicastAddress; u != nullptr;
             u = u->Next) {
            const sockaddr* address = u->Address.lpSockaddr;
            AdapterAddressRecord entry;
            entry.family = address != nullptr ? address->sa_family : 0;
            entry.dnsEligible = (u->Flags & IP_ADAPTER_ADDRESS_DNS_ELIGIBLE) != 0;
            // Addresses of other families are still recorded, with empty text, and a failed
            // getnameinfo also leaves the text empty.
            if (entry.family == AF_INET || entry.family == AF_INET6) {
                char host[kTextMax + 1];
                if (getnameinfo(address, u->Address.iSockaddrLength, host, sizeof(host), nullptr, 0,
                                NI_NUMERICHOST) == 0) {
                    entry.text = host;
                }
            }
            record.addresses.push_back(entry);
        }
        out->push_back(record);
    }
    return 0;
}
