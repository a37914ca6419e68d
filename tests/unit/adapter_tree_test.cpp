/*
 * Tests how ListAdapters and OnComboBoxChange fill the adapter tree. The adapter records come from
 * a FakeAdapterSource, and every drawing call lands on a FakeAdapterScreen. That screen keeps the
 * nodes, the selection, the identifier text, the panel state, the notices and an ordered log of
 * cursor and redraw events. Lines flattens the nodes so a whole tree compares as one list of
 * strings. The tables check which nodes and values appear, which address is selected, when the
 * identifier text is filled, when the no-address notice shows, and that the busy cursor is always
 * taken back.
 */
#include "gui/data/adapter_tree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

// Nodes get handles 1, 2, 3 in the order they are added, so 0 is free to mean the root and a
// handle minus one indexes nodes.
class FakeAdapterScreen : public AdapterScreen {
  public:
    struct TreeNode {
        Node parent;
        std::string text;
        // Kept apart from value so that a node set to 0 still differs from a node that was never
        // given a value.
        bool hasValue;
        int32_t value;
    };

    // Both the state and the log are kept: the state lets every test check that the cursor ends
    // idle, and the log checks the order around clearing and redrawing.
    void SetBusyCursor(bool busy) override {
        this->busy = busy;
        events.push_back(busy ? "busy" : "idle");
    }
    // Clearing also drops the selection, so a refill cannot keep a handle to a node that is gone.
    void ClearAdapterTree() override {
        nodes.clear();
        selected = 0;
        events.push_back("clear");
    }
    void SetTreeRedraw(bool on) override { events.push_back(on ? "redraw on" : "redraw off"); }
    Node AddNode(Node parent, const char* text) override {
        nodes.push_back({parent, text, false, 0});
        return nodes.size();  // 1-based, 0 is the root
    }
    void SetNodeValue(Node node, int32_t value) override {
        // at() throws on a handle that was never returned, which fails the test instead of writing
        // outside nodes.
        nodes.at(node - 1).hasValue = true;
        nodes.at(node - 1).value = value;
    }
    void SelectNode(Node node) override { selected = node; }
    void SetStaticText4(const char* text) override { staticText4 = text; }
    void ShowPanel1(bool show) override { panelShown = show; }
    // A null caption prints as "-", which is how kNoAddressNotice expects the no-address message
    // to arrive; the listing error comes with the caption "Error".
    void Notice(const char* text, const char* caption) override {
        notices.push_back(std::string(caption != nullptr ? caption : "-") + ": " + text);
    }

    // The tree as lines: two blanks per level, then the text and "=value" when one is attached;
    // the selected node is marked with "*".
    Strings Lines() const {
        Strings lines;
        for (size_t i = 0; i < nodes.size(); ++i) {
            const TreeNode& n = nodes[i];
            // Only one level of indent is drawn, which is enough for these trees, where every
            // child hangs off a top-level adapter node.
            std::string line = n.parent == 0 ? "" : "  ";
            line += n.text;
            if (n.hasValue) line += "=" + std::to_string(n.value);
            // selected holds a 1-based handle, hence the comparison with i + 1.
            if (selected == i + 1) line += " *";
            lines.push_back(line);
        }
        return lines;
    }

    std::vector<TreeNode> nodes;
    Node selected = 0;
    // These starting values change only if ListAdapters writes them, so a test can tell a field
    // left alone from a field that was set.
    std::string staticText4 = "before";
    bool panelShown = true;
    bool busy = false;
    Strings notices;
    Strings events;
};

class FakeAdapterSource : public AdapterSource {
  public:
    // On a nonzero error the output stays untouched and the code is returned; reads counts every
    // call, failed or not.
    uint32_t ReadAdapters(std::vector<AdapterRecord>* out) override {
        ++reads;
        if (error == 0) *out = adapters;
        return error;
    }
    std::vector<AdapterRecord> adapters;
    uint32_t error = 0;
    int reads = 0;
};

// The literal is split after the \xF6 escape because a hex escape keeps eating hex digits, and the
// following "ff" would otherwise join it.
const char kNoAddressNotice[] =
    "-: Es konnte keine im DNS verankerte \xF6"
    "ffendliche IPV6 Adresse gefunden werden";

// The flag says whether the tree may offer the address; only eligible IPv6 addresses get a value
// and can be selected.
AdapterAddressRecord V4(const char* text, bool eligible = true) {
    return {kFamilyIpv4, eligible, text};
}
AdapterAddressRecord V6(const char* text, bool eligible = true) {
    return {kFamilyIpv6, eligible, text};
}

// The defaults give a six-byte physical address and type 6; rows pass {} to drop the physical
// address node.
AdapterRecord Adapter(const char* friendly, const char* description, const char* id,
                      std::vector<AdapterAddressRecord> addresses,
                      std::vector<uint8_t> physical = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E},
                      uint32_t ifType = 6) {
    AdapterRecord a;
    a.ifType = ifType;
    a.friendlyName = friendly;
    a.description = description;
    a.adapterName = id;
    a.physicalAddress = physical;
    a.addresses = addresses;
    return a;
}

TEST(AdapterTree, OneDnsAddressFillsTheIdentifierByItself) {
    FakeAdapterSource source;
    source.adapters = {
        Adapter("Loopback Pseudo-Interface 1", "Software Loopback Interface 1", "{LOOP}",
                {V6("::1"), V4("127.0.0.1")}, {}, kIfTypeSoftwareLoopback),
        Adapter("LAN-Verbindung", "Intel(R) PRO/1000 MT", "{A1}",
                {V4("192.168.1.5"), V6("fe80::1", false), V6("2001:db8::5")}),
    };
    FakeAdapterScreen screen;
    EXPECT_TRUE(ListAdapters(source, screen));
    // The loopback adapter is left out entirely. The adapter id carries 4 because the adapter has
    // an eligible IPv6 address. IPv4 addresses carry 0, an ineligible IPv6 address gets no value,
    // and the single eligible IPv6 address carries 2 and is selected.
    EXPECT_EQ((Strings{"LAN-Verbindung", "  Intel(R) PRO/1000 MT", "  00-1A-2B-3C-4D-5E",
                       "  {A1}=4", "  192.168.1.5=0", "  fe80::1", "  2001:db8::5=2 *"}),
              screen.Lines());
    // With exactly one eligible address in the whole list, its adapter id is copied to the
    // identifier text and no notice is shown.
    EXPECT_EQ("{A1}", screen.staticText4);
    EXPECT_TRUE(screen.notices.empty());
    // The cursor goes busy before the tree is cleared, and redrawing stays off while the nodes are
    // added.
    EXPECT_EQ((Strings{"busy", "clear", "redraw off", "redraw on", "idle"}), screen.events);
}

TEST(AdapterTree, Cases) {
    struct Row {
        const char* what;
        std::vector<AdapterRecord> adapters;
        Strings lines;
        std::string staticText4;
        bool notice;
    };
    // The description is left out when it equals or begins with the whole name. With two or more
    // eligible addresses the last one is selected, but the identifier text stays "before". An
    // adapter without an eligible IPv6 address carries 0 on its id. Families other than IPv4 and
    // IPv6 are skipped. The notice appears exactly when no eligible IPv6 address exists.
    const Row rows[] = {
        {"description equal to the name",
         {Adapter("eth0", "eth0", "{A}", {V6("2001::1")})},
         {"eth0", "  00-1A-2B-3C-4D-5E", "  {A}=4", "  2001::1=2 *"},
         "{A}",
         false},
        {"description that begins with the whole name",
         {Adapter("eth", "eth0 adapter", "{A}", {V6("2001::1")}, {})},
         {"eth", "  {A}=4", "  2001::1=2 *"},
         "{A}",
         false},
        {"description shorter than the name",
         {Adapter("eth0", "eth", "{A}", {}, {})},
         {"eth0", "  eth", "  {A}=0"},
         "before",
         true},
        {"no physical address",
         {Adapter("tun", "Tunnel", "{T}", {V4("10.0.0.1", false)}, {})},
         {"tun", "  Tunnel", "  {T}=0", "  10.0.0.1"},
         "before",
         true},
        {"two DNS addresses on one adapter",
         {Adapter("eth0", "eth0", "{A}", {V6("2001::1"), V6("2001::2")}, {})},
         {"eth0", "  {A}=4", "  2001::1=2", "  2001::2=2 *"},
         "before",
         false},
        {"two DNS addresses on two adapters",
         {Adapter("eth0", "eth0", "{A}", {V6("2001::1")}, {}),
          Adapter("eth1", "eth1", "{B}", {V4("10.1.1.1"), V6("2001::2")}, {})},
         {"eth0", "  {A}=4", "  2001::1=2", "eth1", "  {B}=4", "  10.1.1.1=0", "  2001::2=2 *"},
         "before",
         false},
        {"only addresses that are not in DNS",
         {Adapter("eth0", "eth0", "{A}", {V6("fe80::1", false), V6("2001::9", false)}, {})},
         {"eth0", "  {A}=0", "  fe80::1", "  2001::9"},
         "before",
         true},
        {"other address families are left out",
         {Adapter("eth0", "eth0", "{A}", {{17, true, "raw"}, V6("2001::1")}, {})},
         {"eth0", "  {A}=4", "  2001::1=2 *"},
         "{A}",
         false},
        {"no adapters but the loopback",
         {Adapter("lo", "lo", "{L}", {V6("::1")}, {}, kIfTypeSoftwareLoopback)},
         {},
         "before",
         true},
        {"no adapters at all", {}, {}, "before", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Fresh fakes for each row, so no node, notice or text carries over.
        FakeAdapterSource source;
        source.adapters = row.adapters;
        FakeAdapterScreen screen;
        EXPECT_TRUE(ListAdapters(source, screen));
        EXPECT_EQ(row.lines, screen.Lines());
        EXPECT_EQ(row.staticText4, screen.staticText4);
        EXPECT_EQ(row.notice ? Strings{kNoAddressNotice} : Strings{}, screen.notices);
        // Even rows that end in a notice must give the cursor back.
        EXPECT_FALSE(screen.busy);
    }
}

TEST(AdapterTree, ListingFailureLeavesAnEmptyTree) {
    FakeAdapterSource source;
    source.error = 8;
    FakeAdapterScreen screen;
    // The old node proves the tree is cleared before the failed read; error code 8 shows up in the
    // notice, and ListAdapters returns false.
    screen.nodes.push_back({0, "old", true, 4});
    EXPECT_FALSE(ListAdapters(source, screen));
    EXPECT_TRUE(screen.nodes.empty());
    EXPECT_EQ("before", screen.staticText4);
    EXPECT_EQ((Strings{"Error: Function GetAdaptersAddresses() failed ... error: 8"}),
              screen.notices);
    EXPECT_FALSE(screen.busy);
}

TEST(AdapterTree, LongTextsAreCutTo255Characters) {
    const std::string name(300, 'n');
    FakeAdapterSource source;
    source.adapters = {Adapter(name.c_str(), name.c_str(), "{A}", {V6(name.c_str())}, {})};
    FakeAdapterScreen screen;
    ListAdapters(source, screen);
    // The description equals the name and there is no physical address, so the three nodes are
    // name, id and address, which makes nodes[2] the address.
    ASSERT_EQ(3u, screen.nodes.size());
    EXPECT_EQ(std::string(255, 'n'), screen.nodes[0].text);
    EXPECT_EQ(std::string(255, 'n'), screen.nodes[2].text);
}

TEST(AdapterTree, ComboBoxSwitchesBetweenPanelAndTree) {
    struct Row {
        const char* text;
        bool tree;
    };
    // The text selects the tree when it begins with IPV6 in any letter case; anything else shows
    // the panel, reads nothing and empties the identifier text.
    const Row rows[] = {{"IPV6", true},  {"ipv6", true}, {"IpV6 x", true},
                        {"IPV4", false}, {"", false},    {"ipv", false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        FakeAdapterSource source;
        source.adapters = {Adapter("eth0", "eth0", "{A}", {V6("2001::1")}, {})};
        FakeAdapterScreen screen;
        OnComboBoxChange(row.text, source, screen);
        EXPECT_EQ(!row.tree, screen.panelShown);
        EXPECT_EQ(row.tree ? 1 : 0, source.reads);
        EXPECT_EQ(row.tree ? "{A}" : "", screen.staticText4);
    }
}

TEST(AdapterTree, SelectingIpv6AgainRefillsFromScratch) {
    FakeAdapterSource source;
    source.adapters = {Adapter("eth0", "eth0", "{A}", {V6("2001::1")}, {})};
    FakeAdapterScreen screen;
    OnComboBoxChange("IPV6", source, screen);
    OnComboBoxChange("IPV4", source, screen);
    OnComboBoxChange("IPV6", source, screen);
    // Each IPV6 choice clears the tree before filling it, so after two fills there are three
    // nodes, not six.
    EXPECT_EQ(3u, screen.nodes.size());
    EXPECT_EQ("{A}", screen.staticText4);
}

TEST(AdapterTree, PhysicalAddressText) {
    struct Row {
        std::vector<uint8_t> bytes;
        size_t capacity;
        std::string text;
    };
    // Bytes become two uppercase hex digits joined by dashes, and the return value is the number
    // of characters written. With room for 9 bytes the output stops at "01-02-", six characters.
    // With room for 1, only the terminator is written.
    const Row rows[] = {
        {{}, 64, ""},
        {{0x0A}, 64, "0A"},
        {{0x00, 0xFF, 0x7e}, 64, "00-FF-7E"},
        {{1, 2, 3, 4, 5, 6, 7, 8}, 64, "01-02-03-04-05-06-07-08"},
        {{1, 2, 3, 4}, 9, "01-02-"},  // cut where the room ends, always terminated
        {{1, 2}, 1, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        char out[64];
        size_t n = FormatPhysicalAddress(row.bytes.data(), row.bytes.size(), out, row.capacity);
        EXPECT_EQ(row.text, std::string(out));
        EXPECT_EQ(row.text.size(), n);
    }
}

}  // namespace
