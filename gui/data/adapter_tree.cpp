/*
 * Fills the adapter tree from AdapterRecords through the AdapterScreen interface. ListAdapters
 * clears the tree, skips loopback adapters and adds each adapter's name, description, hardware
 * address, identifier and addresses. It marks the identifiers of adapters that have a
 * DNS-registered IPv6 address. OnComboBoxChange runs the listing whenever IPv6 is chosen.
 */
#include "gui/data/adapter_tree.h"

#include <cstring>

#include "common/text/format.h"

namespace {

constexpr size_t kTextMax = 255;

std::string Cut(const std::string& text) {
    return text.size() > kTextMax ? text.substr(0, kTextMax) : text;
}

bool BeginsWithIpv6(const char* text) {
    static const char kPrefix[] = "ipv6";
    for (size_t i = 0; i < 4; ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != kPrefix[i]) return false;  // also ends at the NUL of a shorter text
    }
    return true;
}

}  // namespace

// Writes two hex digits per byte with "-" between them, so {0x0A, 0x1B, 0xFF} gives "0A-1B-FF" and
// returns 8. A byte that would not fit together with the NUL ends the output.
size_t FormatPhysicalAddress(const uint8_t* bytes, size_t length, char* out, size_t capacity) {
    static const char kDigits[] = "0123456789ABCDEF";
    if (capacity == 0) return 0;
    size_t used = 0;
    for (size_t i = 0; i < length; ++i) {
        const size_t piece = i + 1 < length ? 3 : 2;
        if (used + piece >= capacity) break;  // keep room for the NUL
        out[used++] = kDigits[bytes[i] >> 4];
        out[used++] = kDigits[bytes[i] & 0x0F];
        if (piece == 3) out[used++] = '-';
    }
    out[used] = '\0';
    return used;
}

bool ListAdapters(AdapterSource& source, AdapterScreen& screen) {
    screen.SetBusyCursor(true);
    screen.ClearAdapterTree();

    std::vector<AdapterRecord> adapters;
    const uint32_t error = source.ReadAdapters(&adapters);
    // On a failed read the tree stays empty and the error number is shown.
    if (error != 0) {
        screen.SetBusyCursor(false);
        char text[96];
        Format(text, sizeof(text), "Function GetAdaptersAddresses() failed ... error: %u", error);
        screen.Notice(text, "Error");
        return false;
    }

    screen.SetTreeRedraw(false);
    size_t eligible = 0;
    std::string chosen;
    for (const AdapterRecord& adapter : adapters) {
        if (adapter.ifType == kIfTypeSoftwareLoopback) continue;
        const std::string friendly = Cut(adapter.friendlyName);
        const std::string description = Cut(adapter.description);
        const AdapterScreen::Node node = screen.AddNode(0, friendly.c_str());
        // Only a description that says more than the friendly name gets its own line.
        if (strncmp(description.c_str(), friendly.c_str(), friendly.size()) != 0) {
            // The comparison runs only over the friendly name's length: description "Net card 2"
            // under "Net card" gets no node, while "USB LAN" under "Ethernet" does.
            screen.AddNode(node, description.c_str());
        }
        if (!adapter.physicalAddress.empty()) {
            char physical[kTextMax + 1];
            FormatPhysicalAddress(adapter.physicalAddress.data(), adapter.physicalAddress.size(),
                                  physical, sizeof(physical));
            screen.AddNode(node, physical);
        }
        // The identifier node starts as a plain entry and is marked below once a DNS-registered
        // IPv6 address turns up.
        const std::string id = Cut(adapter.adapterName);
        const AdapterScreen::Node idNode = screen.AddNode(node, id.c_str());
        screen.SetNodeValue(idNode, kNodeValueNone);

        for (const AdapterAddressRecord& address : adapter.addresses) {
            if (address.family != kFamilyIpv4 && address.family != kFamilyIpv6) continue;
            const AdapterScreen::Node addressNode = screen.AddNode(node, Cut(address.text).c_str());
            if (!address.dnsEligible) continue;
            const bool ipv6 = address.family == kFamilyIpv6;
            screen.SetNodeValue(addressNode, ipv6 ? kNodeValueDnsAddress : kNodeValueNone);
            if (ipv6) {
                screen.SelectNode(addressNode);
                screen.SetNodeValue(idNode, kNodeValueMarkedAdapter);
                // This counts addresses, so one adapter with two such addresses counts twice;
                // chosen keeps the last identifier.
                ++eligible;
                chosen = id;
            }
        }
    }
    screen.SetTreeRedraw(true);

    // StaticText4 is filled only when exactly one such address was found. With none, a notice
    // follows once the busy cursor is gone.
    if (eligible == 1) screen.SetStaticText4(chosen.c_str());
    screen.SetBusyCursor(false);
    if (eligible == 0) {
        screen.Notice(
            "Es konnte keine im DNS verankerte \xF6"
            "ffendliche IPV6 Adresse gefunden werden",
            nullptr);
    }
    return true;
}

void OnComboBoxChange(const char* comboText, AdapterSource& source, AdapterScreen& screen) {
    // Text beginning with "ipv6" hides Panel1 to uncover the tree and lists the adapters. Anything
    // else, null included, covers the tree and empties StaticText4.
    if (comboText != nullptr && BeginsWithIpv6(comboText)) {
        screen.ShowPanel1(false);
        ListAdapters(source, screen);
    } else {
        screen.ShowPanel1(true);
        screen.SetStaticText4("");
    }
}
