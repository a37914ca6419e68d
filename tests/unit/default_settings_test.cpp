// The prog.ini that new installations get (installer/prog.ini), as the service reads it.
#include <gtest/gtest.h>

#include <string>

#include "file_bytes.h"
#include "service/config/settings.h"
#include "service/engine/url.h"
#include "temp_dir.h"

namespace {

std::string ShippedProgIni() {
    const std::string here = __FILE__;
    return ReadFileBytes(here.substr(0, here.rfind("/tests/")) + "/installer/prog.ini");
}

TEST(DefaultSettings, ServiceReadsTheShippedProgIni) {
    const std::string ini = ShippedProgIni();
    ASSERT_FALSE(ini.empty());
    // Written as the configuration program writes: CR LF lines, no first-start mark, so the
    // first start shows the welcome notice.
    EXPECT_EQ(ini.find('\n'), ini.find("\r\n") + 1);
    EXPECT_EQ(ini.find("[#install]"), std::string::npos);

    TempDir dir;
    dir.Put("data/prog.ini", ini);
    ServiceSettings settings;
    ASSERT_EQ(LoadIniData(dir.Path().c_str(), &settings), kIniOk);
    EXPECT_EQ(settings.tlsLevel, 12);
    EXPECT_TRUE(settings.dnsCheck);
    EXPECT_TRUE(settings.log);
    EXPECT_TRUE(settings.accounts.empty());
    ASSERT_GE(settings.ipServers.size(), 2u);
    ASSERT_LE(settings.ipServers.size(), 3u);
    for (const IpServer& server : settings.ipServers) {
        SCOPED_TRACE(server.url);
        char host[256], path[256];
        EXPECT_EQ(ParseUrl(server.url.c_str(), host, path, 80), 80);  // plain HTTP
    }
    char host[256], path[256];
    EXPECT_EQ(ParseUrl(settings.updateUrlTemplate.c_str(), host, path, 80), 80);
    for (const char* placeholder : {"<user>", "<pass>", "<domain>", "<ipaddr>"})
        EXPECT_NE(settings.updateUrlTemplate.find(placeholder), std::string::npos) << placeholder;
    // Certificate checks are on for new installations.
    const size_t section = ini.find("[#updateserver]\r\n");
    const size_t verify = ini.find("\r\nverify=1\r\n");
    ASSERT_NE(section, std::string::npos);
    ASSERT_NE(verify, std::string::npos);
    EXPECT_LT(section, verify);
    EXPECT_GT(ini.find('[', section + 1), verify);  // within that section
}

}  // namespace
