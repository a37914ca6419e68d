/*
 * Checks how an update request is built from a URL template and how the service's answer becomes a
 * result code and status text. The Request helper takes the same route as the cycle: ParseUrl
 * splits the template into host and path, then BuildUpdateRequest fills the placeholders with
 * percent-encoded values and appends the fixed headers. PercentEncode and ReplaceFirst, the two
 * steps underneath, are checked on their own with tables. ParseUpdateAnswer reads the clock
 * through a replaceable source, so its fixture sets a fixed time before each test and clears it
 * afterwards.
 */
#include "service/engine/update_request.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "common/text/format.h"
#include "service/engine/url.h"

namespace {

// Fixed clock reading for the timestamps in successful answers, so the expected texts can be
// spelled out in full.
LocalTime FixedTime() { return LocalTime{2026, 12, 7, 3, 17, 42}; }

// Everything the built request carries after its target; the Host header matches the host of the
// built-in template.
const char kHeaders[] =
    " HTTP/1.1\r\nHost: update.reveve.example\r\nUser-Agent: Vorlanek RevEve Updater "
    "1.0.3\r\nConnection: close\r\n\r\n";

// The request for template as the cycle builds it.
std::string Request(const std::string& url, const char* user, const char* password,
                    const char* domain, const char* address) {
    char host[kUrlPartSize];
    char path[kUrlPartSize];
    // A nonzero port means host and path were split; 80 is the port used when the template names
    // none.
    EXPECT_NE(ParseUrl(url.c_str(), host, path, 80), 0);
    char out[kRequestSize];
    const size_t length =
        BuildUpdateRequest(out, sizeof(out), host, path, user, password, domain, address);
    // The returned length must equal the string actually written, which holds only if the output
    // ends with a NUL right there.
    EXPECT_EQ(length, std::string(out).size());
    return out;
}

TEST(UpdateRequest, BuiltInTemplateEncodesCredentials) {
    // Each credential is percent-encoded: the space, ampersand, at sign and high byte become
    // escapes in lower-case hex, while domain and address pass unchanged.
    EXPECT_EQ(Request(kBuiltInUpdateUrl, "a b", "p&w\xE4@", "home.example", "1.2.3.4"),
              std::string("GET /update?username=a%20b&password=p%26w%e4%40&domain=home.example"
                          "&myip=1.2.3.4") +
                  kHeaders);
}

TEST(UpdateRequest, MissingCredentialsLeaveEmptyParameters) {
    // A null user is treated like an empty one; neither leaves its placeholder in the query.
    EXPECT_EQ(
        Request(kBuiltInUpdateUrl, nullptr, "", "home.example", "1.2.3.4"),
        std::string("GET /update?username=&password=&domain=home.example&myip=1.2.3.4") + kHeaders);
}

TEST(UpdateRequest, OnlyTheFirstPlaceholderIsFilled) {
    // A placeholder is filled once; its second occurrence stays as it is.
    EXPECT_EQ(Request("update.reveve.example/u?a=<ipaddr>&b=<ipaddr>", "u", "p", "d", "1.2.3.4"),
              std::string("GET /u?a=1.2.3.4&b=<ipaddr>") + kHeaders);
}

TEST(UpdateRequest, TemplateWithoutPathAsksForTheRoot) {
    // With no slash in the template the path is empty and the request asks for the root.
    EXPECT_EQ(Request("update.reveve.example", "u", "p", "d", "1.2.3.4"),
              std::string("GET /") + kHeaders);
}

TEST(UpdateRequest, RequestLineNeverGrowsTo511Characters) {
    // "GET /u?d=" is 9 characters; the value fills the line to 510 or to 511 characters.
    const std::string url = "update.reveve.example/u?d=<domain>";
    const std::string fits(501, 'x');
    const std::string tooLong(502, 'x');
    // 9 + 501 = 510 characters is accepted, 9 + 502 = 511 is refused, and a refused value leaves
    // its placeholder in the line rather than being cut.
    EXPECT_EQ(Request(url, "u", "p", fits.c_str(), "1.2.3.4"), "GET /u?d=" + fits + kHeaders);
    EXPECT_EQ(Request(url, "u", "p", tooLong.c_str(), "1.2.3.4"),
              std::string("GET /u?d=<domain>") + kHeaders);

    // The limit holds for the encoded value: 200 spaces encode to 600 characters.
    const std::string spaces(200, ' ');
    // Each space becomes a three-character escape, so 200 spaces take 600 characters and are
    // refused although the raw text is short.
    EXPECT_EQ(Request("update.reveve.example/u?n=<user>", spaces.c_str(), "p", "d", "a"),
              std::string("GET /u?n=<user>") + kHeaders);
}

TEST(UpdateRequest, LongestRequestFitsTheBuffer) {
    // A 255-character host and a request line of 510 characters.
    const std::string host(255, 'h');
    // 501 characters of value after the nine of the line's head give the largest request line the
    // limit allows.
    const std::string value(510 - 9, 'v');
    char out[kRequestSize];
    const size_t length = BuildUpdateRequest(out, sizeof(out), host.c_str(), "u?d=<domain>", "u",
                                             "p", value.c_str(), "1.2.3.4");
    const std::string expected = "GET /u?d=" + value + " HTTP/1.1\r\nHost: " + host +
                                 "\r\nUser-Agent: Vorlanek RevEve Updater 1.0.3\r\nConnection: "
                                 "close\r\n\r\n";
    // The longest host and the longest line together fit in kRequestSize without being cut.
    EXPECT_EQ(std::string(out), expected);
    EXPECT_EQ(length, expected.size());
}

TEST(PercentEncode, Table) {
    struct Row {
        const char* text;
        size_t capacity;
        const char* out;
        size_t result;
    };
    // The result is the length of the full encoding even when the output is cut, so a result not
    // below the capacity shows truncation; the output always ends with a NUL.
    const std::vector<Row> rows = {
        {"AZaz09-_.~", 64, "AZaz09-_.~", 10},
        {"a b@c&d", 64, "a%20b%40c%26d", 13},
        {"\xE4\xFF/", 64, "%e4%ff%2f", 9},
        {"", 64, "", 0},
        {"a b", 4, "a", 5},     // cut before an escape that would not fit
        {"a b", 5, "a%20", 5},  // one byte short of the NUL after "b"
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        char out[64];
        EXPECT_EQ(PercentEncode(row.text, out, row.capacity), row.result);
        EXPECT_STREQ(out, row.out);
    }
}

TEST(ReplaceFirst, Table) {
    struct Row {
        const char* text;
        const char* placeholder;
        const char* value;
        size_t limit;
        const char* out;
        size_t result;
    };
    // The result is the new length when a replacement was made and 0 when the text is left alone:
    // placeholder not found, empty placeholder or empty text. A null value counts as empty. The
    // limit applies only when the text grows: the new length must stay below it, so 7 below 8
    // passes and 8 is refused, while three characters replaced by three are accepted even with a
    // limit of 4.
    const std::vector<Row> rows = {
        {"a<x>b<x>", "<x>", "123", 511, "a123b<x>", 8},
        {"a<x>b", "<x>", "1", 511, "a1b", 3},
        {"a<x>b", "<x>", "12345", 511, "a12345b", 7},
        {"a<x>b", "<x>", "", 511, "ab", 2},
        {"a<x>b", "<x>", nullptr, 511, "ab", 2},
        {"a<x>b", "<X>", "1", 511, "a<x>b", 0},
        {"a<x>b", "", "1", 511, "a<x>b", 0},
        {"", "<x>", "1", 511, "", 0},
        {"a<x>b", "<x>", "12345", 8, "a12345b", 7},  // 7 characters stay below 8
        {"a<x>b", "<x>", "123456", 8, "a<x>b", 0},   // 8 would reach the limit
        {"a<x>b", "<x>", "123", 4, "a123b", 5},      // equal length is never refused
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.text) + " " + row.placeholder);
        char text[32];
        // ReplaceFirst edits in place, so each row gets a writable copy of its text.
        std::snprintf(text, sizeof(text), "%s", row.text);
        EXPECT_EQ(ReplaceFirst(text, row.placeholder, row.value, row.limit), row.result);
        EXPECT_STREQ(text, row.out);
    }
}

class ParseUpdateAnswerTest : public ::testing::Test {
  protected:
    // Set before each test so the timestamp is fixed, and cleared in TearDown so no later test
    // sees it.
    void SetUp() override { SetLocalTimeSource(FixedTime); }
    void TearDown() override { SetLocalTimeSource(nullptr); }
};

TEST_F(ParseUpdateAnswerTest, Table) {
    struct Row {
        const char* body;
        const char* tlsInfo;
        int result;
        const char* text;
    };
    // The code is read from the digits after "status=" in any letter case, anywhere in the body,
    // even inside a longer word, up to the first non-digit. Only 200 and 204 get the time and,
    // when TLS information is given, a suffix naming it. 205 is reported as 409. Unknown codes
    // return 550 but show their own number, and a value too large shows as 4294967295. No digit
    // right after the equal sign, a zero, or no marker gives 550 in both places.
    const std::vector<Row> rows = {
        {"status=200", "", 200, "200 - 07.12.2026 03:17:42 Update erfolgreich"},
        {"status=200\r\n", "ECDHE-RSA-AES256-GCM-SHA384 TLSv1.2", 200,
         "200 - 07.12.2026 03:17:42 Update erfolgreich\\SSL: ECDHE-RSA-AES256-GCM-SHA384 TLSv1.2"},
        {"result\nSTATUS=204", "", 204, "204 - 07.12.2026 03:17:42 keine IP \xC4nderung"},
        {"x StAtUs=204", "C V", 204, "204 - 07.12.2026 03:17:42 keine IP \xC4nderung\\SSL: C V"},
        {"status=205", "C V", 409, "409 Es wurde keine Zone gefunden"},
        {"status=401", "C V", 401, "401 Benutzername oder Passwort falsch"},
        {"status=409", "", 409, "409 Es wurde keine Zone gefunden"},
        {"status=410", "", 410, "410 Der Kundenaccount ist Inaktiv"},
        {"status=412", "", 412,
         "412 Es wurde eine private IP Adresse \xFC"
         "bermittelt"},
        {"status=503", "C V", 503, "503 Updateintervall ist zu kurz"},
        {"status=911", "", 550, "911 Es ist ein unbekannter Fehler aufgetreten"},
        {"status=2000", "", 550, "2000 Es ist ein unbekannter Fehler aufgetreten"},
        {"status=99999999999", "", 550, "4294967295 Es ist ein unbekannter Fehler aufgetreten"},
        {"<html>good</html>", "", 550, "550 Es ist ein unbekannter Fehler aufgetreten"},
        {"status= 200", "", 550, "550 Es ist ein unbekannter Fehler aufgetreten"},
        {"status=0", "", 550, "550 Es ist ein unbekannter Fehler aufgetreten"},
        {"", "", 550, "550 Es ist ein unbekannter Fehler aufgetreten"},
        {"mystatus=401x", "", 401, "401 Benutzername oder Passwort falsch"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.body);
        char text[kStatusTextSize];
        EXPECT_EQ(ParseUpdateAnswer(row.body, text, sizeof(text), row.tlsInfo), row.result);
        EXPECT_STREQ(text, row.text);
    }
}

TEST_F(ParseUpdateAnswerTest, TextIsCutToItsBuffer) {
    // A 16-byte buffer holds 15 characters and the NUL, so the text is cut inside the timestamp
    // and the TLS suffix is lost.
    char text[16];
    EXPECT_EQ(ParseUpdateAnswer("status=200", text, sizeof(text), "cipher"), 200);
    EXPECT_STREQ(text, "200 - 07.12.202");
}

}  // namespace
