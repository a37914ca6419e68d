/*
 * Checks the two steps that pick an adapter's IPv6 address. Ipv6AddressEligible judges one address
 * from its bytes, kernel scope and flag bits. ChooseAdapterIpv6 walks a list of AdapterIpv6
 * entries in order and writes the first usable address of the first matching adapter. Bytes and
 * Entry turn address text into the 16 bytes both functions read, so a typo in a table row fails
 * inside ParseIpv6 before the function under test runs.
 */
#include "service/engine/adapter_choice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "service/engine/address.h"

namespace {

// Sized to 16 first so ParseIpv6 can write straight into data(); the streamed text names the row
// whose address did not parse.
std::vector<uint8_t> Bytes(const char* text) {
    std::vector<uint8_t> bytes(16);
    EXPECT_EQ(ParseIpv6(text, bytes.data()), 0) << text;
    return bytes;
}

// The defaults make an ordinary eligible, non-loopback entry, so only rows that test an exclusion
// pass the flags.
AdapterIpv6 Entry(const char* adapter, const char* address, bool eligible = true,
                  bool loopback = false) {
    AdapterIpv6 entry;
    entry.adapter = adapter;
    entry.eligible = eligible;
    entry.loopback = loopback;
    const std::vector<uint8_t> bytes = Bytes(address);
    std::copy(bytes.begin(), bytes.end(), entry.bytes);
    return entry;
}

TEST(Ipv6AddressEligible, TheLinuxRules) {
    struct Row {
        const char* address;
        uint8_t scope;
        uint32_t flags;
        bool eligible;
    };
    const uint8_t kSite = 200, kLink = 253, kHost = 254;
    // Only universe scope passes, and only without the five flags tested here. Address ranges are
    // judged from the bytes even when the kernel reports global scope. Other flag bits, such as
    // the ones marked permanent or stable privacy, do not exclude an address. The last three rows
    // sit just outside fc00::/7, fe80::/10 and ::1, so they pin the range edges.
    const std::vector<Row> rows = {
        {"2001:db8::5", kScopeGlobal, 0, true},
        {"2a02:8070:1:2::3", kScopeGlobal, 0x80, true},            // permanent
        {"2003:e0::1", kScopeGlobal, 0x100 | 0x800, true},         // stable privacy
        {"2001:db8::5", kScopeGlobal, kAddressTemporary, false},   // a privacy address
        {"2001:db8::5", kScopeGlobal, kAddressDeprecated, false},  // preferred time is over
        {"2001:db8::5", kScopeGlobal, kAddressTentative, false},   // duplicate check running
        {"2001:db8::5", kScopeGlobal, kAddressOptimistic, false},
        {"2001:db8::5", kScopeGlobal, kAddressDadFailed, false},
        {"2001:db8::5", kSite, 0, false},
        {"2001:db8::5", kLink, 0, false},
        {"2001:db8::5", kHost, 0, false},
        {"fe80::1", kScopeGlobal, 0, false},        // link-local, whatever the scope says
        {"febf:ffff::1", kScopeGlobal, 0, false},   // still link-local
        {"fec0::1", kScopeGlobal, 0, false},        // site-local
        {"fd12:3456::1", kScopeGlobal, 0, false},   // unique local (the kernel says global)
        {"fc00::1", kScopeGlobal, 0, false},
        {"::1", kScopeGlobal, 0, false},            // loopback
        {"::", kScopeGlobal, 0, false},
        {"::ffff:192.0.2.1", kScopeGlobal, 0, false},
        {"ff02::1", kScopeGlobal, 0, false},        // multicast
        {"fbff:ffff::1", kScopeGlobal, 0, true},    // just below the unique local block
        {"fe00::1", kScopeGlobal, 0, true},         // not fe80::/10
        {"::2", kScopeGlobal, 0, true},
    };
    for (const Row& row : rows) {
        // Names the failing row, since the loop alone would report only the expression.
        SCOPED_TRACE(std::string(row.address) + " scope " + std::to_string(row.scope) +
                     " flags " + std::to_string(row.flags));
        EXPECT_EQ(Ipv6AddressEligible(Bytes(row.address).data(), row.scope, row.flags),
                  row.eligible);
    }
}

TEST(ChooseAdapterIpv6, FirstEligibleAddressOfTheFirstMatchingAdapter) {
    // Order matters: the lookup stops at the first adapter that both matches and has an eligible
    // address, so veth0's 2001:db8:0:1::3 wins over its later 2001:db8::33.
    const std::vector<AdapterIpv6> list = {
        Entry("lo", "2001:db8::99", true, true),  // a loopback adapter never counts
        Entry("eth0", "fe80::1", false),
        Entry("eth0", "2001:db8::1:0:0:2", false),
        Entry("veth0", "2001:db8:0:1::3"),
        Entry("veth0", "2001:db8::33"),
        Entry("{4444-WLAN}", "2001:db8:aaaa::4"),
    };
    struct Row {
        const char* id;
        AdapterMatch match;
        int result;
        const char* address;
    };
    // Success returns 0 and writes the full 39-character form; every miss returns 4 and leaves an
    // empty string. kContains is a substring test, so "eth0" finds veth0 once eth0 itself has
    // nothing eligible, and "WLAN" finds the braced id.
    const std::vector<Row> rows = {
        {"veth0", AdapterMatch::kExact, 0, "2001:0db8:0000:0001:0000:0000:0000:0003"},
        {"eth0", AdapterMatch::kExact, 4, ""},  // never veth0's address
        {"eth0", AdapterMatch::kContains, 0, "2001:0db8:0000:0001:0000:0000:0000:0003"},
        {"lo", AdapterMatch::kExact, 4, ""},
        {"WLAN", AdapterMatch::kContains, 0, "2001:0db8:aaaa:0000:0000:0000:0000:0004"},
        {"WLAN", AdapterMatch::kExact, 4, ""},
        {"VETH0", AdapterMatch::kExact, 4, ""},  // case matters
        {"wlan9", AdapterMatch::kExact, 4, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.id) + (row.match == AdapterMatch::kExact ? " exact" : ""));
        // Prefilled so the test proves that a miss overwrites the buffer with an empty string
        // instead of leaving it alone.
        char out[kAddressTextSize] = "junk";
        EXPECT_EQ(ChooseAdapterIpv6(list, row.id, row.match, out, sizeof(out)), row.result);
        EXPECT_STREQ(out, row.address);
    }
}

TEST(ChooseAdapterIpv6, NoRoomOrNoIdChoosesNothing) {
    const std::vector<AdapterIpv6> list = {Entry("eth0", "2001:db8::1")};
    // 39 bytes hold the 39 characters but not the terminator, so even a matching adapter yields 4
    // and an emptied buffer.
    char small[39] = "junk";
    EXPECT_EQ(ChooseAdapterIpv6(list, "eth0", AdapterMatch::kExact, small, sizeof(small)), 4);
    EXPECT_STREQ(small, "");
    char out[kAddressTextSize];
    // A null id and an empty list are misses too, with the same result code.
    EXPECT_EQ(ChooseAdapterIpv6(list, nullptr, AdapterMatch::kExact, out, sizeof(out)), 4);
    EXPECT_EQ(ChooseAdapterIpv6({}, "eth0", AdapterMatch::kExact, out, sizeof(out)), 4);
}

}  // namespace
