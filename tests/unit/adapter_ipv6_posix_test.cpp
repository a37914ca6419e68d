// The Linux reader of the kernel's link and address lists, fed with answers built here.
#include "service/engine/adapter_ipv6_posix.h"

#include <gtest/gtest.h>
#include <linux/if_addr.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <sys/socket.h>

#include <cstring>
#include <string>
#include <vector>

#include "service/engine/address.h"

namespace {

// Builds netlink messages as the kernel sends them: header, fixed part, attributes.
class Answer {
  public:
    // A link record is an ifinfomsg followed by IFLA_IFNAME. The name is sent with its terminating
    // NUL, and the later name comparisons fail if the reader keeps that NUL in the string.
    void Link(int index, const char* name, unsigned flags) {
        ifinfomsg info{};
        info.ifi_index = index;
        info.ifi_flags = flags;
        std::string body(reinterpret_cast<const char*>(&info), sizeof(info));
        Attribute(&body, IFLA_IFNAME, std::string(name) + '\0');
        Message(RTM_NEWLINK, body);
    }
    // flags goes into the 8-bit ifa_flags and flags32 into an IFA_FLAGS attribute; withFlags32
    // false leaves the attribute out, so the reader has only the 8-bit field to go by.
    void Address(int index, const char* text, uint8_t scope, uint8_t flags, uint32_t flags32,
                 bool withFlags32 = true) {
        ifaddrmsg info{};
        info.ifa_family = AF_INET6;
        info.ifa_index = static_cast<uint32_t>(index);
        info.ifa_scope = scope;
        info.ifa_flags = flags;
        std::string body(reinterpret_cast<const char*>(&info), sizeof(info));
        uint8_t bytes[16];
        EXPECT_EQ(ParseIpv6(text, bytes), 0);
        Attribute(&body, IFA_ADDRESS, std::string(reinterpret_cast<char*>(bytes), 16));
        // The 32-bit value is copied in host byte order, the order netlink attributes use.
        if (withFlags32) Attribute(&body, IFA_FLAGS, std::string(reinterpret_cast<char*>(&flags32), 4));
        Message(RTM_NEWADDR, body);
    }
    // An AF_INET record on the same link, which the IPv6 address reader has to skip.
    void Ipv4Address(int index) {
        ifaddrmsg info{};
        info.ifa_family = AF_INET;
        info.ifa_index = static_cast<uint32_t>(index);
        std::string body(reinterpret_cast<const char*>(&info), sizeof(info));
        Attribute(&body, IFA_ADDRESS, std::string("\x0A\x00\x00\x05", 4));
        Message(RTM_NEWADDR, body);
    }
    // NLMSG_DONE ends a dump; the four zero bytes are its body.
    void Done() { Message(NLMSG_DONE, std::string(4, '\0')); }
    // Twenty zero bytes fill the body; the reader is expected to refuse this message for its type
    // alone.
    void Error() { Message(NLMSG_ERROR, std::string(20, '\0')); }

    // Every message appended so far, back to back, as one receive buffer would hold them.
    std::string bytes;

  private:
    // rta_len counts the 4-byte header and the value but not the padding after it: for "lo" plus
    // its NUL, rta_len is 7 and one zero byte pads the attribute to 8.
    static void Attribute(std::string* body, uint16_t type, const std::string& value) {
        rtattr a{};
        a.rta_len = static_cast<unsigned short>(RTA_LENGTH(value.size()));
        a.rta_type = type;
        body->append(reinterpret_cast<const char*>(&a), sizeof(a));
        body->append(value);
        body->append(RTA_ALIGN(a.rta_len) - a.rta_len, '\0');
    }
    // The same layout one level up: nlmsg_len is the 16-byte header plus the body, and zeros pad
    // to the next 4-byte boundary so the next message starts aligned.
    void Message(uint16_t type, const std::string& body) {
        nlmsghdr h{};
        h.nlmsg_len = static_cast<uint32_t>(NLMSG_LENGTH(body.size()));
        h.nlmsg_type = type;
        bytes.append(reinterpret_cast<const char*>(&h), sizeof(h));
        bytes.append(body);
        bytes.append(NLMSG_ALIGN(h.nlmsg_len) - h.nlmsg_len, '\0');
    }
};

TEST(NetlinkDump, ReadsLinksAndTheirNames) {
    Answer answer;
    answer.Link(1, "lo", IFF_LOOPBACK | IFF_UP);
    answer.Link(3, "veth0", IFF_UP);
    answer.Done();
    std::vector<NetlinkLink> links;
    bool done = false;
    // done turns true only because the buffer ends with the NLMSG_DONE message; links keep the
    // order of their records.
    ASSERT_TRUE(ReadLinkDump(answer.bytes.data(), answer.bytes.size(), &links, &done));
    EXPECT_TRUE(done);
    ASSERT_EQ(links.size(), 2u);
    EXPECT_EQ(links[0].name, "lo");
    EXPECT_TRUE(links[0].loopback);
    EXPECT_EQ(links[1].index, 3);
    EXPECT_EQ(links[1].name, "veth0");
    EXPECT_FALSE(links[1].loopback);
}

TEST(NetlinkDump, ReadsIpv6AddressesWithTheirFlags) {
    Answer answer;
    answer.Address(3, "2001:db8::5", RT_SCOPE_UNIVERSE, IFA_F_PERMANENT, IFA_F_PERMANENT);
    answer.Ipv4Address(3);  // not kept
    // The 8-bit flags lack the newer ones; the 32-bit attribute wins where it is given.
    answer.Address(3, "2001:db8::6", RT_SCOPE_UNIVERSE, 0, IFA_F_TENTATIVE | 0x800);
    // No IFA_FLAGS here, so the reader has to take the 8-bit field.
    answer.Address(3, "fe80::1", RT_SCOPE_LINK, IFA_F_TEMPORARY, 0, false);
    std::vector<NetlinkAddress> addresses;
    bool done = false;
    ASSERT_TRUE(ReadAddressDump(answer.bytes.data(), answer.bytes.size(), &addresses, &done));
    EXPECT_FALSE(done);  // the end comes in a later part
    // The AF_INET record is dropped, leaving the three IPv6 records in their order.
    ASSERT_EQ(addresses.size(), 3u);
    char text[kIpv6TextSize];
    FormatIpv6(addresses[0].bytes, text, sizeof(text));
    EXPECT_STREQ(text, "2001:0db8:0000:0000:0000:0000:0000:0005");
    EXPECT_EQ(addresses[0].index, 3);
    EXPECT_EQ(addresses[1].flags, static_cast<uint32_t>(IFA_F_TENTATIVE | 0x800));
    EXPECT_EQ(addresses[2].flags, static_cast<uint32_t>(IFA_F_TEMPORARY));
    EXPECT_EQ(addresses[2].scope, RT_SCOPE_LINK);
}

TEST(NetlinkDump, RefusesErrorsAndBrokenParts) {
    std::vector<NetlinkAddress> addresses;
    bool done = false;
    Answer error;
    error.Error();
    EXPECT_FALSE(ReadAddressDump(error.bytes.data(), error.bytes.size(), &addresses, &done));

    Answer good;
    good.Address(3, "2001:db8::5", RT_SCOPE_UNIVERSE, 0, 0);
    // Every overstated length, from one byte past the buffer up to nearly twice its size, must be
    // refused rather than read past the end.
    for (size_t cut = 1; cut < good.bytes.size(); ++cut) {
        SCOPED_TRACE(cut);
        std::string broken = good.bytes;
        // A message longer than the part.
        uint32_t length = static_cast<uint32_t>(broken.size() + cut);
        // nlmsg_len is the first field of nlmsghdr, so offset 0 overwrites it, in host order.
        std::memcpy(&broken[0], &length, 4);
        addresses.clear();
        EXPECT_FALSE(ReadAddressDump(broken.data(), broken.size(), &addresses, &done));
    }
    // An attribute running past its message.
    std::string broken = good.bytes;
    // The first attribute starts after the header and the padded ifaddrmsg; its rta_len is set to
    // 200, beyond the end of the message.
    const size_t attribute = NLMSG_HDRLEN + NLMSG_ALIGN(sizeof(ifaddrmsg));
    const uint16_t tooLong = 200;
    std::memcpy(&broken[attribute], &tooLong, 2);
    addresses.clear();
    EXPECT_FALSE(ReadAddressDump(broken.data(), broken.size(), &addresses, &done));
    // The address in that single message is not kept once its attribute fails.
    EXPECT_TRUE(addresses.empty());
}

// The real lists: the loopback link is always there.
TEST(NetlinkDump, TheSystemsLoopbackHasNoAddressToPublish) {
    // On the running system the loopback link is excluded, so the call returns 4 and empties the
    // buffer; a name with no link fails the same way.
    char out[kAddressTextSize] = "junk";
    EXPECT_EQ(GetAdapterIpv6("lo", out, sizeof(out)), 4);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(GetAdapterIpv6("no-such-interface", out, sizeof(out)), 4);
    ReleaseAdapterList();
}

}  // namespace
