// The IPv6 address of an interface on Linux, from the kernel's own lists (netlink), which carry
// the flags the rules need (temporary, deprecated, tentative) where getifaddrs does not.
#include "service/engine/adapter_ipv6_posix.h"

#include <linux/if_addr.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstring>
#include <new>

#include "service/engine/adapter_choice.h"
#include "service/engine/address.h"

// The rules in adapter_choice.h use their own constants; this check fails the build if they ever
// differ from the kernel's IFA_F_* and RT_SCOPE_* values that the dumps report.
static_assert(kAddressTemporary == IFA_F_TEMPORARY && kAddressOptimistic == IFA_F_OPTIMISTIC &&
                  kAddressDadFailed == IFA_F_DADFAILED && kAddressDeprecated == IFA_F_DEPRECATED &&
                  kAddressTentative == IFA_F_TENTATIVE && kScopeGlobal == RT_SCOPE_UNIVERSE,
              "the rules use the kernel's numbering");

namespace {

// The size of one recv; each dump part the kernel sends must fit in it, or it arrives cut off and
// the walk rejects it.
constexpr size_t kReceiveBuffer = 32768;
// Set as SO_RCVTIMEO, so a dump that never ends makes recv fail and the call return 3 instead of
// hanging.
constexpr int kAnswerWaitSeconds = 2;

// The lists, grown as needed and kept for the next call.
std::vector<NetlinkLink> links;
// Kept between calls so that later calls reuse the capacity they have grown to; ReleaseAdapterList
// is what frees them.
std::vector<NetlinkAddress> addresses;
std::vector<AdapterIpv6> candidates;
std::vector<char> receive;

// Walks the messages of one part; visit gets each data message. False for an error answer or
// a message that runs past the part.
template <class Visit>
bool WalkMessages(const void* data, size_t length, bool* done, Visit visit) {
    const char* p = static_cast<const char*>(data);
    size_t left = length;
    while (left >= sizeof(nlmsghdr)) {
        nlmsghdr header;
        std::memcpy(&header, p, sizeof(header));
        // A length shorter than a header or longer than what is left marks a broken part; stopping
        // here keeps every read inside the buffer.
        if (header.nlmsg_len < sizeof(nlmsghdr) || header.nlmsg_len > left) return false;
        if (header.nlmsg_type == NLMSG_DONE) {
            *done = true;
            return true;
        }
        // The kernel answers a failed request with NLMSG_ERROR, and the whole dump counts as
        // failed.
        if (header.nlmsg_type == NLMSG_ERROR) return false;
        // The body starts NLMSG_HDRLEN (16) bytes in; its size is the message length without the
        // header.
        if (!visit(header.nlmsg_type, p + NLMSG_HDRLEN,
                   header.nlmsg_len >= NLMSG_HDRLEN ? header.nlmsg_len - NLMSG_HDRLEN : 0))
            return false;
        // Messages start on 4-byte boundaries: an nlmsg_len of 22 steps 24 bytes. When the step
        // reaches the end, the last message may lack its padding, so the loop stops instead of
        // letting left wrap around.
        const size_t step = NLMSG_ALIGN(header.nlmsg_len);
        if (step >= left) break;
        p += step;
        left -= step;
    }
    return true;
}

// Walks the attributes after a fixed header of size fixed.
template <class Visit>
bool WalkAttributes(const char* body, size_t length, size_t fixed, Visit visit) {
    if (length < fixed) return false;
    // Attributes follow the fixed header rounded up to 4 bytes.
    const char* p = body + NLMSG_ALIGN(fixed);
    size_t left = length > NLMSG_ALIGN(fixed) ? length - NLMSG_ALIGN(fixed) : 0;
    while (left >= sizeof(rtattr)) {
        rtattr attribute;
        std::memcpy(&attribute, p, sizeof(attribute));
        if (attribute.rta_len < sizeof(rtattr) || attribute.rta_len > left) return false;
        // RTA_LENGTH(0) is the 4-byte attribute header. A name "eth0" with its NUL gives rta_len
        // 9, a value of 5 bytes, and a step of RTA_ALIGN(9) = 12.
        visit(attribute.rta_type, p + RTA_LENGTH(0), attribute.rta_len - RTA_LENGTH(0));
        const size_t step = RTA_ALIGN(attribute.rta_len);
        if (step >= left) break;
        p += step;
        left -= step;
    }
    return true;
}

// Sends one dump request and reads the whole answer through read.
template <class Read>
int Dump(int fd, uint16_t type, uint8_t family, uint32_t sequence, Read read) {
    // The pad makes the body large enough for an ifinfomsg (16 bytes) while only the ifaddrmsg
    // fields are set; ifa_family and ifi_family share the first byte.
    struct {
        nlmsghdr header;
        ifaddrmsg body;  // ifinfomsg's first byte is its family too; the rest stays zero
        char pad[16];
    } request;
    std::memset(&request, 0, sizeof(request));
    // A link request is 16 + 16 = 32 bytes, an address request 16 + 8 = 24.
    request.header.nlmsg_len =
        NLMSG_LENGTH(type == RTM_GETLINK ? sizeof(ifinfomsg) : sizeof(ifaddrmsg));
    request.header.nlmsg_type = type;
    request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    request.header.nlmsg_seq = sequence;
    request.body.ifa_family = family;
    // Result 1 is a failed send and 3 a failed, timed-out or malformed answer; read sets done once
    // it meets NLMSG_DONE, which can take several recv calls.
    if (send(fd, &request, request.header.nlmsg_len, 0) < 0) return 1;

    bool done = false;
    while (!done) {
        const ssize_t got = recv(fd, receive.data(), receive.size(), 0);
        if (got <= 0) return 3;
        if (!read(receive.data(), static_cast<size_t>(got), &done)) return 3;
    }
    return 0;
}

}  // namespace

bool ReadLinkDump(const void* data, size_t length, std::vector<NetlinkLink>* out, bool* done) {
    return WalkMessages(data, length, done, [out](uint16_t type, const char* body, size_t size) {
        if (type != RTM_NEWLINK) return true;
        // A new-link message too short for its fixed header fails the whole part rather than being
        // skipped.
        if (size < sizeof(ifinfomsg)) return false;
        ifinfomsg info;
        std::memcpy(&info, body, sizeof(info));
        NetlinkLink link;
        link.index = info.ifi_index;
        link.loopback = (info.ifi_flags & IFF_LOOPBACK) != 0;
        const bool ok = WalkAttributes(body, size, sizeof(ifinfomsg),
                                       [&link](uint16_t kind, const char* value, size_t n) {
                                           // strnlen keeps the name within the attribute even when
                                           // it lacks a NUL.
                                           if (kind == IFLA_IFNAME)
                                               link.name.assign(value, strnlen(value, n));
                                       });
        if (ok) out->push_back(link);
        return ok;
    });
}

bool ReadAddressDump(const void* data, size_t length, std::vector<NetlinkAddress>* out,
                     bool* done) {
    return WalkMessages(data, length, done, [out](uint16_t type, const char* body, size_t size) {
        if (type != RTM_NEWADDR) return true;
        if (size < sizeof(ifaddrmsg)) return false;
        ifaddrmsg info;
        std::memcpy(&info, body, sizeof(info));
        // The request asks for AF_INET6 only, but any other family in the answer is passed over
        // here as well.
        if (info.ifa_family != AF_INET6) return true;
        NetlinkAddress address;
        address.index = static_cast<int>(info.ifa_index);
        address.scope = info.ifa_scope;
        address.flags = info.ifa_flags;
        bool haveAddress = false;
        const bool ok =
            WalkAttributes(body, size, sizeof(ifaddrmsg),
                           [&address, &haveAddress](uint16_t kind, const char* value, size_t n) {
                               if (kind == IFA_ADDRESS && n == 16) {
                                   std::memcpy(address.bytes, value, 16);
                                   haveAddress = true;
                               } else if (kind == IFA_FLAGS && n == 4) {
                                   std::memcpy(&address.flags, value, 4);
                               }
                           });
        // A message without an IFA_ADDRESS of 16 bytes adds nothing, but its part still counts as
        // read.
        if (ok && haveAddress) out->push_back(address);
        return ok;
    });
}

int GetAdapterIpv6(const char* adapterId, char* out, size_t size) {
    // out is emptied first so that every failing return leaves an empty text.
    if (out != nullptr && size > 0) out[0] = '\0';
    const int fd = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (fd < 0) return 1;
    const timeval wait{kAnswerWaitSeconds, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof(wait));

    int result = 0;
    try {
        // All growth of the kept lists happens inside the try, so running out of memory turns into
        // result 2 and the socket is still closed.
        receive.resize(kReceiveBuffer);
        links.clear();
        addresses.clear();
        candidates.clear();
        // Links come first: addresses carry only a link index, and names and loopback flags are
        // looked up from the links afterwards.
        result = Dump(fd, RTM_GETLINK, AF_UNSPEC, 1, [](const void* d, size_t n, bool* done) {
            return ReadLinkDump(d, n, &links, done);
        });
        if (result == 0)
            result = Dump(fd, RTM_GETADDR, AF_INET6, 2, [](const void* d, size_t n, bool* done) {
                return ReadAddressDump(d, n, &addresses, done);
            });
        if (result == 0) {
            for (const NetlinkAddress& a : addresses) {
                AdapterIpv6 candidate;
                // Every link with the same index is checked with no break, so the last match wins;
                // an address whose index no link has keeps an empty name and loopback false.
                for (const NetlinkLink& link : links) {
                    if (link.index != a.index) continue;
                    candidate.adapter = link.name;
                    candidate.loopback = link.loopback;
                }
                // Eligibility is decided here so that ChooseAdapterIpv6 gets entries of the same
                // shape as the Windows flag gives.
                candidate.eligible = Ipv6AddressEligible(a.bytes, a.scope, a.flags);
                std::memcpy(candidate.bytes, a.bytes, 16);
                candidates.push_back(candidate);
            }
        }
    } catch (const std::bad_alloc&) {
        result = 2;
    }
    close(fd);
    if (result != 0) return result;
    // Linux identifiers are interface names, so the match is exact.
    return ChooseAdapterIpv6(candidates, adapterId, AdapterMatch::kExact, out, size);
}

void ReleaseAdapterList() {
    // Swapping with empty vectors frees their capacity, which clear would keep.
    std::vector<NetlinkLink>().swap(links);
    std::vector<NetlinkAddress>().swap(addresses);
    std::vector<AdapterIpv6>().swap(candidates);
    std::vector<char>().swap(receive);
}
