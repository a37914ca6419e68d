/*
 * Checks how the IPv6 address to publish is picked from a Windows adapter list. AdapterList builds
 * such a list in memory for FindAdapterIpv6, which walks it for an adapter whose name contains the
 * given text and returns that adapter's first DNS-eligible IPv6 address in full eight-group form,
 * skipping loopback adapters. GetAdapterIpv6From reads the list through a supplied function and
 * keeps its buffer between calls, so tests that use it call ReleaseAdapterList to start each
 * reading fresh. The fixture starts Winsock, which the address parsing in AdapterList needs, and
 * clears the stop event on the way out.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "growing_adapters.h"
#include "service/engine/adapter_ipv6_win32.h"
#include "service/engine/address.h"
#include "service/net/stop_event.h"

namespace {

// An adapter list built in memory, linked as GetAdaptersAddresses links it.
class AdapterList {
  public:
    struct Address {
        const char* text;  // IPv6 text, or dotted IPv4
        bool dnsEligible;
    };

    // Appends one adapter whose unicast addresses are chained in the given order and links it
    // behind the previous adapter; the name, socket addresses and unicast entries live in the
    // member deques, so the pointers stored in the structures stay valid as long as the list does.
    void Add(const char* name, IFTYPE type, std::vector<Address> addresses) {
        adapters_.emplace_back();
        IP_ADAPTER_ADDRESSES& adapter = adapters_.back();
        std::memset(&adapter, 0, sizeof(adapter));
        names_.emplace_back(name);
        adapter.AdapterName = &names_.back()[0];
        adapter.IfType = type;
        IP_ADAPTER_UNICAST_ADDRESS* previous = nullptr;
        for (const Address& a : addresses) {
            sockets_.emplace_back();
            sockaddr_storage& storage = sockets_.back();
            std::memset(&storage, 0, sizeof(storage));
            INT length = sizeof(storage);
            std::string text(a.text);
            // Text without a colon is taken as dotted IPv4, so the family passed to the parser
            // follows the text.
            const bool v4 = std::strchr(a.text, ':') == nullptr;
            WSAStringToAddressA(&text[0], v4 ? AF_INET : AF_INET6, nullptr,
                                reinterpret_cast<sockaddr*>(&storage), &length);
            unicasts_.emplace_back();
            IP_ADAPTER_UNICAST_ADDRESS& u = unicasts_.back();
            std::memset(&u, 0, sizeof(u));
            u.Address.lpSockaddr = reinterpret_cast<sockaddr*>(&storage);
            // length is the size the parser wrote back for the family it parsed.
            u.Address.iSockaddrLength = length;
            u.Flags = a.dnsEligible ? IP_ADAPTER_ADDRESS_DNS_ELIGIBLE : 0;
            if (previous != nullptr)
                previous->Next = &u;
            else
                adapter.FirstUnicastAddress = &u;
            previous = &u;
        }
        // The newest adapter keeps a null Next from its zeroing, which ends the list.
        if (adapters_.size() > 1) adapters_[adapters_.size() - 2].Next = &adapter;
    }

    const IP_ADAPTER_ADDRESSES* First() const {
        return adapters_.empty() ? nullptr : &adapters_.front();
    }

  private:
    // Deques keep the addresses of their elements while growing.
    std::deque<IP_ADAPTER_ADDRESSES> adapters_;
    std::deque<std::string> names_;
    std::deque<sockaddr_storage> sockets_;
    std::deque<IP_ADAPTER_UNICAST_ADDRESS> unicasts_;
};

class AdapterIpv6Test : public ::testing::Test {
  protected:
    // Winsock must be started before WSAStringToAddressA can parse the test addresses.
    AdapterIpv6Test() {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
        // A loopback with an eligible address, an Ethernet adapter whose only eligible address is
        // IPv4, a second Ethernet one with an eligible address after a link-local one and before
        // another eligible one, and a wireless one.
        list_.Add("{1111-LOOP}", IF_TYPE_SOFTWARE_LOOPBACK, {{"2001:db8::99", true}});
        list_.Add("{2222-ETH}", IF_TYPE_ETHERNET_CSMACD,
                  {{"10.0.0.5", true}, {"fe80::1", false}, {"2001:db8::1:0:0:2", false}});
        list_.Add("{3333-ETH}", IF_TYPE_ETHERNET_CSMACD,
                  {{"fe80::3", false}, {"2001:db8:0:1::3", true}, {"2001:db8::33", true}});
        list_.Add("{4444-WLAN}", IF_TYPE_IEEE80211, {{"2001:db8:aaaa::4", true}});
    }
    ~AdapterIpv6Test() override {
        // Cleared so a stop event set by a test cannot outlive its handle into the next test.
        SetStopEvent(nullptr);
        WSACleanup();
    }

    AdapterList list_;
};

TEST_F(AdapterIpv6Test, FirstMatchingAdapterWithADnsEligibleAddressWins) {
    struct Row {
        const char* id;
        int result;
        const char* address;
    };
    // Names match when they contain the id, so "ETH" reaches 2222 first, finds nothing eligible
    // there and moves on to 3333, whose first eligible address wins over the later one. Rows where
    // no adapter qualifies expect 4.
    const Row rows[] = {
        {"{4444-WLAN}", 0, "2001:0db8:aaaa:0000:0000:0000:0000:0004"},
        {"ETH", 0, "2001:0db8:0000:0001:0000:0000:0000:0003"},  // 2222 has none to publish
        {"2222", 4, ""},                                        // link-local and not eligible
        {"LOOP", 4, ""},                                        // loopback never counts
        {"eth", 4, ""},                                         // case matters
        {"{5555}", 4, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        char out[kAddressTextSize] = "junk";
        EXPECT_EQ(FindAdapterIpv6(list_.First(), row.id, out, sizeof(out)), row.result);
        if (row.result == 0) {
            EXPECT_STREQ(out, row.address);
        }
    }
}

TEST_F(AdapterIpv6Test, StopRequestEndsTheWalk) {
    // A manual-reset event created already signalled, so the walk sees the stop at once.
    HANDLE stop = CreateEventA(nullptr, TRUE, TRUE, nullptr);
    SetStopEvent(stop);
    char out[kAddressTextSize] = "";
    // WLAN would otherwise yield an address; with the stop set the walk ends with the same 4 as a
    // failed search.
    EXPECT_EQ(FindAdapterIpv6(list_.First(), "WLAN", out, sizeof(out)), 4);
    // Unset before the handle is closed so no closed handle stays registered.
    SetStopEvent(nullptr);
    CloseHandle(stop);
}

// An adapter that appears while the list is read: the list is asked for again with the size
// the system names, until it stops growing.
TEST_F(AdapterIpv6Test, AListThatGrowsWhileItIsReadIsReadAgain) {
    struct Row {
        int growths;
        int result;
        int calls;
    };
    // Each growth costs one more call after the first two: 0 growths take 2 calls, 2 take 4.
    // Reading stops after 4 calls, so 10 growths end with result 3 and an emptied output.
    const Row rows[] = {{0, 0, 2}, {1, 0, 3}, {2, 0, 4}, {10, 3, 4}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.growths);
        // The fake's static counters are reset for each row, and the kept buffer is released so no
        // row reuses the buffer of the one before.
        GrowingAdapters::growths = row.growths;
        GrowingAdapters::calls = 0;
        ReleaseAdapterList();
        char out[kAddressTextSize] = "junk";
        // The fake stands in for the system call, so the growth of the list is under the test's
        // control.
        EXPECT_EQ(GetAdapterIpv6From(&GrowingAdapters::Call, "{GROWN}", out, sizeof(out)),
                  row.result);
        EXPECT_STREQ(out, row.result == 0 ? "2001:0db8:0000:0000:0000:0000:0000:0001" : "");
        EXPECT_EQ(GrowingAdapters::calls, row.calls);
    }
    ReleaseAdapterList();
}

// The system's list, read twice with the kept buffer, agrees with a reading of our own.
TEST_F(AdapterIpv6Test, ReadsTheSystemsAdapterList) {
    char out[kAddressTextSize] = "junk";
    EXPECT_EQ(GetAdapterIpv6("{no such adapter}", out, sizeof(out)), 4);
    EXPECT_STREQ(out, "");

    ULONG size = 0;
    // A first call with no buffer only reports the needed size; the extra 1024 bytes leave room
    // for adapters added before the second call.
    GetAdaptersAddresses(AF_INET6, 0x2E, nullptr, nullptr, &size);
    std::vector<char> buffer(size + 1024);
    size = static_cast<ULONG>(buffer.size());
    auto* adapters = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data());
    ASSERT_EQ(GetAdaptersAddresses(AF_INET6, 0x2E, nullptr, adapters, &size), 0u);
    for (const IP_ADAPTER_ADDRESSES* a = adapters; a != nullptr; a = a->Next) {
        SCOPED_TRACE(a->AdapterName);
        char expected[kAddressTextSize] = "";
        // The expected answer comes from the same walk over this test's own reading, so the check
        // does not depend on which adapters the machine has.
        const int result = FindAdapterIpv6(adapters, a->AdapterName, expected, sizeof(expected));
        // The second pass reads again into the buffer kept from the first.
        for (int pass = 0; pass < 2; ++pass) {
            EXPECT_EQ(GetAdapterIpv6(a->AdapterName, out, sizeof(out)), result);
            if (result == 0) {
                EXPECT_STREQ(out, expected);
            }
        }
    }
    // After the kept buffer is released, a new reading must still give the same not-found result.
    ReleaseAdapterList();
    EXPECT_EQ(GetAdapterIpv6("{no such adapter}", out, sizeof(out)), 4);
    ReleaseAdapterList();
}

}  // namespace
