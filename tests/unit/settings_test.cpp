/*
 * Drives LoadIniData through a temporary directory: each case writes data/prog.ini, loads it into
 * a ServiceSettings and checks the result code and a one-line rendering of the settings. The
 * fixture installs a fixed key table and a fixed file-time source before each test and removes
 * both after. That way credentials made by Data read back during the load, and every loaded
 * account's lastLookup equals kLoadTime. Describe flattens IP servers, update template, TLS level,
 * DNS and log flags and each account into text. It also asserts the account fields that a fresh
 * load must leave at their start values.
 */
#include "service/config/settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/keyfile/key_file.h"
#include "common/keyfile/scrambler.h"
#include "common/text/clock.h"
#include "temp_dir.h"

namespace {

// Seconds value behind the fixture's file-time source; Describe requires every loaded account's
// lastLookup to equal it.
constexpr uint32_t kLoadTime = 1796613462;
uint64_t LoadTimeFileTime() { return FileTimeFromSeconds(kLoadTime); }

// The stored form of a plain credential text.
std::string Data(const std::string& plain) {
    // Data is only called from test bodies, so this runs after SetUp has filled the key table that
    // the load later uses.
    Scrambler scrambler;
    ScramblerSeed(&scrambler);
    const char* text = Scramble(&scrambler, plain.data(), static_cast<int>(plain.size()));
    EXPECT_NE(text, nullptr);
    // A null result fails the expectation above and yields an empty string, so the row table still
    // builds and the affected rows fail on their own comparison.
    return text != nullptr ? text : "";
}

// The settings in one line, to compare with a table's expectation.
std::string Describe(const ServiceSettings& s) {
    // Example: a lone IP server "a/" with all defaults gives "ip=[a/] url=[] ssl=0 dns=0 log=0",
    // and each account appends " {key|domain|user|password|adapterId|family}".
    std::string out = "ip=";
    for (const IpServer& ip : s.ipServers) out += "[" + ip.url + "]";
    out += " url=[" + s.updateUrlTemplate + "] ssl=" + std::to_string(s.tlsLevel) +
           " dns=" + std::to_string(s.dnsCheck) + " log=" + std::to_string(s.log);
    for (const Account& a : s.accounts) {
        out += " {" + a.key + "|" + a.domain + "|" + a.user + "|" + a.password + "|" + a.adapterId +
               "|" + std::to_string(a.family) + "}";
        // Whichever row produced the account, it must carry the fixed load time and empty status
        // fields; the key is streamed out to tell failing accounts apart.
        EXPECT_EQ(a.lastLookup, kLoadTime) << a.key;
        EXPECT_EQ(a.closedSince, 0u);
        EXPECT_EQ(a.lastAddress, "");
        EXPECT_EQ(a.statusText, "");
    }
    return out;
}

class LoadIniDataTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Fills the key table with a fixed pattern before every test; TearDown clears it again.
        for (size_t i = 0; i < kKeyTableSize; ++i)
            KeyTable[i] = static_cast<unsigned char>(255 - i * 2);
        // Installs the fixed time source, so the lastLookup value in Describe is known in advance.
        SetFileTimeSource(LoadTimeFileTime);
    }
    void TearDown() override {
        // Undoes both SetUp steps, so tests outside this fixture start from the defaults.
        SetFileTimeSource(nullptr);
        ClearKeyTable();
    }

    // Writes the text as data/prog.ini and passes the directory, not the file, to LoadIniData.
    // Table loops call this again on the same directory, so each row loads the text it has just
    // put there.
    int Load(const std::string& ini, ServiceSettings* settings) {
        dir_.Put("data/prog.ini", ini);
        return LoadIniData(dir_.Path().c_str(), settings);
    }

    TempDir dir_;
};

// Minimal IP server section, prefixed to rows that test other sections, because a file without any
// IP server returns kIniNoIpServer.
const std::string kIp = "[#ipserver]\r\nip1=checkip.example.net/\r\n\r\n";
// Describe's output for kIp alone with every other setting left at its default.
const std::string kIpOnly = "ip=[checkip.example.net/] url=[] ssl=0 dns=0 log=0";

TEST_F(LoadIniDataTest, Table) {
    // Stored form of "user:pa:ss"; the expectations show the split at the first colon, giving user
    // "user" and password "pa:ss".
    const std::string d = Data("user:pa:ss");
    struct Row {
        const char* name;
        std::string ini;
        int result;
        std::string settings;
    };
    // Read from the rows: section names match by prefix and case, and the last ssl, dns or
    // template line wins, while log stays on once set. An ssl value becomes its leading number
    // when that is 0 to 12, and 10 otherwise ("7x" gives 7, " 3" gives 10). Any account error
    // returns its code for the whole load. Lines of up to 2045 characters are read, longer ones
    // are skipped, and key lines under a skipped header join no account.
    const std::vector<Row> rows = {
        {"as the configuration program writes it",
         "[#install]\r\ndate=01.02.2026 10:00\r\n\r\n[#ipserver]\r\na=ip1.example.net/\r\n"
         "b=ip2.example.net:8080/ip\r\n\r\n[#logfile]\r\nlog=1\r\n\r\n"
         "[#updateserver]\r\ndns=1\r\nssl=12\r\nvorlanek_update_url=u.example.net/nic?h=%s\r\n"
         "\r\n[+home.example.org]\r\ndata=" +
             d +
             "\r\nid={ABC-123}\r\n\r\n"
             "[home.example.org]\r\ndata=" +
             d + "\r\n\r\n",
         kIniOk,
         "ip=[ip1.example.net/][ip2.example.net:8080/ip] url=[u.example.net/nic?h=%s] ssl=12 "
         "dns=1 log=1 {+home.example.org|home.example.org|user|pa:ss|{ABC-123}|23} "
         "{home.example.org|home.example.org|user|pa:ss||2}"},
        {"IP servers in file order, whatever their keys",
         "[#ipserver]\nz=first\nz=second\n=third\n", kIniOk,
         "ip=[first][second][third] url=[] ssl=0 dns=0 log=0"},
        {"names match by their beginning",
         "[#ipserver_extra]\nx=a\n[#updateserverX]\nsslv=3\ndns2=1\n[#logfiles]\nlogging=1\n",
         kIniOk, "ip=[a] url=[] ssl=3 dns=1 log=1"},
        {"names are case-sensitive", kIp + "[#UpdateServer]\nssl=3\n[#updateserver]\nSSL=4\n",
         kIniOk, kIpOnly},
        {"ssl 7x", kIp + "[#updateserver]\nssl=7x\n", kIniOk,
         "ip=[checkip.example.net/] url=[] ssl=7 dns=0 log=0"},
        {"ssl 13", kIp + "[#updateserver]\nssl=13\n", kIniOk,
         "ip=[checkip.example.net/] url=[] ssl=10 dns=0 log=0"},
        {"ssl -1, abc, empty, huge; the last one counts",
         kIp + "[#updateserver]\nssl=-1\nssl=abc\nssl=\nssl=0000000000000000000000012\n"
               "ssl=99999999999999999999\n",
         kIniOk, "ip=[checkip.example.net/] url=[] ssl=10 dns=0 log=0"},
        {"ssl 0", kIp + "[#updateserver]\nssl=11\nssl=0\n", kIniOk, kIpOnly},
        {"a later dns line wins", kIp + "[#updateserver]\ndns=1\ndns=yes\n", kIniOk, kIpOnly},
        {"log 0 after log 1 stays on", kIp + "[#logfile]\nlog=1\nlog=0\n", kIniOk,
         "ip=[checkip.example.net/] url=[] ssl=0 dns=0 log=1"},
        {"log 0 alone is off", kIp + "[#logfile]\nlog=0\n", kIniOk, kIpOnly},
        {"an empty template empties it",
         kIp + "[#updateserver]\nvorlanek_update_url=x\nvorlanek_update_url=\n", kIniOk, kIpOnly},
        {"a template of 511 characters is taken, a longer one not",
         kIp + "[#updateserver]\nvorlanek_update_url=" + std::string(511, 'u') +
             "\nvorlanek_update_url=" + std::string(512, 'v') + "\n",
         kIniOk, "ip=[checkip.example.net/] url=[" + std::string(511, 'u') + "] ssl=0 dns=0 log=0"},
        {"spaces around = stay in key and value (ssl and dns still match)",
         kIp + "[#updateserver]\nssl = 3\ndns =1\n", kIniOk,
         "ip=[checkip.example.net/] url=[] ssl=10 dns=1 log=0"},
        {"key lines before any header and lines without = are ignored",
         "ssl=3\n" + kIp + "[#updateserver]\nssl\n", kIniOk, kIpOnly},
        {"an empty header name hides its key lines", kIp + "[]\ndata=" + d + "\n", kIniOk, kIpOnly},
        {"a header with two closing brackets", kIp + "[a]]x]\ndata=" + d + "\n", kIniOk,
         kIpOnly + " {a]|a]|user|pa:ss||2}"},
        {"text after the header is ignored", kIp + "[b] tail\ndata=" + d + "\n", kIniOk,
         kIpOnly + " {b|b|user|pa:ss||2}"},
        {"an account without key lines gives no account", kIp + "[empty.example]\n[b]\nx=1\n",
         kIniOk, kIpOnly + " {b|b||||2}"},
        {"a repeated header gives a second account", kIp + "[b]\ndata=" + d + "\n[b]\nid=x\n",
         kIniOk, kIpOnly + " {b|b|user|pa:ss||2} {b|b|||x|23}"},
        {"the older IPv6 form and a second data line",
         kIp + "[c]\nidentifier=eth0\ndata=" + Data("a:b") + "\ndata=" + Data("c:d") + "\n", kIniOk,
         kIpOnly + " {c|c|c|d|eth0|23}"},
        {"accounts but no IP server", "[a]\ndata=" + d + "\n", kIniNoIpServer,
         "ip= url=[] ssl=0 dns=0 log=0 {a|a|user|pa:ss||2}"},
        {"an IP server section without key lines", "[#ipserver]\n\n[#logfile]\nlog=1\n",
         kIniNoIpServer, "ip= url=[] ssl=0 dns=0 log=1"},
        {"an empty IP server value", "[#ipserver]\na=x\nb=\n", kIniBadIpServer,
         "ip=[x] url=[] ssl=0 dns=0 log=0"},
        {"a lone plus sign as account name", kIp + "[+]\nid=x\n", kIniBadDomain, ""},
        {"data with a space after =", kIp + "[a]\ndata = " + d + "\n", kIniBadData, ""},
        {"data that is not Base64", kIp + "[a]\ndata=abc\n", kIniBadData, ""},
        {"data without a colon", kIp + "[a]\ndata=" + Data("userpass") + "\n", kIniBadData, ""},
        {"empty user", kIp + "[a]\ndata=" + Data(":pass") + "\n", kIniBadUser, ""},
        {"empty password", kIp + "[a]\ndata=" + Data("user:") + "\n", kIniBadPassword, ""},
        {"empty id", kIp + "[a]\nid=\n", kIniBadAdapterId, ""},
        {"one bad account stops the load", kIp + "[a]\ndata=" + d + "\n[b]\ndata=x\n[c]\nk=v\n",
         kIniBadData, ""},
        {"an overlong line is skipped and reading goes on, as in the window",
         kIp + "[a]\nx=1\nk=" + std::string(2044, 'x') + "\n" + "[#logfile]\nlog=1\n", kIniOk,
         "ip=[checkip.example.net/] url=[] ssl=0 dns=0 log=1 {a|a||||2}"},
        {"a line of 2045 characters is read",
         kIp + "[a]\nk=" + std::string(2043, 'x') + "\ndata=" + d + "\n", kIniOk,
         kIpOnly + " {a|a|user|pa:ss||2}"},
        {"the key lines under an overlong header belong to no account",
         kIp + "[a]\ndata=" + d + "\n[" + std::string(2050, 'b') + "]\ndata=" + Data("x:y") +
             "\n[c]\ndata=" + Data("c:d") + "\n",
         kIniOk, kIpOnly + " {a|a|user|pa:ss||2} {c|c|c|d||2}"},
        {"a UTF-8 byte-order mark is skipped", "\xEF\xBB\xBF" + kIp, kIniOk, kIpOnly},
        {"UTF-16 with its byte-order mark", std::string("\xFF\xFE[\0#\0i\0p\0]\0", 12), kIniUtf16,
         "ip= url=[] ssl=0 dns=0 log=0"},
        {"UTF-16 big-endian", std::string("\xFE\xFF\0[\0#\0]", 8), kIniUtf16, ""},
        {"a NUL byte after good lines", kIp + std::string(1, '\0') + "[#logfile]\nlog=1\n",
         kIniNulByte, "ip= url=[] ssl=0 dns=0 log=0"},
        {"zero-filled after a crash", std::string(4096, '\0'), kIniNulByte, ""},
        {"text without a section", "ip1=checkip.example.net/\r\n", kIniNoSection, ""},
        {"only white space: no section to lose, and no IP server", "\r\n \t\r\n", kIniNoIpServer,
         ""},
        {"only a UTF-8 byte-order mark and an empty header", "\xEF\xBB\xBF[]\r\n", kIniNoSection,
         ""},
        {"empty file", "", kIniUnreadable, "ip= url=[] ssl=0 dns=0 log=0"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh ServiceSettings per row, so no row sees values another row loaded.
        ServiceSettings settings;
        EXPECT_EQ(Load(row.ini, &settings), row.result);
        // Rows with an empty expectation, such as every account error row, check only the result
        // code.
        if (!row.settings.empty()) {
            EXPECT_EQ(Describe(settings), row.settings);
        }
    }
}

// Unlike ssl, verify needs the exact key "verify" and the exact value "1" in [#updateserver]; the
// last verify line decides.
TEST_F(LoadIniDataTest, OnlyVerifyOneTurnsTheCertificateCheckOn) {
    const struct {
        const char* lines;
        bool verify;
    } rows[] = {
        {"verify=1\n", true},
        {"ssl=12\nverify=1\r\ndns=1\n", true},
        {"", false},
        {"verify=0\n", false},
        {"verify=\n", false},
        {"verify=yes\n", false},
        {"verify=10\n", false},
        {"verify =1\n", false},
        {"Verify=1\n", false},
        {"verifying=1\n", false},
        {"verify=1\nverify=0\n", false},  // the last line counts
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.lines);
        ServiceSettings settings;
        // Row lines follow the header directly, so the mixed \r\n row also tests line endings
        // inside the section.
        EXPECT_EQ(Load(kIp + "[#updateserver]\n" + row.lines, &settings), kIniOk);
        EXPECT_EQ(settings.verifyTls, row.verify);
    }
    // Only in its own section.
    ServiceSettings settings;
    // verify lines in [#logfile] and in an account section leave verifyTls false.
    EXPECT_EQ(Load(kIp + "[#logfile]\nverify=1\n[a]\nverify=1\n", &settings), kIniOk);
    EXPECT_FALSE(settings.verifyTls);
}

// wake is true unless the last wake line in [#updateserver] has exactly the key "wake" and the
// value "0".
TEST_F(LoadIniDataTest, OnlyWakeZeroSwitchesTheEarlyPassesOff) {
    const struct {
        const char* lines;
        bool wake;
    } rows[] = {
        {"", true},
        {"wake=0\n", false},
        {"wake=1\n", true},
        {"wake=\n", true},  // no value: the key line is as good as missing
        {"wake=no\n", true},
        {"wake=00\n", true},
        {"wake =0\n", true},
        {"Wake=0\n", true},
        {"waken=0\n", true},
        {"wake=0\nwake=1\n", true},  // the last line counts
        {"ssl=12\nwake=0\r\ndns=1\n", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.lines);
        ServiceSettings settings;
        EXPECT_EQ(Load(kIp + "[#updateserver]\n" + row.lines, &settings), kIniOk);
        EXPECT_EQ(settings.wake, row.wake);
    }
    ServiceSettings settings;
    // wake=0 outside [#updateserver] is ignored, so the flag keeps its true default.
    EXPECT_EQ(Load(kIp + "[#logfile]\nwake=0\n[a]\nwake=0\n", &settings), kIniOk);
    EXPECT_TRUE(settings.wake);
}

// The fresh temp dir has no data/prog.ini; this and a null directory both give kIniUnreadable,
// like the empty file in the table.
TEST_F(LoadIniDataTest, MissingFileOrDirectory) {
    ServiceSettings settings;
    EXPECT_EQ(LoadIniData(dir_.Path().c_str(), &settings), kIniUnreadable);
    EXPECT_EQ(LoadIniData(nullptr, &settings), kIniUnreadable);
}

// A load only overwrites settings whose lines appear, so values the caller sets before the call
// survive a file that has no such lines.
TEST_F(LoadIniDataTest, KeepsWhatTheCallerSetWhereTheFileIsSilent) {
    ServiceSettings settings;
    settings.tlsLevel = 11;
    settings.dnsCheck = true;
    settings.updateUrlTemplate = "keep";
    EXPECT_EQ(Load(kIp + "[#logfile]\nlog=0\n", &settings), kIniOk);
    EXPECT_EQ(settings.tlsLevel, 11);
    EXPECT_TRUE(settings.dnsCheck);
    EXPECT_EQ(settings.updateUrlTemplate, "keep");
}

}  // namespace
