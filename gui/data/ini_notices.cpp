/*
 * Builds the German texts of the message dialog about a prog.ini that cannot be read. Both notices
 * share the opening line, a reason line chosen by Reason from the IniTextProblem, and the advice
 * that the program leaves the file and its backup alone. Backslashes in the texts are the dialog's
 * line breaks. SaveFailedNotice reads the problem recorded by the store's last failed read.
 */
#include "gui/data/ini_notices.h"

#include "gui/data/ini_store.h"

const char kTextInstallDateNotSaved[] =
    "Der Ordner 'data' ist nicht beschreibbar !\\Das Datum des ersten Starts konnte nicht in "
    "'prog.ini' gespeichert werden. Solange das nicht gelingt, gilt jeder Start als erster "
    "Start: Die Meldungen des Service werden nicht angezeigt und die Service Buttons bleiben "
    "gesperrt.";

namespace {

// The reason, as the line of its own that follows the file's name.
const char* Reason(IniTextProblem problem) {
    switch (problem) {
        case IniTextProblem::kUtf16:
            // kNone falls through to the empty string, so the reason line is then empty.
            return "Sie ist als Unicode (UTF-16) gespeichert.";
        case IniTextProblem::kNulByte:
            return "Sie enth\xE4lt Null-Bytes (z.B. nach einem Absturz).";
        case IniTextProblem::kNoSection:
            return "Sie enth\xE4lt keinen einzigen Abschnitt.";
        case IniTextProblem::kNone:
            break;
    }
    return "";
}

// Backslashes break the dialog's lines; only the last part wraps by itself.
const char kCannotRead[] = "Die Datei 'prog.ini' im Ordner 'data' kann nicht gelesen werden:\\";
const char kLeftAlone[] =
    "Das Programm ver\xE4ndert weder sie noch 'prog.ini.bak', die letzte gute Kopie. Speichern "
    "Sie 'prog.ini' als ANSI-Text oder ersetzen Sie sie durch 'prog.ini.bak'.";

}  // namespace

std::string UnreadableIniNotice(IniTextProblem problem) {
    // Only this start-up notice ends by saying that the program will end.
    return std::string(kCannotRead) + Reason(problem) + "\\" + kLeftAlone +
           " Das Programm wird beendet.";
}

std::string SaveFailedNotice(const IniStore& store, const char* otherwise) {
    // A save that failed for any reason other than an unreadable file, such as a write error,
    // shows the caller's own text.
    if (store.Problem() == IniTextProblem::kNone) return otherwise != nullptr ? otherwise : "";
    return std::string("Die \xC4nderung wurde nicht gespeichert !\\") + kCannotRead +
           Reason(store.Problem()) + "\\Sie wurde seit dem Programmstart ver\xE4ndert. " +
           kLeftAlone;
}
