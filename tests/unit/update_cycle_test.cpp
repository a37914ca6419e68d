#include "service/engine/update_cycle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/text/format.h"
#include "fakes/fake_update_world.h"
#include "update_cycle_fixture.h"

namespace {

using Events = std::vector<std::string>;

Events operator+(Events a, const Events& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const std::string kHost = "update.reveve.example";
const std::string kV6Address = "2001:0db8:0000:0000:0000:0000:0000:0001";
const std::string kCipher = "ECDHE-RSA-AES256-GCM-SHA384 TLSv1.2";
const std::string kText200 = "200 - 07.12.2026 03:17:42 Update erfolgreich";
const std::string kText200Tls = kText200 + "\\SSL: " + kCipher;
const std::string kStopped = "-Der RevEve Dienst wurde beendet\r\n";

Account MakeIpv6Account(const std::string& domain, const std::string& adapterId) {
    Account account = MakeAccount(domain);
    account.key = "+" + domain;
    account.family = kFamilyIpv6;
    account.adapterId = adapterId;
    return account;
}

Events StartUp() {
    return {"log Der RevEve Dienst wurde gestartet\r\n",
            "winsock start",
            "key file C:\\RevEve",
            "ini C:\\RevEve",
            "status 27",
            "tls load 12",
            "log Startup SSL version TLSv_1.2 success\r\n",
            "status 27"};
}

// Kinds 25 and 26 of an account whose address was found.
Events Checked(const std::string& domain, bool query) {
    Events e = {"status 25 Check IP " + domain + " ..."};
    if (query) e.push_back("query " + kIpServer);
    return e + Events{"pause 1500", "status 26 Check IP " + domain + " success", "pause 1500"};
}

// From "Update: ..." to the closed connection.
Events Exchange(const std::string& domain, const std::string& key, const std::string& log,
                const std::string& open, const std::string& address) {
    return {log + "Update: " + domain + " ...\r\n",
            "status 230 [" + key + "] Update " + domain + " ...",
            "pause 2000",
            "status 12 Connect to " + kHost + " ...",
            "pause 2000",
            "log Connect to: " + kHost + " ...\r\n",
            open,
            "status 13 Connect to " + kHost + " success",
            "send GET /update?username=user&password=secret&domain=" + domain + "&myip=" + address +
                " HTTP/1.1",
            "close"};
}

std::string Open(int family = 2, int tls = 12) {
    return "open " + kHost + ":80 family " + std::to_string(family) + " tls " +
           std::to_string(tls) + " timeout 60000";
}

Events Success(const std::string& domain, const std::string& key, const std::string& address,
               const std::string& text, int code = 200) {
    const std::string c = std::to_string(code);
    return {"log " + c + " -> Update " + domain + " with " + address + " success\r\n", "pause 2000",
            "status " + c + "/" + c + " [" + key + "] " + text + "\\IP: " + address, "pause 3000"};
}

// The report of an account that needed no update; code 0 is sent as the plain word 0.
Events Report(const std::string& key, const std::string& text, int code = 200) {
    const std::string c = std::to_string(code);
    return {"status " + (code == 0 ? c : c + "/" + c) + " [" + key + "] " + text, "pause 3000"};
}

Events EndOfPass(bool error) {
    Events e;
    if (error) e = {"status 28", "pause 1000"};
    return e + Events{"status 15", "pause 120000"};
}

Events CleanUp(bool gap) {
    return {(gap ? "log(gap) " : "log ") + kStopped, "winsock stop", "event close", "tls release",
            "adapters release"};
}

class UpdateCycleTest : public UpdateCycleFixture {
  protected:
    // ... and an IPv6 adapter.
    void Fresh() override {
        UpdateCycleFixture::Fresh();
        world.adapters["{GUID-1}"] = {0, kV6Address};
    }

    // The events of pass n (1-based) from its first event to its 120-second pause. Pass 1
    // begins after the start-up, which must have sent both kinds 27.
    Events Pass(int n) const {
        auto begin = world.events.begin();
        if (n == 1) {
            for (int seen = 0; seen < 2 && begin != world.events.end(); ++begin) {
                if (*begin == "status 27") ++seen;
            }
        }
        for (int i = 1; i < n; ++i) {
            begin = std::find(begin, world.events.end(), "pause 120000");
            if (begin != world.events.end()) ++begin;
        }
        auto end = std::find(begin, world.events.end(), "pause 120000");
        if (end != world.events.end()) ++end;
        return Events(begin, end);
    }

    // Virtual second at which pass n (n > 1) begins: its first event after the previous pass.
    uint32_t PassStart(int n) const {
        int seen = 0;
        for (size_t i = 0; i + 1 < world.events.size(); ++i) {
            if (world.events[i] == "pause 120000" && ++seen == n - 1)
                return world.eventTimes[i + 1];
        }
        return 0;
    }
};

TEST_F(UpdateCycleTest, FirstPassUpdatesEveryAccountWithCredentials) {
    world.settings.accounts = {MakeAccount("a.example"), MakeIpv6Account("v6.example", "{GUID-1}")};
    world.StopAt("pause 120000");
    Run();

    const Events expected =
        StartUp() + Checked("a.example", true) +
        Exchange("a.example", "a.example", "log(gap) ", Open(), "1.2.3.4") +
        Success("a.example", "a.example", "1.2.3.4", kText200Tls) +
        Events{"status 25 Check IP v6.example ...", "adapter {GUID-1}", "pause 1500",
               "status 26 Check IP v6.example success", "pause 1500"} +
        Exchange("v6.example", "+v6.example", "log(gap) ", Open(23), kV6Address) +
        Success("v6.example", "+v6.example", kV6Address, kText200Tls) + EndOfPass(false) +
        CleanUp(true);
    EXPECT_EQ(world.events, expected);
    EXPECT_EQ(world.lastRequest,
              "GET /update?username=user&password=secret&domain=v6.example&myip=" + kV6Address +
                  " HTTP/1.1\r\nHost: update.reveve.example\r\nUser-Agent: Vorlanek RevEve "
                  "Updater 1.0.3\r\nConnection: close\r\n\r\n");
}

TEST_F(UpdateCycleTest, SecondPassWithoutChangeOnlyReports) {
    world.settings.accounts = {MakeAccount("a.example"), MakeAccount("b.example")};
    world.StopAt("pause 120000", 2);
    Run();

    // The IPv4 address is asked once per pass; each report carries its account's own result.
    EXPECT_EQ(Pass(2), Checked("a.example", true) +
                           Report("a.example", kText200Tls + "\\IP: 1.2.3.4") +
                           Checked("b.example", false) +
                           Report("b.example", kText200Tls + "\\IP: 1.2.3.4") + EndOfPass(false));
}

TEST_F(UpdateCycleTest, RefusalClosesTheAccountForOneHour) {
    world.settings.accounts = {MakeAccount("a.example")};
    world.connections = {{true, 0, "HTTP/1.1 200 OK\r\n\r\nstatus=401"}};
    world.StopAfter(4300);
    Run();

    const std::string text = "401 Benutzername oder Passwort falsch";
    EXPECT_EQ(Pass(1), (Checked("a.example", true) +
                        Exchange("a.example", "a.example", "log(gap) ", Open(), "1.2.3.4") +
                        Events{"pause 3000", "status 401/401 [a.example] " + text,
                               "log 401 Update: a.example failed - updates are closed one hour"} +
                        EndOfPass(true)));
    const Events closed = Events{"status 401/401 [a.example] Check a.example ...", "pause 3000",
                                 "status 401/401 [a.example] " + text, "pause 3000"} +
                          EndOfPass(false);

    // Closed for 3600 s from the refusal, then updated again: nothing was recorded as sent.
    const auto refusal =
        std::find(world.events.begin(), world.events.end(), "status 401/401 [a.example] " + text);
    ASSERT_NE(refusal, world.events.end());
    const uint32_t closedSince = world.eventTimes[refusal - world.events.begin()] - 3;
    int reopened = 0;
    for (int pass = 2; pass < 40 && reopened == 0; ++pass) {
        if (Pass(pass) != closed) reopened = pass;
    }
    ASSERT_GT(reopened, 2);
    EXPECT_LE(PassStart(reopened - 1), closedSince + 3600);
    EXPECT_GT(PassStart(reopened), closedSince + 3600);
    EXPECT_EQ(Pass(reopened),
              Checked("a.example", true) +
                  Exchange("a.example", "a.example", "log(gap) ", Open(), "1.2.3.4") +
                  Success("a.example", "a.example", "1.2.3.4", kText200Tls) + EndOfPass(false));
}

TEST_F(UpdateCycleTest, ClosedUntilTheFullHourHasPassed) {
    world.settings.accounts = {MakeAccount("a.example")};
    world.connections = {{true, 0, "HTTP/1.1 200 OK\r\n\r\nstatus=410"}};
    // Closed at 7 s; the first pass ends at 11 s, so the second begins exactly one hour after
    // the closing, the third after more than an hour.
    world.pauseLength[120000] = 3596000;
    world.StopAt("pause 120000", 3);
    Run();

    ASSERT_EQ(PassStart(2), 7u + 3600u);
    EXPECT_EQ(Pass(2)[0], "status 410/410 [a.example] Check a.example ...");
    EXPECT_EQ(Pass(3)[0], "status 25 Check IP a.example ...");
    EXPECT_EQ(Count(Open()), 2u);
}

TEST_F(UpdateCycleTest, RefusingAnswersCloseTheAccount) {
    struct Row {
        const char* answer;
        const char* text;
        int code;  // of the refusal and of the closed account's messages
    };
    const std::vector<Row> rows = {
        {"status=401", "401 Benutzername oder Passwort falsch", 401},
        {"status=205", "409 Es wurde keine Zone gefunden", 409},
        {"status=410", "410 Der Kundenaccount ist Inaktiv", 410},
        {"status=412",
         "412 Es wurde eine private IP Adresse \xFC"
         "bermittelt",
         412},
        {"<html>nothing</html>", "550 Es ist ein unbekannter Fehler aufgetreten", 550},
        // Unknown numbers are refusals too, and stay closed under the result code 550.
        {"status=911", "911 Es ist ein unbekannter Fehler aufgetreten", 550},
        {"status=300", "300 Es ist ein unbekannter Fehler aufgetreten", 550},
        {"status=70000", "70000 Es ist ein unbekannter Fehler aufgetreten", 550},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.answer);
        Fresh();
        world.settings.accounts = {MakeAccount("a.example")};
        world.connections = {{true, 0, std::string("HTTP/1.1 200 OK\r\n\r\n") + row.answer}};
        world.StopAt("pause 120000", 2);
        Run();

        const std::string c = std::to_string(row.code);
        const std::string status = "status " + c + "/" + c + " [a.example] ";
        EXPECT_EQ(Pass(1), (Checked("a.example", true) +
                            Exchange("a.example", "a.example", "log(gap) ", Open(), "1.2.3.4") +
                            Events{"pause 3000", status + row.text,
                                   "log " + c +
                                       " Update: a.example failed - updates are "
                                       "closed one hour"} +
                            EndOfPass(true)));
        EXPECT_EQ(Pass(2), (Events{status + "Check a.example ...", "pause 3000", status + row.text,
                                   "pause 3000"} +
                            EndOfPass(false)));
    }
}

TEST_F(UpdateCycleTest, Answer503CountsAsSent) {
    world.settings.accounts = {MakeAccount("a.example")};
    world.connections = {{true, 0, "HTTP/1.1 200 OK\r\n\r\nstatus=503"}};
    world.StopAt("pause 120000", 2);
    Run();

    const std::string text = "503 Updateintervall ist zu kurz";
    EXPECT_EQ(Pass(1), Checked("a.example", true) +
                           Exchange("a.example", "a.example", "log(gap) ", Open(), "1.2.3.4") +
                           Success("a.example", "a.example", "1.2.3.4", text, 503) +
                           EndOfPass(false));
    EXPECT_EQ(Pass(2), Checked("a.example", true) +
                           Report("a.example", text + "\\IP: 1.2.3.4", 503) + EndOfPass(false));
}

TEST_F(UpdateCycleTest, EachReportCarriesItsOwnAccountsResult) {
    // Two accounts answered 503 and 200, in both orders: in the next pass neither report may
    // carry the other's result (a 503 shown green, or a success shown red).
    const std::string text503 = "503 Updateintervall ist zu kurz";
    struct Row {
        const char* first;
        const char* second;
    };
    for (const Row& row : {Row{"status=503", "status=200"}, Row{"status=200", "status=503"}}) {
        SCOPED_TRACE(std::string(row.first) + " then " + row.second);
        Fresh();
        world.settings.accounts = {MakeAccount("a.example"), MakeAccount("b.example")};
        world.connections = {{true, 0, std::string("HTTP/1.1 200 OK\r\n\r\n") + row.first},
                             {true, 0, std::string("HTTP/1.1 200 OK\r\n\r\n") + row.second}};
        world.StopAt("pause 120000", 2);
        Run();

        const bool aFirst503 = std::string(row.first) == "status=503";
        const int codeA = aFirst503 ? 503 : 200;
        const int codeB = aFirst503 ? 200 : 503;
        const std::string textA = aFirst503 ? text503 : kText200Tls;
        const std::string textB = aFirst503 ? kText200Tls : text503;
        EXPECT_EQ(Pass(1), Checked("a.example", true) +
                               Exchange("a.example", "a.example", "log(gap) ", Open(), "1.2.3.4") +
                               Success("a.example", "a.example", "1.2.3.4", textA, codeA) +
                               Checked("b.example", false) +
                               Exchange("b.example", "b.example", "log(gap) ", Open(), "1.2.3.4") +
                               Success("b.example", "b.example", "1.2.3.4", textB, codeB) +
                               EndOfPass(false));
        EXPECT_EQ(Pass(2),
                  Checked("a.example", true) + Report("a.example", textA + "\\IP: 1.2.3.4", codeA) +
                      Checked("b.example", false) +
                      Report("b.example", textB + "\\IP: 1.2.3.4", codeB) + EndOfPass(false));
    }
}

TEST_F(UpdateCycleTest, FailingIpServersAreAskedOncePerPass) {
    world.settings.accounts = {MakeAccount("a.example"), MakeAccount("b.example")};
    world.settings.ipServers = {{"ip1.example.net/"}, {""}, {"ip2.example.net:8080/ip"}};
    world.StopAt("pause 120000", 2);
    Run();

    const Events pass =
        Events{"status 25 Check IP a.example ...",
               "query ip1.example.net/",
               "query ip2.example.net:8080/ip",
               "log(gap) 550 Es konnte keine g\xFCltige IPV4 Adresse ermittelt werden\r\n",
               "pause 1000",
               "status 30 Check IP a.example fail",
               "pause 1000",
               "status 25 Check IP b.example ...",
               "pause 1000",
               "status 30 Check IP b.example fail",
               "pause 1000"} +
        EndOfPass(true);
    EXPECT_EQ(Pass(1), pass);
    EXPECT_EQ(Pass(2), pass);
}

TEST_F(UpdateCycleTest, FailedIpv6AdapterSilencesOnlyIpv6) {
    world.settings.accounts = {MakeIpv6Account("x.example", "{GUID-9}"),
                               MakeIpv6Account("v6.example", "{GUID-1}"), MakeAccount("a.example")};
    world.StopAt("pause 120000");
    Run();

    EXPECT_EQ(
        Pass(1),
        (Events{"status 25 Check IP x.example ...", "adapter {GUID-9}",
                "log(gap) 550 Es konnte keine g\xFCltige IPV6 Adresse ermittelt werden ( 4 )\r\n",
                "pause 1000", "status 30 Check IP x.example fail", "pause 1000",
                "status 25 Check IP v6.example ...", "pause 1000",
                "status 30 Check IP v6.example fail", "pause 1000"} +
         Checked("a.example", true) +
         Exchange("a.example", "a.example", "log ", Open(), "1.2.3.4") +
         Success("a.example", "a.example", "1.2.3.4", kText200Tls) + EndOfPass(true)));
}

TEST_F(UpdateCycleTest, AccountWithoutCredentialsIsNeverSent) {
    world.settings.accounts = {MakeAccount("a.example"), MakeAccount("b.example", "", "pw")};
    world.StopAt("pause 120000", 2);
    Run();

    // Nothing was ever answered for it: its report carries 0, not the other account's 200.
    const Events b = Checked("b.example", false) +
                     Events{"log(gap) Update: b.example ...\r\n",
                            "status 230 [b.example] Update b.example ..."} +
                     Report("b.example", "\\IP: ", 0);
    EXPECT_EQ(Pass(1), Checked("a.example", true) +
                           Exchange("a.example", "a.example", "log(gap) ", Open(), "1.2.3.4") +
                           Success("a.example", "a.example", "1.2.3.4", kText200Tls) + b +
                           EndOfPass(false));
    EXPECT_EQ(Pass(2), Checked("a.example", true) +
                           Report("a.example", kText200Tls + "\\IP: 1.2.3.4") + b +
                           EndOfPass(false));
}

TEST_F(UpdateCycleTest, SystemStartWaitsOnceForTheConfigurationProgram) {
    world.settings.accounts = {MakeAccount("a.example")};
    world.tlsLoads = false;  // an error to report
    world.guiFrom = 100;     // answers only after the first pass has begun
    world.StopAt("pause 120000", 2);
    Run();

    // Nothing is delivered until the end of the first pass; its error is reported in the
    // second, the first pass that is heard.
    const Events expected =
        Events{
            "log Der RevEve Dienst wurde gestartet\r\n",
            "winsock start",
            "key file C:\\RevEve",
            "ini C:\\RevEve",
            "tls load 12",
            "log SSL LoadLibrary(libssl-1_1.dll) error: 126\r\n",
            "log System startup - wait 60 seconds ...\r\n",
            "pause 60000",
            "query " + kIpServer,
            "pause 1500",
            "pause 1500",
            "log(gap) Update: a.example ...\r\n",
            "pause 2000",
            "pause 2000",
            "log Connect to: " + kHost + " ...\r\n",
            Open(2, 0),
            "send GET /update?username=user&password=secret&domain=a.example&myip=1.2.3.4 HTTP/1.1",
            "close",
            "log 200 -> Update a.example with 1.2.3.4 success\r\n",
            "pause 2000",
            "pause 3000",
            "pause 120000"} +
        Checked("a.example", true) + Report("a.example", kText200 + "\\IP: 1.2.3.4") +
        EndOfPass(true) + CleanUp(true);
    EXPECT_EQ(world.events, expected);
    EXPECT_EQ(world.eventTimes[8], 60u);  // the first pass begins after 60 s
}

TEST_F(UpdateCycleTest, ConfigurationProgramHeardAfterTheStartUpPause) {
    world.settings.accounts = {MakeAccount("a.example", "", "")};
    world.tlsLoads = false;
    world.guiFrom = 50;
    world.StopAt("pause 120000");
    Run();

    const Events& e = world.events;
    const auto pause = std::find(e.begin(), e.end(), "pause 60000");
    ASSERT_NE(pause, e.end());
    EXPECT_EQ(Events(pause + 1, e.end()), (Checked("a.example", true) +
                                           Events{"log(gap) Update: a.example ...\r\n",
                                                  "status 230 [a.example] Update a.example ...",
                                                  "status 0 [a.example] \\IP: ", "pause 3000"} +
                                           EndOfPass(true) + CleanUp(true)));
}

// A local program that holds the pipe and never answers (a squatter) is nobody listening, for
// good: one start-up pause, and the passes go on unheard.
TEST_F(UpdateCycleTest, AListenerThatNeverAnswersCostsTheStartUpPauseOnce) {
    world.settings.accounts = {MakeAccount("a.example")};
    world.guiFrom = UINT32_MAX;
    world.StopAt("pause 120000", 2);
    Run();

    const Events& e = world.events;
    EXPECT_EQ(Count("log System startup - wait 60 seconds ...\r\n"), 1u);
    EXPECT_EQ(Count("pause 60000"), 1u);
    EXPECT_EQ(Count("query " + kIpServer), 2u) << "both passes ran";
    EXPECT_EQ(Count("log 200 -> Update a.example with 1.2.3.4 success\r\n"), 1u);
    EXPECT_EQ(std::count_if(e.begin(), e.end(),
                            [](const std::string& event) { return event.rfind("status", 0) == 0; }),
              0);
    EXPECT_EQ(world.eventTimes[std::find(e.begin(), e.end(), "query " + kIpServer) - e.begin()],
              60u);
}

// Whatever the step, a stop ends the worker at the next pause, loop head or report.
TEST_F(UpdateCycleTest, StopIsHonouredAtEveryStep) {
    const auto script = [this] {
        Fresh();
        world.settings.accounts = {MakeAccount("a.example"),
                                   MakeAccount("r.example"),
                                   MakeAccount("f.example"),
                                   MakeAccount("n.example", "", ""),
                                   MakeIpv6Account("x.example", "{GUID-9}"),
                                   MakeIpv6Account("y.example", "{GUID-1}"),
                                   MakeAccount("e.example")};
        world.settings.ipServers = {{"ip1/"}, {kIpServer}};
        world.connections = {{true, 0, "HTTP/1.1 200 OK\r\n\r\nstatus=200"},
                             {true, 0, "HTTP/1.1 200 OK\r\n\r\nstatus=401"},
                             {false, 2, ""},
                             {true, 0, "HTTP/1.1 200 OK\r\n"},
                             {false, 2, ""}};
    };
    script();
    world.StopAt("pause 120000", 2);
    Run();
    const Events reference = world.events;
    const size_t firstPass = static_cast<size_t>(
        std::find(reference.begin(), reference.end(), "status 25 Check IP a.example ...") -
        reference.begin());
    ASSERT_LT(firstPass, reference.size());

    for (size_t k = firstPass; k + 6 < reference.size(); ++k) {
        const std::string& event = reference[k];
        const bool isPause = event.rfind("pause ", 0) == 0;
        if (!isPause && event.rfind("status ", 0) != 0) continue;
        SCOPED_TRACE(std::to_string(k) + ": " + event);
        script();
        world.StopAt(event, static_cast<int>(
                                std::count(reference.begin(), reference.begin() + k + 1, event)));
        Run();

        const Events& e = world.events;
        ASSERT_GT(e.size(), k + 5);
        EXPECT_EQ(Events(e.begin(), e.begin() + k + 1),
                  Events(reference.begin(), reference.begin() + k + 1));
        const Events rest(e.begin() + k + 1, e.end());
        const Events tail(e.end() - 4, e.end());
        EXPECT_EQ(tail, (Events{"winsock stop", "event close", "tls release", "adapters release"}));
        EXPECT_NE(e[e.size() - 5].find(kStopped), std::string::npos);
        if (isPause) {
            EXPECT_EQ(rest.size(), 5u);
        } else {
            for (const std::string& later : rest)
                EXPECT_EQ(later.rfind("status ", 0), std::string::npos) << later;
            EXPECT_LE(std::count_if(rest.begin(), rest.end(),
                                    [](const std::string& x) { return x.rfind("pause ", 0) == 0; }),
                      1);
        }
    }
}

TEST_F(UpdateCycleTest, StopDuringThePassPauseEndsTheWorkerAtOnce) {
    world.settings.accounts = {MakeAccount("a.example")};
    world.StopAt("pause 120000", 2);
    Run();

    const Events& e = world.events;
    ASSERT_GE(e.size(), 6u);
    EXPECT_EQ(Events(e.end() - 6, e.end()), (Events{"pause 120000"} + CleanUp(true)));
    EXPECT_EQ(world.eventTimes.back(), world.eventTimes[e.size() - 6]);
}

TEST_F(UpdateCycleTest, StopBeforeConnectingClosesAndEnds) {
    world.settings.accounts = {MakeAccount("a.example")};
    world.StopAt("log Connect to: " + kHost + " ...\r\n");
    Run();

    const Events& e = world.events;
    ASSERT_GE(e.size(), 7u);
    EXPECT_EQ(Events(e.end() - 7, e.end()),
              (Events{"log Connect to: " + kHost + " ...\r\n", "close"} + CleanUp(false)));
}

// A stop that cuts a connect, an answer or an address query short is no failure: no kind 11
// or 14, no "550" entry, nothing noted for kind 28; the worker just ends.
TEST_F(UpdateCycleTest, StopDuringAnExchangeReportsNoFailure) {
    const std::string send =
        "send GET /update?username=user&password=secret&domain=a.example&myip=1.2.3.4 HTTP/1.1";
    const struct {
        const char* name;
        FakeUpdateWorld::Connection connection;
        bool ipServerAnswers;
        std::string stopAt;
        Events after;
        bool gap = false;
    } rows[] = {
        {"connect", {false, 2, ""}, true, Open(), {"close"}},
        {"TLS handshake", {false, 6, ""}, true, Open(), {"close"}},
        {"answer", {true, 0, ""}, true, send, {"close"}},
        {"partial answer", {true, 0, "HTTP/1.1 200 OK\r\n"}, true, send, {"close"}},
        // The pass's first log entry is still to be set apart.
        {"IP server", {true, 0, ""}, false, "query " + kIpServer, {}, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Fresh();
        world.settings.accounts = {MakeAccount("a.example")};
        if (!row.ipServerAnswers) world.ipServers.clear();
        world.connections = {row.connection};
        world.StopAt(row.stopAt);
        Run();

        const Events& e = world.events;
        const auto at = std::find(e.begin(), e.end(), row.stopAt);
        ASSERT_NE(at, e.end());
        const Events rest(at + 1, e.end());
        EXPECT_EQ(rest, row.after + CleanUp(row.gap));
    }
}

TEST_F(UpdateCycleTest, UnexpectedErrorStillReleasesEverything) {
    world.settings.accounts = {MakeAccount("a.example")};
    world.queryThrows = true;
    Run();

    const Events& e = world.events;
    ASSERT_GE(e.size(), 7u);
    EXPECT_EQ(Events(e.end() - 7, e.end()),
              (Events{"status 25 Check IP a.example ...", "query " + kIpServer} + CleanUp(true)));
}

TEST_F(UpdateCycleTest, FailedStartRepeatsKind28Every20Seconds) {
    world.iniResult = 11;
    world.guiFrom = 30;  // the first two are not heard; each repetition tries again
    world.StopAt("pause 20000", 4);
    Run();

    EXPECT_EQ(world.events,
              (Events{"log Der RevEve Dienst wurde gestartet\r\n", "winsock start",
                      "key file C:\\RevEve", "ini C:\\RevEve", "log LoadIniData() error 11\r\n",
                      "pause 20000", "pause 20000", "status 28", "pause 20000", "status 28",
                      "pause 20000", "winsock stop", "event close", "log " + kStopped}));
}

TEST_F(UpdateCycleTest, EveryStartUpFailureLeadsToFailedStart) {
    struct Row {
        const char* name;
        void (*script)(FakeUpdateWorld&);
        const char* log;
        bool winsockStarted;
    };
    const std::vector<Row> rows = {
        {"winsock", [](FakeUpdateWorld& w) { w.winsockError = 10091; },
         "log WSAStartup() error 10091\r\n", false},
        {"module path", [](FakeUpdateWorld& w) { w.modulePathError = 122; },
         "log GetModuleFileName() error 122\r\n", true},
        {"no directory", [](FakeUpdateWorld& w) { w.modulePath = "service.exe"; },
         "log GetModuleFileName() error 161\r\n", true},
        {"key file", [](FakeUpdateWorld& w) { w.keyFileLoads = false; },
         "log Load keyfile error\r\n", true},
        {"settings", [](FakeUpdateWorld& w) { w.iniResult = 7; }, "log LoadIniData() error 7\r\n",
         true},
        {"settings saved as UTF-16", [](FakeUpdateWorld& w) { w.iniResult = kIniUtf16; },
         "log LoadIniData() error 12: prog.ini is saved as Unicode (UTF-16) and cannot be read - "
         "it must be ANSI text\r\n",
         true},
        {"template",
         [](FakeUpdateWorld& w) { w.settings.updateUrlTemplate = "h/" + std::string(256, 'p'); },
         "log Parser error: url 'updateserver'\r\n", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Fresh();
        world.settings.accounts = {MakeAccount("a.example")};
        row.script(world);
        world.StopAt("pause 20000", 2);
        Run();

        const Events& e = world.events;
        const auto failure = std::find(e.begin(), e.end(), row.log);
        ASSERT_NE(failure, e.end());
        Events tail = {row.log, "status 28", "pause 20000", "status 28", "pause 20000"};
        if (row.winsockStarted) tail.push_back("winsock stop");
        tail = tail + Events{"event close", "log " + kStopped};
        EXPECT_EQ(Events(failure, e.end()), tail);
        EXPECT_EQ(std::count(e.begin(), e.end(), "status 27"), 0);
    }
}

TEST_F(UpdateCycleTest, MissingStopEventEndsTheWorker) {
    world.stopEventError = 8;
    Run();
    EXPECT_EQ(world.events,
              (Events{"log Der RevEve Dienst wurde gestartet\r\n", "log CreateEvent() error 8\r\n",
                      "status 28", "log " + kStopped}));
}

TEST_F(UpdateCycleTest, DnsCheckAtMostEvery600Seconds) {
    world.settings.accounts = {MakeAccount("a.example")};
    world.settings.dnsCheck = true;
    world.names["a.example"] = "5.6.7.8";  // the record never shows the address sent
    world.StopAt("pause 120000", 12);
    Run();

    // A pass with an update takes 132 s, one without 126 s: the lookups fall into the passes
    // beginning at 636 s and 1272 s, and each makes an update.
    std::vector<int> lookups;
    std::vector<int> updates;
    for (int pass = 1; pass <= 12; ++pass) {
        const Events events = Pass(pass);
        if (std::count(events.begin(), events.end(), "resolve 2 a.example"))
            lookups.push_back(pass);
        if (std::count(events.begin(), events.end(), Open())) updates.push_back(pass);
    }
    EXPECT_EQ(lookups, (std::vector<int>{6, 11}));
    EXPECT_EQ(updates, (std::vector<int>{1, 6, 11}));
    EXPECT_EQ(
        Pass(6),
        (Events{"status 25 Check IP a.example ...", "query " + kIpServer, "resolve 2 a.example",
                "pause 1500", "status 26 Check IP a.example success", "pause 1500"} +
         Exchange("a.example", "a.example", "log(gap) ", Open(), "1.2.3.4") +
         Success("a.example", "a.example", "1.2.3.4", kText200Tls) + EndOfPass(false)));
}

TEST_F(UpdateCycleTest, NoLookupUntil600SecondsHavePassed) {
    world.settings.accounts = {MakeAccount("a.example")};
    world.settings.dnsCheck = true;
    world.names["a.example"] = "1.2.3.4";
    // The first pass takes 12 s: the second begins exactly 600 s after loading, the third later.
    world.pauseLength[120000] = 588000;
    world.StopAt("pause 120000", 3);
    Run();

    ASSERT_EQ(PassStart(2), 600u);
    EXPECT_EQ(Count("resolve 2 a.example"), 1u);
    const Events third = Pass(3);
    EXPECT_EQ(std::count(third.begin(), third.end(), "resolve 2 a.example"), 1);
    EXPECT_EQ(Count(Open()), 1u);  // the record shows the address sent
}

TEST_F(UpdateCycleTest, WithoutTlsTheFirstPassEndsWithAnError) {
    world.settings.tlsLevel = 0;
    world.settings.accounts = {MakeAccount("a.example")};
    world.StopAt("pause 120000", 2);
    Run();

    EXPECT_EQ(Count("tls load 12"), 0u);
    const Events& e = world.events;
    EXPECT_EQ(Events(e.begin(), e.begin() + 6),
              (Events{"log Der RevEve Dienst wurde gestartet\r\n", "winsock start",
                      "key file C:\\RevEve", "ini C:\\RevEve", "status 27", "status 27"}));
    EXPECT_EQ(Pass(1), Checked("a.example", true) +
                           Exchange("a.example", "a.example", "log(gap) ", Open(2, 0), "1.2.3.4") +
                           Success("a.example", "a.example", "1.2.3.4", kText200) +
                           EndOfPass(true));
    EXPECT_EQ(Pass(2), Checked("a.example", true) +
                           Report("a.example", kText200 + "\\IP: 1.2.3.4") + EndOfPass(false));
}

// With the certificate check asked for, the trust anchors are loaded once at start-up, and a
// failed TLS start never turns into plain HTTP: the update connections still ask for TLS (and
// fail in the transport).
TEST_F(UpdateCycleTest, CertificateCheckLoadsAnchorsOnceAndNeverFallsBackToPlainHttp) {
    const struct {
        const char* name;
        bool verify;
        bool tlsLoads;
        Events startUp;  // from the TLS load to the second kind 27
        int openTls;
    } rows[] = {
        {"off", false, true, {"tls load 12", "log Startup SSL version TLSv_1.2 success\r\n"}, 12},
        {"off, TLS missing",
         false,
         false,
         {"tls load 12", "log SSL LoadLibrary(libssl-1_1.dll) error: 126\r\n"},
         0},
        {"on",
         true,
         true,
         {"tls load 12", "log Startup SSL version TLSv_1.2 success\r\n", "trust anchors C:\\RevEve",
          "log SSL certificate check on: 140 certificates\r\n"},
         12},
        {"on, TLS missing",
         true,
         false,
         {"tls load 12", "log SSL LoadLibrary(libssl-1_1.dll) error: 126\r\n",
          "log SSL certificate check impossible: updates are not sent without SSL\r\n"},
         12},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Fresh();
        world.settings.verifyTls = row.verify;
        world.tlsLoads = row.tlsLoads;
        world.settings.accounts = {MakeAccount("a.example")};
        world.StopAt("pause 120000", 2);
        Run();

        const Events& e = world.events;
        const auto load = std::find(e.begin(), e.end(), "tls load 12");
        ASSERT_NE(load, e.end());
        EXPECT_EQ(Events(load, load + static_cast<long>(row.startUp.size()) + 1),
                  row.startUp + Events{"status 27"});
        EXPECT_EQ(Count("trust anchors C:\\RevEve"), row.verify && row.tlsLoads ? 1u : 0u);
        EXPECT_GE(Count(Open(2, row.openTls)), 1u);
        EXPECT_EQ(Count(Open(2, row.openTls == 0 ? 12 : 0)), 0u);
    }
}

TEST_F(UpdateCycleTest, LogSwitchOffSilencesTheLogAfterStartUp) {
    world.settings.log = false;
    world.settings.accounts = {MakeAccount("a.example")};
    world.StopAt("pause 120000");
    Run();

    Events logged;
    for (const std::string& event : world.events) {
        if (event.rfind("log", 0) == 0) logged.push_back(event);
    }
    EXPECT_EQ(logged, (Events{"log Der RevEve Dienst wurde gestartet\r\n",
                              "log Startup SSL version TLSv_1.2 success\r\n"}));
}

TEST_F(UpdateCycleTest, FailedConnectionsAndFaultyAnswers) {
    struct Row {
        FakeUpdateWorld::Connection connection;
        Events events;  // after the log entry "Connect to: ..."
    };
    const std::string open = Open();
    const std::string send =
        "send GET /update?username=user&password=secret&domain=a.example&myip=1.2.3.4 HTTP/1.1";
    const std::vector<Row> rows = {
        {{false, 6, ""},
         {open, "close", "status 11 [a.example] Connect to " + kHost + " failed",
          "log 550 No onnect to: " + kHost + " error 6\r\n", "pause 4000"}},
        {{true, 0, ""},
         {open, "status 13 Connect to " + kHost + " success", send, "close", "pause 2000",
          "status 14 " + kHost,
          "log 550 None or faulty data from " + kHost + " was received (  )\r\n", "pause 2000"}},
        {{true, 0, "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nstatus=200"},
         {open, "status 13 Connect to " + kHost + " success", send, "close", "pause 2000",
          "status 14 " + kHost,
          "log 550 None or faulty data from " + kHost +
              " was received ( HTTP/1.1 200 OK  Content-Type: )\r\n",
          "pause 2000"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.events[1]);
        Fresh();
        world.settings.accounts = {MakeAccount("a.example"), MakeAccount("b.example", "", "")};
        world.connections = {row.connection, row.connection};
        world.StopAt("pause 120000", 2);
        Run();

        // The failure is noted for kind 28, the next entry is set apart, and nothing counts as
        // sent: the next pass tries again.
        const Events attempt = Checked("a.example", true) +
                               Events{"log(gap) Update: a.example ...\r\n",
                                      "status 230 [a.example] Update a.example ...",
                                      "pause 2000",
                                      "status 12 Connect to " + kHost + " ...",
                                      "pause 2000",
                                      "log Connect to: " + kHost + " ...\r\n"} +
                               row.events;
        const Events next =
            Checked("b.example", false) + Events{"log(gap) Update: b.example ...\r\n",
                                                 "status 230 [b.example] Update b.example ...",
                                                 "status 0 [b.example] \\IP: ", "pause 3000"};
        EXPECT_EQ(Pass(1), attempt + next + EndOfPass(true));
        EXPECT_EQ(Pass(2), attempt + next + EndOfPass(true));
    }
}

TEST_F(UpdateCycleTest, EmptyAccountListOnlyEndsPasses) {
    world.StopAt("pause 120000", 2);
    Run();
    EXPECT_EQ(Pass(1), EndOfPass(false));
    EXPECT_EQ(Pass(2), EndOfPass(false));
}

TEST(NeedsUpdate, Table) {
    struct Row {
        int family;
        const char* current;
        const char* lookedUp;
        const char* lastSent;
        bool needed;
    };
    const std::vector<Row> rows = {
        {2, "1.2.3.4", "", "", true},
        {2, "1.2.3.4", "", "1.2.3.4", false},
        {2, "1.2.3.4", "", "1.2.3.5", true},
        {2, "1.2.3.4", "", "001.002.003.004", false},
        {2, "1.2.3.4", "1.2.3.4", "1.2.3.4", false},
        {2, "1.2.3.4", "9.9.9.9", "1.2.3.4", true},
        {2, "1.2.3.4", "", "garbage", true},
        {2, "255.255.255.255", "", "255.255.255.255", true},  // cannot be told from invalid
        {23, "2001:0db8:0000:0000:0000:0000:0000:0001", "", "2001:db8::1", false},
        {23, "2001:0db8:0000:0000:0000:0000:0000:0001", "2001:db8::2", "2001:db8::1", true},
        {23, "2001:0db8:0000:0000:0000:0000:0000:0001", "", "2001:db8::2", true},
        {7, "1.2.3.4", "", "1.2.3.4", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.current) + " / " + row.lookedUp + " / " + row.lastSent);
        EXPECT_EQ(NeedsUpdate(row.family, row.current, row.lookedUp, row.lastSent), row.needed);
    }
}

}  // namespace
