// Reading the kernel's lists of links and IPv6 addresses (netlink route dumps) for
// GetAdapterIpv6 on Linux. The readers take the raw answers, so tests can feed their own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct NetlinkLink {
    int index = 0;
    std::string name;
    bool loopback = false;
};

struct NetlinkAddress {
    int index = 0;  // of the link
    uint8_t bytes[16] = {};
    uint8_t scope = 0;   // RT_SCOPE_*
    uint32_t flags = 0;  // IFA_F_*, the 32-bit attribute where the kernel gives it
};

// Reads one received part of an RTM_GETLINK dump: appends the links it holds, and sets *done
// at the dump's end. False for an error answer or a malformed part.
bool ReadLinkDump(const void* data, size_t length, std::vector<NetlinkLink>* links, bool* done);

// The same for an RTM_GETADDR dump; only IPv6 addresses are kept.
bool ReadAddressDump(const void* data, size_t length, std::vector<NetlinkAddress>* addresses,
                     bool* done);
