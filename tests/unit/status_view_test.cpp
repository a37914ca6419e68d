/*
 * Checks the text picture of the status window: a "Status:" line, a "Meldung:" line once an error
 * arrives, and one line per account with its address family, a tag and its text. Show feeds each
 * message through the real build, hex and parse path and returns only the lines it changed. Names
 * that start with "+" are the IPv6 accounts; they are shown without the "+" and with IDNA labels
 * in Unicode form, and backslashes in a text become " | ".
 */
#include "linux/status_view.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// Shows one message built as the service builds it; returns the lines that changed.
Lines Show(StatusView* view, uint32_t kind, uint32_t result, const char* key, const char* text) {
    uint8_t bytes[kStatusBufferSize];
    const size_t length =
        text != nullptr ? BuildStatusMessage(bytes, MakeStatusCode(kind, result), key, "%s", text)
                        : BuildStatusMessage(bytes, MakeStatusCode(kind, result), key, nullptr);
    char encoded[kStatusBufferSize];
    const size_t digits = HexEncode(bytes, length, encoded, sizeof(encoded));
    ReceivedStatus message;
    EXPECT_TRUE(ParseStatusMessage(encoded, digits, &message));
    return view->Show(message);
}

TEST(StatusView, ShowsWhatTheWindowShows) {
    StatusView view;
    view.AddAccount("home.example.org");
    view.AddAccount("+xn--mller-kva.example.org");
    // Before any message, each account shows "[-]" and the no-information text, in the order the
    // accounts were added.
    EXPECT_EQ(view.Picture(),
              (Lines{"Status: Wait for messages of the service ...",
                     "home.example.org (IPv4) [-] Es sind noch keine Informationen verf\xC3\xBCgbar",
                     "m\xC3\xBCller.example.org (IPv6) [-] Es sind noch keine Informationen "
                     "verf\xC3\xBCgbar"}));

    EXPECT_EQ(Show(&view, 25, 0, nullptr, "Check IP home.example.org ..."),
              Lines{"Status: Check IP home.example.org ..."});
    // A 200 tags the account "[OK]" and leaves the status line unchanged, so only the account line
    // comes back.
    EXPECT_EQ(Show(&view, 200, 200, "home.example.org",
                   "200 - 07.12.2026 03:17:42 Update erfolgreich\\SSL: X TLSv1.2\\IP: 1.2.3.4"),
              Lines{"home.example.org (IPv4) [OK] 200 - 07.12.2026 03:17:42 Update erfolgreich | "
                    "SSL: X TLSv1.2 | IP: 1.2.3.4"});
    // A 401 changes two lines: the status line, and the IPv6 account tagged "[Fehler]".
    EXPECT_EQ(Show(&view, 401, 401, "+xn--mller-kva.example.org",
                   "401 Benutzername oder Passwort falsch"),
              (Lines{"Status: 401 Benutzername oder Passwort falsch",
                     "m\xC3\xBCller.example.org (IPv6) [Fehler] 401 Benutzername oder Passwort "
                     "falsch"}));
    EXPECT_EQ(Show(&view, 28, 0, nullptr, nullptr),
              Lines{"Meldung: An error has occurred - click here for details"});
    // Kind 27 changes no line.
    EXPECT_EQ(Show(&view, 27, 0, nullptr, nullptr), Lines{});
    EXPECT_EQ(Show(&view, 15, 0, nullptr, nullptr),
              Lines{"Status: Wait for the next message of the service ..."});
    EXPECT_EQ(view.Picture(),
              (Lines{"Status: Wait for the next message of the service ...",
                     "Meldung: An error has occurred - click here for details",
                     "home.example.org (IPv4) [OK] 200 - 07.12.2026 03:17:42 Update erfolgreich | "
                     "SSL: X TLSv1.2 | IP: 1.2.3.4",
                     "m\xC3\xBCller.example.org (IPv6) [Fehler] 401 Benutzername oder Passwort "
                     "falsch"}));
}

TEST(StatusView, AnAccountTheListLacksGetsItsItem) {
    StatusView view;
    // Kind 230 with a key the view lacks adds an account line for it, as IPv4 because the key has
    // no "+".
    EXPECT_EQ(Show(&view, 230, 0, "new.example.org", "Update new.example.org ..."),
              (Lines{"Status: Update new.example.org ...",
                     "new.example.org (IPv4) [-] Update new.example.org ..."}));
    // A key on a kind the list ignores adds nothing.
    EXPECT_EQ(Show(&view, 25, 0, "other.example.org", "Check IP other ..."),
              Lines{"Status: Check IP other ..."});
    // One status line and the one added account.
    EXPECT_EQ(view.Picture().size(), 2u);
    // An unknown kind: the window's words, the error picture.
    EXPECT_EQ(Show(&view, 0, 0, "new.example.org", "odd"),
              (Lines{"Status: Ein unbekannter Status wurde \xC3\xBC" "bergeben",
                     "new.example.org (IPv4) [Fehler] odd"}));
}

}  // namespace
