#!/usr/bin/env python3
"""What the help's quote check finds and what it lets pass (help_quotes.py)."""

import unittest

import help_quotes

# Program texts as help_quotes.c_string_literals gives them from the C++ sources below.
SOURCE = r'''
// A comment with "a quote" and 'a' character is no text.
const char kDone[] = "Der Service '%s' wurde erfolgreich gestartet";
const char kWelcome[] =
    "Sie haben den '%s' zum ersten mal gestartet.\\Schliessen Sie dieses "  /* joined */
    "Fenster.";
void F() {
    Log("550 Es konnte keine g\xFCltige IPV4 Adresse ermittelt werden\r\n");
    Status("Ein unbekannter Status wurde \xFC" "bergeben", '"');
    Log("%l Update: %s failed - updates are closed one hour");
}
'''
SCRIPT = r'''MessageBox MB_RETRYCANCEL \
    "Bitte schließen Sie zuerst das Programm ${PRODUCT}." /SD IDCANCEL
'''


def texts():
    return help_quotes.c_string_literals(SOURCE) + help_quotes.nsis_strings(SCRIPT)


def problems(body):
    found, _ = help_quotes.check_page("seite.html", "<html><body>%s</body></html>" % body,
                                      texts())
    return found


class ProgramTexts(unittest.TestCase):
    def test_literals_are_joined_and_decoded(self):
        t = texts()
        self.assertIn("Sie haben den '%s' zum ersten mal gestartet.\\Schliessen Sie dieses "
                      "Fenster.", t)
        self.assertIn("550 Es konnte keine gültige IPV4 Adresse ermittelt werden\r\n", t)
        self.assertIn("Ein unbekannter Status wurde übergeben", t)
        self.assertIn("Bitte schließen Sie zuerst das Programm ${PRODUCT}.", t)
        self.assertFalse(any("a quote" in x for x in t), t)

    def test_the_real_sources_hold_the_programs_texts(self):
        import os
        root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
        t = help_quotes.program_texts(root)
        for text in ["Das Programm ist bereits aktiv. Es kann nicht erneut gestartet werden !",
                     "Wait for messages of the service ...", "LoadIniData() error %l\r\n"]:
            with self.subTest(text=text):
                self.assertIn(text, t)


class Quotes(unittest.TestCase):
    def test_table(self):
        # (page body, whether it passes)
        rows = [
            ('<p class="programmtext">Der Service \'<span class="wert">Vorlanek RevEve '
             'Updater</span>\' wurde erfolgreich gestartet</p>', True),
            # One letter changed, a word added, a value where the text has none.
            ('<p class="programmtext">Der Service \'<span class="wert">X</span>\' wurde '
             'erfolgreich gestarted</p>', False),
            ('<p class="programmtext">Der Service \'<span class="wert">X</span>\' wurde '
             'jetzt erfolgreich gestartet</p>', False),
            ('<span class="programmtext">Der Service \'Vorlanek RevEve Updater\' wurde '
             'erfolgreich gestartet</span>', False),
            # Placeholders, umlauts, and a part of a longer text.
            ('<td class="programmtext"><i>Code</i> Update: <i>Domain</i> failed - updates are '
             'closed one hour</td>', True),
            ('<span class="programmtext">550 Es konnte keine gültige IPV4 Adresse ermittelt '
             'werden</span>', True),
            ('<span class="programmtext">550 Es konnte keine gueltige IPV4 Adresse ermittelt '
             'werden</span>', False),
            ('<span class="programmtext">Ein unbekannter Status wurde\n   übergeben</span>', True),
            # The dialog's line break is <br>; a space is not one.
            ('<p class="programmtext">Sie haben den \'<i>Programm</i>\' zum ersten mal '
             'gestartet.<br>\nSchliessen Sie dieses Fenster.</p>', True),
            ('<p class="programmtext">Sie haben den \'<i>Programm</i>\' zum ersten mal '
             'gestartet. Schliessen Sie dieses Fenster.</p>', False),
            # The installer's texts, its ${PRODUCT} filled in.
            ('<span class="programmtext">Bitte schließen Sie zuerst das Programm <span '
             'class="wert">Vorlanek RevEve Updater</span>.</span>', True),
            # Texts outside a quote are the help's own.
            ('<p>Der Service wurde gestartet.</p>', True),
        ]
        for body, passes in rows:
            with self.subTest(body=body):
                found = problems(body)
                self.assertEqual(found == [], passes, found)

    def test_a_failing_quote_names_page_line_and_the_nearest_text(self):
        found = problems('<span class="programmtext">Ein unbekannter Status wurde '
                         'uebergeben</span>')
        self.assertEqual(len(found), 1, found)
        self.assertIn("seite.html line 1", found[0])
        self.assertIn("nearest: 'Ein unbekannter Status wurde übergeben'", found[0])

    def test_faulty_markup(self):
        rows = [
            '<p class="programmtext">Der Service <span class="programmtext">x</span></p>',
            '<p class="programmtext"> </p>',
            '<p class="programmtext"><i>a <i>b</i></i></p>',
        ]
        for body in rows:
            with self.subTest(body=body):
                self.assertNotEqual(problems(body), [])


if __name__ == "__main__":
    unittest.main()
