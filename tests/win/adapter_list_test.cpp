/*
 * Tests the Windows adapter listing against the live system and against a list that grows while it
 * is read. SystemAdapterSource reads the adapters into AdapterRecord values, and ListAdapters
 * turns them into a tree on an AdapterScreen. RecordingTree is that screen here: it keeps each
 * added node, the selection, the fourth static text and every notice, so the tests can check what
 * the listing put on screen. Winsock is started before each test and cleaned up after it.
 */
#include <gtest/gtest.h>
#include <winsock2.h>

#include <cstdio>
#include <string>
#include <vector>

#include "growing_adapters.h"
#include "gui/data/adapter_list_win32.h"

namespace {

// Records what ListAdapters draws. The cursor, redraw and panel calls are ignored because no test
// checks them.
class RecordingTree : public AdapterScreen {
  public:
    void SetBusyCursor(bool) override {}
    void ClearAdapterTree() override { nodes.clear(); }
    void SetTreeRedraw(bool) override {}
    Node AddNode(Node parent, const char* text) override {
        nodes.push_back({parent, text, -1});
        // Node handles are 1-based, the new vector size, so 0 stays free to mean "no parent" and
        // "nothing selected". Entry lookups therefore use node - 1.
        return nodes.size();
    }
    // at() makes a handle that was never returned fail loudly instead of writing out of range.
    void SetNodeValue(Node node, int32_t value) override { nodes.at(node - 1).value = value; }
    void SelectNode(Node node) override { selected = node; }
    void SetStaticText4(const char* text) override { staticText4 = text; }
    void ShowPanel1(bool) override {}
    void Notice(const char* text, const char*) override { notices.push_back(text); }

    struct Entry {
        Node parent;
        std::string text;
        int32_t value;  // -1: none attached
    };
    std::vector<Entry> nodes;
    Node selected = 0;
    std::string staticText4;
    std::vector<std::string> notices;
};

class AdapterListWin : public ::testing::Test {
  protected:
    void SetUp() override {
        WSADATA data;
        ASSERT_EQ(0, WSAStartup(MAKEWORD(2, 2), &data));
    }
    void TearDown() override { WSACleanup(); }
};

// Checks only the shape of the data, since the adapters differ from one machine to the next: each
// adapter has a name, and each IPv4 or IPv6 address is numeric text. At least one such address
// must exist.
TEST_F(AdapterListWin, ListsTheSystemsAdaptersWithTheirAddressTexts) {
    SystemAdapterSource source;
    std::vector<AdapterRecord> adapters;
    ASSERT_EQ(0u, source.ReadAdapters(&adapters));
    ASSERT_FALSE(adapters.empty());
    size_t addresses = 0;
    for (const AdapterRecord& a : adapters) {
        SCOPED_TRACE(a.adapterName);
        EXPECT_FALSE(a.adapterName.empty());
        EXPECT_LE(a.friendlyName.size(), 255u);
        EXPECT_LE(a.physicalAddress.size(), 8u);
        for (const AdapterAddressRecord& address : a.addresses) {
            if (address.family != kFamilyIpv4 && address.family != kFamilyIpv6) continue;
            ++addresses;
            SCOPED_TRACE(address.text);
            // Numeric texts only: dotted for IPv4, with colons for IPv6 (a link-local one
            // followed by its scope after "%").
            const std::string numeric = address.text.substr(0, address.text.find('%'));
            // A dot for IPv4 and a colon for IPv6 are required in the part before any "%" scope.
            EXPECT_NE(std::string::npos, numeric.find(address.family == kFamilyIpv4 ? '.' : ':'));
            // Only lower-case hex digits, dots and colons may appear, so upper-case hex or a host
            // name fails.
            EXPECT_EQ(std::string::npos, numeric.find_first_not_of("0123456789abcdef.:"));
        }
    }
    EXPECT_GT(addresses, 0u);
}

// An adapter that appears between the two calls of the system: asked again with the new size,
// the tree shows it; a list that never stops growing gives the notice with the system's error.
TEST_F(AdapterListWin, AListThatGrowsWhileItIsReadIsReadAgain) {
    struct Row {
        int growths;
        bool listed;
    };
    // One or two growths are absorbed by reading again with the size the system last reported. Ten
    // growths outlast the reads ListAdapters makes, so it gives up with a notice.
    const Row rows[] = {{1, true}, {2, true}, {10, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.growths);
        // Both counters are static and shared by every call, so each row resets them. With calls
        // at 0, the first call is answered with the base size.
        GrowingAdapters::growths = row.growths;
        GrowingAdapters::calls = 0;
        // With growths = 1: the size query is told base, the next call needs base + 2000 and fails
        // with that size, and the third call still needs base + 2000 and fills the block.
        SystemAdapterSource source(&GrowingAdapters::Call);
        RecordingTree tree;
        EXPECT_EQ(row.listed, ListAdapters(source, tree));
        if (row.listed) {
            EXPECT_EQ("{GROWN}", tree.staticText4);
            ASSERT_NE(0u, tree.selected);
            EXPECT_EQ("2001:db8::1", tree.nodes[tree.selected - 1].text);
            EXPECT_TRUE(tree.notices.empty());
        } else {
            EXPECT_TRUE(tree.nodes.empty());
            ASSERT_EQ(1u, tree.notices.size());
            // 111 is the value of ERROR_BUFFER_OVERFLOW, the code the last growing call returned.
            EXPECT_EQ("Function GetAdaptersAddresses() failed ... error: 111", tree.notices[0]);
        }
    }
}

TEST_F(AdapterListWin, TheTreeOfTheSystemsAdapters) {
    SystemAdapterSource source;
    std::vector<AdapterRecord> adapters;
    ASSERT_EQ(0u, source.ReadAdapters(&adapters));
    size_t eligibleIpv6 = 0;
    std::string onlyId;
    size_t listed = 0;
    for (const AdapterRecord& a : adapters) {
        // The expected counts skip software loopback adapters, because the tree is expected to
        // leave them out.
        if (a.ifType == kIfTypeSoftwareLoopback) continue;
        ++listed;
        for (const AdapterAddressRecord& address : a.addresses) {
            if (address.family == kFamilyIpv6 && address.dnsEligible) {
                ++eligibleIpv6;
                onlyId = a.adapterName;
            }
        }
    }

    RecordingTree tree;
    ASSERT_TRUE(ListAdapters(source, tree));
    size_t topLevel = 0;
    // Only nodes whose parent is 0 are adapters; their children are address entries.
    for (const RecordingTree::Entry& node : tree.nodes) topLevel += node.parent == 0 ? 1 : 0;
    EXPECT_EQ(listed, topLevel);
    // The tree selects the DNS-eligible IPv6 address and shows its adapter name only when exactly
    // one exists. With none or several, the static text stays empty.
    if (eligibleIpv6 == 1) {
        EXPECT_EQ(onlyId, tree.staticText4);
        ASSERT_NE(0u, tree.selected);
        EXPECT_EQ(kNodeValueDnsAddress, tree.nodes[tree.selected - 1].value);
    } else {
        EXPECT_EQ("", tree.staticText4);
    }
    // A notice appears only when there is no DNS-eligible IPv6 address at all; several of them
    // give none.
    EXPECT_EQ(eligibleIpv6 == 0 ? 1u : 0u, tree.notices.size());
    std::printf("adapters listed: %u, DNS-eligible IPv6 addresses: %u\n",
                static_cast<unsigned>(listed), static_cast<unsigned>(eligibleIpv6));
    for (size_t i = 0; i < tree.nodes.size(); ++i) {
        const RecordingTree::Entry& node = tree.nodes[i];
        // Prints the tree with children indented, a value after " =" and the selected node marked,
        // so a run can be inspected by eye.
        std::printf("%s%s%s%s\n", node.parent == 0 ? "" : "  ", node.text.c_str(),
                    node.value < 0 ? "" : (" =" + std::to_string(node.value)).c_str(),
                    tree.selected == i + 1 ? " (selected)" : "");
    }
}

}  // namespace
