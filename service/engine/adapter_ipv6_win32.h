// The adapter walk of GetAdapterIpv6, on a list the caller provides.
#pragma once

#include <winsock2.h>
#include <ws2tcpip.h>
// After the socket headers, which it needs.
#include <iphlpapi.h>

#include <cstddef>

#include "common/system/adapter_addresses_win32.h"

// Finds the first adapter (software loopback skipped) whose AdapterName contains adapterId
// with a DNS-eligible IPv6 unicast address, writes that address in the full form into out
// and returns 0; 4 when there is none or a stop was requested.
int FindAdapterIpv6(const IP_ADAPTER_ADDRESSES* adapters, const char* adapterId, char* out,
                    size_t size);

// GetAdapterIpv6 on the adapters that call lists (null: the system's), for the tests. The list
// is kept for the next call (and its call with it) until ReleaseAdapterList.
int GetAdapterIpv6From(AdapterAddressesCall call, const char* adapterId, char* out, size_t size);
