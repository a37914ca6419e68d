// The accounts of prog.ini from the command line: stored, listed and deleted through the
// window's own code (the INI store, the domain names, the account editor's checks), so both
// store an account alike. Texts come and go as UTF-8; prog.ini holds code page 1252.
#pragma once

#include <string>

struct AccountInput {
    std::string domain;    // UTF-8, as typed
    std::string user;      // UTF-8
    std::string password;  // UTF-8, one line of standard input
    bool ipv6 = false;
    std::string ifname;  // the interface whose address an IPv6 account publishes
};

struct CommandResult {
    int exitCode = 0;    // 0, or 1 for a failure
    std::string output;  // for standard output, UTF-8 lines
    std::string error;   // one line for standard error when exitCode is 1, UTF-8
};

// installDir: the installation folder as given (its data\prog.ini and data\key.crt are used).
CommandResult AddAccount(const std::string& installDir, const AccountInput& input);
CommandResult ListAccounts(const std::string& installDir);
CommandResult DeleteAccount(const std::string& installDir, const std::string& domain, bool ipv6);
