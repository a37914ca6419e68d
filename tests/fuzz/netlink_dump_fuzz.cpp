// The Linux reader of the kernel's link and address dumps (netlink): any bytes, read as one
// part of either dump, never make it read outside them; what it keeps is well formed.
#include <cstring>

#include "fuzz_support.h"
#include "service/engine/adapter_ipv6_posix.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An exact copy, so the sanitizer sees every read past the end.
    std::vector<uint8_t> part(data, data + size);
    std::vector<NetlinkLink> links;
    std::vector<NetlinkAddress> addresses;
    bool done = false;
    ReadLinkDump(part.data(), part.size(), &links, &done);
    for (const NetlinkLink& link : links) FUZZ_CHECK(link.name.find('\0') == std::string::npos);
    ReadAddressDump(part.data(), part.size(), &addresses, &done);
    FUZZ_CHECK(addresses.size() <= size / 16);
    return 0;
}
