/*
 * Chooses the IPv6 address an account publishes: ChooseAdapterIpv6 walks the given addresses in
 * order and formats the first that is not loopback, carries the eligible mark and belongs to the
 * adapter, while Ipv6AddressEligible judges a single address by scope, flags and prefix.
 */
#include "service/engine/adapter_choice.h"

#include <cstring>

#include "service/engine/address.h"
#include "service/net/stop_event.h"

namespace {

bool Matches(const std::string& adapter, const char* id, AdapterMatch match) {
    // Any match other than kExact is a substring test: id "eth" matches both "eth0" and "veth1".
    return match == AdapterMatch::kExact ? adapter == id
                                         : std::strstr(adapter.c_str(), id) != nullptr;
}

}  // namespace

int ChooseAdapterIpv6(const std::vector<AdapterIpv6>& addresses, const char* adapterId,
                      AdapterMatch match, char* out, size_t size) {
    if (out != nullptr && size > 0) out[0] = '\0';
    // 4 means no address and 0 success; out was emptied first, so every failure leaves an empty
    // text.
    if (adapterId == nullptr || out == nullptr || size < kIpv6TextSize) return 4;
    for (const AdapterIpv6& a : addresses) {
        if (StopRequested()) break;
        if (a.loopback || !a.eligible || !Matches(a.adapter, adapterId, match)) continue;
        FormatIpv6(a.bytes, out, size);
        return 0;
    }
    return 4;
}

bool Ipv6AddressEligible(const uint8_t bytes[16], uint8_t scope, uint32_t flags) {
    if (scope != kScopeGlobal) return false;
    const uint32_t unusable = kAddressTemporary | kAddressOptimistic | kAddressDadFailed |
                              kAddressDeprecated | kAddressTentative;
    if ((flags & unusable) != 0) return false;

    static const uint8_t kZero[16] = {};
    const bool firstTenZero = std::memcmp(bytes, kZero, 10) == 0;
    if (firstTenZero && bytes[10] == 0 && bytes[11] == 0 && bytes[12] == 0 && bytes[13] == 0 &&
        bytes[14] == 0 && bytes[15] <= 1)
        return false;                                                          // :: and ::1
    if (firstTenZero && bytes[10] == 0xFF && bytes[11] == 0xFF) return false;  // ::ffff:a.b.c.d
    if (bytes[0] == 0xFF) return false;                                        // multicast
    // Masking with 0xFE covers both fc00::/8 and fd00::/8.
    if ((bytes[0] & 0xFE) == 0xFC) return false;                               // unique local
    // The top two bits of the second byte separate fe80::/10 from fec0::/10.
    if (bytes[0] == 0xFE && (bytes[1] & 0xC0) == 0x80) return false;           // link-local
    if (bytes[0] == 0xFE && (bytes[1] & 0xC0) == 0xC0) return false;           // site-local
    return true;
}
