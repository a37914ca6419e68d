// The network adapter tree from which an IPv6 account's adapter is picked: built from plain
// adapter records, so every rule runs natively; the Windows side fills the records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr uint16_t kFamilyIpv4 = 2;
constexpr uint16_t kFamilyIpv6 = 23;
constexpr uint32_t kIfTypeSoftwareLoopback = 24;

// The kinds of tree nodes, attached to them as numbers; read by the tree's drawing and by the
// click on the tree. A node without a number is a plain entry too.
enum TreeNodeKind : int32_t {
    kNodeValueNone = 0,
    kNodeValueDnsAddress = 2,     // an IPv6 address registered in DNS
    kNodeValueMarkedAdapter = 4,  // an identifier with such an address
};

struct AdapterAddressRecord {
    uint16_t family = 0;
    bool dnsEligible = false;
    std::string text;  // the numeric address text, at most 255 characters
};

struct AdapterRecord {
    uint32_t ifType = 0;
    std::string friendlyName;  // in the ANSI code page, at most 255 characters
    std::string description;   // likewise
    std::string adapterName;   // the identifier stored as an account's "id"
    std::vector<uint8_t> physicalAddress;
    std::vector<AdapterAddressRecord> addresses;  // unicast, in the order reported
};

// Where the records come from.
class AdapterSource {
  public:
    virtual ~AdapterSource() = default;
    // Fills out in the order the system reports; returns 0 or the error number.
    virtual uint32_t ReadAdapters(std::vector<AdapterRecord>* out) = 0;
};

// What the adapter listing changes on the window.
class AdapterScreen {
  public:
    using Node = uintptr_t;  // 0 is the tree's root
    virtual ~AdapterScreen() = default;
    virtual void SetBusyCursor(bool busy) = 0;
    // Frees every node's attached value, then removes all nodes.
    virtual void ClearAdapterTree() = 0;
    virtual void SetTreeRedraw(bool on) = 0;
    // Adds a node with no value attached as parent's last child; returns it.
    virtual Node AddNode(Node parent, const char* text) = 0;
    // Attaches a kind (replacing an attached one).
    virtual void SetNodeValue(Node node, int32_t value) = 0;
    virtual void SelectNode(Node node) = 0;
    virtual void SetStaticText4(const char* text) = 0;
    virtual void ShowPanel1(bool show) = 0;
    // A notice of the message dialog; caption null is the dialog's default caption.
    virtual void Notice(const char* text, const char* caption) = 0;
};

// "0A-1B-..." of the address bytes (upper-case digits); empty for no bytes. Bounded by capacity.
size_t FormatPhysicalAddress(const uint8_t* bytes, size_t length, char* out, size_t capacity);

// Fills the tree from the source; false when the adapters could not be listed.
bool ListAdapters(AdapterSource& source, AdapterScreen& screen);

// ComboBox1 changed: "ipv6..." (any letter case) uncovers and fills the tree, anything else
// covers it with Panel1 and empties StaticText4.
void OnComboBoxChange(const char* comboText, AdapterSource& source, AdapterScreen& screen);
