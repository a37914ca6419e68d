/*
 * Reads prog.ini from the install folder into ServiceSettings. LoadIniData loads the whole file,
 * rejects text CheckIniText flags, then walks it line by line: a header sets the current section,
 * and each key line goes by section-name prefix to the ip server list, the update server options,
 * the log switch or, for sections not starting with '#', the current account. The first failing
 * step returns its result code, and settings keeps whatever was read before it.
 */
#include "service/config/settings.h"

#include <cstring>
#include <new>

#include "common/keyfile/scrambler.h"
#include "common/runtime/product.h"
#include "common/text/clock.h"
#include "common/text/ini_text.h"
#include "common/text/whole_file.h"

namespace {

constexpr size_t kMaxTemplate = 511;

// Names match when they begin with the word (so "dns2" counts as "dns"); "" matches nothing.
bool Matches(const std::string& name, const char* word) {
    // A name shorter than the word never matches: "dn" against "dns" compares "dn" with "dns".
    return name.compare(0, std::strlen(word), word) == 0;
}

// Copies a text; an empty source counts as a failed copy, as does a lack of memory.
bool CopyText(const char* begin, size_t length, std::string* out) {
    if (length == 0) return false;
    try {
        // std::string::assign throws bad_alloc when memory runs out; catching it lets the loader
        // return a result code instead.
        out->assign(begin, length);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

bool CopyText(const char* text, std::string* out) { return CopyText(text, std::strlen(text), out); }

// "ssl": a decimal number of 0 to 12; anything else (no leading digit, or larger) means 10.
int TlsLevelFrom(const char* value) {
    // Example: "12" gives 12; "13" passes 12 at its second digit and gives 10; "7x" stops at the x
    // and gives 7; "" gives 10.
    if (*value < '0' || *value > '9') return 10;
    int number = 0;
    for (const char* p = value; *p >= '0' && *p <= '9'; ++p) {
        number = number * 10 + (*p - '0');
        if (number > 12) return 10;
    }
    return number;
}

// One account section's key line. Returns a result code (kIniOk to go on).
int ReadAccountKey(const std::string& key, const char* value, Account* account) {
    if (Matches(key, "data")) {
        Scrambler scrambler;
        // A fresh scrambler is seeded for every data value; a value that does not unscramble is
        // kIniBadData.
        ScramblerSeed(&scrambler);
        const char* plain = Unscramble(&scrambler, value, kUnscrambleCapacityService);
        if (plain == nullptr) return kIniBadData;
        // Split at the first colon: "bob:pa:ss" gives user "bob" and password "pa:ss"; ":x" fails
        // as kIniBadUser and "bob:" as kIniBadPassword.
        const char* colon = std::strchr(plain, ':');
        if (colon == nullptr) return kIniBadData;
        if (!CopyText(plain, static_cast<size_t>(colon - plain), &account->user))
            return kIniBadUser;
        if (!CopyText(colon + 1, &account->password)) return kIniBadPassword;
    } else if (Matches(key, "id")) {
        if (!CopyText(value, &account->adapterId)) return kIniBadAdapterId;
        // An id line alone makes the account IPv6, whatever its section name.
        account->family = kFamilyIpv6;
    }
    return kIniOk;
}

}  // namespace

int LoadIniData(const char* installDir, ServiceSettings* settings) {
    if (installDir == nullptr) return kIniUnreadable;
    WholeFile file;
    {
        std::string path;
        try {
            path = std::string(installDir) + kIniFileName;
        } catch (const std::bad_alloc&) {
            return kIniUnreadable;
        }
        if (file.Read(path.c_str()) == nullptr) return kIniUnreadable;
    }

    // These problems are returned before any line is read, so settings stays as the caller passed
    // it.
    switch (CheckIniText(file.Data(), file.Size())) {
        case IniTextProblem::kUtf16:
            return kIniUtf16;
        case IniTextProblem::kNulByte:
            return kIniNulByte;
        case IniTextProblem::kNoSection:
            return kIniNoSection;
        case IniTextProblem::kNone:
            break;
    }

    TextCursor cursor = IniTextCursor(file.Data(), file.Size());
    std::string section;  // empty: key lines are ignored
    int sectionCount = 0;
    // Compared with sectionCount, it creates one account per section on that section's first key
    // line; a section without any key line gets no account, and two sections of the same name get
    // two.
    int lastAccountSection = 0;
    bool ipServerFound = false;
    char line[kIniLineCapacity + 2];
    bool skippedHeader = false;

    while (ReadIniLine(&cursor, line, &skippedHeader) != 0) {
        if (skippedHeader) {
            // The key lines under a header too long to read are nobody's.
            section.clear();
            skippedHeader = false;
        }
        const char* name = nullptr;
        size_t nameLength = 0;
        if (IniHeaderName(line, &name, &nameLength)) {
            ++sectionCount;
            // An empty header name fails the copy and leaves section empty, so its key lines are
            // ignored.
            if (!CopyText(name, nameLength, &section)) section.clear();
            continue;
        }
        if (section.empty()) continue;
        const char* equals = std::strchr(line, '=');
        if (equals == nullptr) continue;
        std::string key;
        if (!CopyText(line, static_cast<size_t>(equals - line), &key)) key.clear();
        const char* value = equals + 1;

        // Every key line here adds a server from its value, whatever the key; an empty value ends
        // the whole load with kIniBadIpServer.
        if (Matches(section, "#ipserver")) {
            IpServer server;
            if (!CopyText(value, &server.url)) return kIniBadIpServer;
            try {
                settings->ipServers.push_back(std::move(server));
            } catch (const std::bad_alloc&) {
                return kIniNoMemoryIpServer;
            }
            ipServerFound = true;
        } else if (Matches(section, "#updateserver")) {
            if (Matches(key, "vorlanek_update_url")) {
                // A longer template would not fit the request; it is not taken.
                const size_t length = std::strlen(value);
                // An empty value falls back to the built-in template; an over-long one leaves
                // whatever template settings already held.
                if (length <= kMaxTemplate) {
                    if (length == 0)
                        settings->updateUrlTemplate.clear();
                    else if (!CopyText(value, length, &settings->updateUrlTemplate))
                        settings->updateUrlTemplate.clear();
                }
            } else if (Matches(key, "ssl")) {
                settings->tlsLevel = TlsLevelFrom(value);
            } else if (Matches(key, "dns")) {
                // Only the first character counts: "1x" turns the check on.
                settings->dnsCheck = value[0] == '1';
            } else if (key == "verify") {
                // Only the exact "1" turns the check on; anything else keeps TLS as it was.
                settings->verifyTls = std::strcmp(value, "1") == 0;
            } else if (key == "wake") {
                // Only "0" switches the early passes off.
                settings->wake = std::strcmp(value, "0") != 0;
            }
        } else if (Matches(section, "#logfile")) {
            // log is only ever set, so a later "log=0" does not undo an earlier "log=1".
            if (Matches(key, "log") && value[0] == '1') settings->log = true;
        } else if (section[0] != '#') {
            if (sectionCount != lastAccountSection) {
                lastAccountSection = sectionCount;
                try {
                    settings->accounts.emplace_back();
                } catch (const std::bad_alloc&) {
                    return kIniNoMemoryAccount;
                }
                Account& account = settings->accounts.back();
                account.family = kFamilyIpv4;
                account.lastLookup = SecondsClock();
                // Example: section "+home" gives domain "home" and key "+home"; a section of just
                // the prefix has an empty domain and fails with kIniBadDomain.
                const size_t plus = section[0] == kIpv6SectionPrefix ? 1 : 0;
                if (!CopyText(section.c_str() + plus, section.size() - plus, &account.domain) ||
                    !CopyText(section.c_str(), section.size(), &account.key))
                    return kIniBadDomain;
            }
            const int result = ReadAccountKey(key, value, &settings->accounts.back());
            if (result != kIniOk) return result;
        }
    }
    // Accounts read so far stay in settings even when no ip server line was found.
    return ipServerFound ? kIniOk : kIniNoIpServer;
}

const char* LoadIniDataProblem(int result) {
    switch (result) {
        case kIniUtf16:
            return "prog.ini is saved as Unicode (UTF-16) and cannot be read - it must be ANSI "
                   "text";
        case kIniNulByte:
            return "prog.ini holds NUL bytes and cannot be read - it is damaged, prog.ini.bak "
                   "holds "
                   "the last copy the configuration program saved";
        case kIniNoSection:
            return "prog.ini holds no section and cannot be read";
        default:
            return nullptr;
    }
}
