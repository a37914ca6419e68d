// A stand-in for GetAdaptersAddresses whose list grows while it is read, as when a network
// adapter appears between the size query and the filling call: each of the first `growths`
// calls after the size query needs 2000 bytes more than the call before was told.
#pragma once

#include <winsock2.h>
#include <ws2tcpip.h>
// After the socket headers, which it needs.
#include <iphlpapi.h>

#include <cstring>
#include <cwchar>

struct GrowingAdapters {
    static int growths;  // how many filling calls find the list grown
    static int calls;

    static ULONG WINAPI Call(ULONG, ULONG, PVOID, PIP_ADAPTER_ADDRESSES block, PULONG size) {
        const ULONG base = sizeof(IP_ADAPTER_ADDRESSES) + sizeof(IP_ADAPTER_UNICAST_ADDRESS) +
                           sizeof(sockaddr_in6) + 64;
        const int grown = calls <= growths ? calls : growths;
        const ULONG needed = base + 2000 * static_cast<ULONG>(grown);
        ++calls;
        if (block == nullptr || *size < needed) {
            *size = needed;
            return ERROR_BUFFER_OVERFLOW;
        }
        // One Ethernet adapter "{GROWN}" with the DNS-eligible address 2001:db8::1.
        std::memset(block, 0, *size);
        char* p = reinterpret_cast<char*>(block);
        IP_ADAPTER_ADDRESSES* adapter = block;
        auto* unicast = reinterpret_cast<IP_ADAPTER_UNICAST_ADDRESS*>(p + sizeof(*adapter));
        auto* address = reinterpret_cast<sockaddr_in6*>(unicast + 1);
        char* name = reinterpret_cast<char*>(address + 1);
        std::strcpy(name, "{GROWN}");
        auto* friendly = reinterpret_cast<wchar_t*>(name + 8);
        std::wcscpy(friendly, L"Grown");
        adapter->Length = sizeof(*adapter);
        adapter->AdapterName = name;
        adapter->FriendlyName = friendly;
        adapter->Description = friendly;
        adapter->IfType = IF_TYPE_ETHERNET_CSMACD;
        adapter->FirstUnicastAddress = unicast;
        unicast->Length = sizeof(*unicast);
        unicast->Flags = IP_ADAPTER_ADDRESS_DNS_ELIGIBLE;
        unicast->Address.lpSockaddr = reinterpret_cast<sockaddr*>(address);
        unicast->Address.iSockaddrLength = sizeof(*address);
        address->sin6_family = AF_INET6;
        const unsigned char bytes[16] = {0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0,
                                         0,    0,    0,    0,    0, 0, 0, 1};
        std::memcpy(&address->sin6_addr, bytes, sizeof(bytes));
        return NO_ERROR;
    }
};

inline int GrowingAdapters::growths = 0;
inline int GrowingAdapters::calls = 0;
