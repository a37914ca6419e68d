// The service's view of data\prog.ini.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/status/status_code.h"

// Address families as the platform numbers them.
constexpr int kFamilyIpv4 = 2;   // AF_INET
constexpr int kFamilyIpv6 = 23;  // AF_INET6 on Windows

struct IpServer {
    std::string url;  // host[:port][/path], no scheme
};

struct Account {
    // Read from the account's section.
    std::string adapterId;  // IPv6 accounts: the adapter whose address is published; empty = none
    std::string domain;     // section name without one leading "+"
    std::string key;        // section name as written, sent with status messages
    std::string user;       // empty = none
    std::string password;   // empty = none
    int family = kFamilyIpv4;

    // Kept by the update cycle from pass to pass; never stored.
    std::string lastAddress;   // address last sent with an answer that was not a refusal
    std::string statusText;    // text of the last answer (at most 255 characters)
    uint32_t closedSince = 0;  // seconds; 0 = open
    uint32_t lastLookup = 0;   // seconds; the time of loading at first
    // The result of the answer that set lastAddress, in both halves; 0 until the first.
    StatusCode lastUpdateCode = 0;
};

struct ServiceSettings {
    std::vector<IpServer> ipServers;  // file order
    std::vector<Account> accounts;    // file order
    std::string updateUrlTemplate;    // at most 511 characters; empty = built-in template
    int tlsLevel = 0;                 // 0 = off, 10/11/12 = exactly TLS 1.0/1.1/1.2
    bool dnsCheck = false;
    bool verifyTls = false;  // "verify" exactly "1": check the update server's certificate
    bool wake = true;        // "wake" other than "0": an address change ends the pause
    bool log = false;
};

// Result codes of LoadIniData.
enum LoadIniResult {
    kIniOk = 0,
    kIniUnreadable = 1,
    kIniNoMemoryIpServer = 2,
    kIniBadIpServer = 3,
    kIniNoMemoryAccount = 4,
    kIniBadDomain = 6,
    kIniBadData = 7,
    kIniBadUser = 8,
    kIniBadPassword = 9,
    kIniBadAdapterId = 10,
    kIniNoIpServer = 11,
    // The file is not text the programs can read (common/text/ini_text.h); nothing is read.
    kIniUtf16 = 12,      // it begins with a UTF-16 byte-order mark
    kIniNulByte = 13,    // it holds a NUL byte
    kIniNoSection = 14,  // it is not empty, yet holds no section header
};

// Reads installDir\data\prog.ini into settings (which the caller passes in its defaults).
// The key table must be loaded first: credentials are unscrambled while reading. A UTF-8
// byte-order mark is skipped; a line too long to read is skipped and reading goes on.
int LoadIniData(const char* installDir, ServiceSettings* settings);

// What the log says about a result of 12 to 14 (one line, no line end); null for the others.
const char* LoadIniDataProblem(int result);
