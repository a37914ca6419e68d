// Which IPv6 address an account publishes: the first address that may stand in DNS of the
// first adapter (loopback adapters aside) whose identifier matches the account's "id". The
// platform lists the adapters' addresses (adapter_ipv6_win32.cpp, adapter_ipv6_posix.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One IPv6 unicast address, in the order the system lists adapters and their addresses.
struct AdapterIpv6 {
    std::string adapter;    // Windows: AdapterName; Linux: the interface's name
    bool loopback = false;  // the adapter is a software loopback
    bool eligible = false;  // may stand in DNS (Windows: the system's flag; Linux: the rules)
    uint8_t bytes[16] = {};
};

enum class AdapterMatch {
    kContains,  // Windows: the id is part of the adapter's name ("{GUID}")
    kExact,     // Linux: the id is the interface's name; "eth0" must not pick "veth0"
};

// Writes the chosen address in the full form into out (size bytes, at least 40) and returns 0;
// 4 when no adapter matches with an eligible address, or a stop was requested on the way.
int ChooseAdapterIpv6(const std::vector<AdapterIpv6>& addresses, const char* adapterId,
                      AdapterMatch match, char* out, size_t size);

// What Linux reports of an address, in the kernel's numbering (IFA_F_*, RT_SCOPE_*).
constexpr uint32_t kAddressTemporary = 0x01;
constexpr uint32_t kAddressOptimistic = 0x04;
constexpr uint32_t kAddressDadFailed = 0x08;
constexpr uint32_t kAddressDeprecated = 0x20;
constexpr uint32_t kAddressTentative = 0x40;
constexpr uint8_t kScopeGlobal = 0;  // RT_SCOPE_UNIVERSE

// The rules by which Linux decides what the Windows edition's DNS-eligible flag says: global
// scope only; never a temporary (privacy), deprecated, tentative, optimistic or
// duplicate address; never link-local, unique-local (fc00::/7), loopback, unspecified,
// multicast, site-local or IPv4-mapped.
bool Ipv6AddressEligible(const uint8_t bytes[16], uint8_t scope, uint32_t flags);
