#include "gui/data/ini_notices.h"

#include <gtest/gtest.h>

#include <string>

#include "gui/data/ini_store.h"
#include "gui/shell/message_dialog.h"
#include "temp_dir.h"

namespace {

// The notice as the dialog shows it: within its text field and without a line so wide that
// the box would outgrow the screen (only the text after the last backslash is wrapped).
void ExpectFitsTheDialog(const std::string& text) {
    SCOPED_TRACE(text);
    EXPECT_LT(text.size(), kDialogTextSize);
    for (const std::string& line : SplitDialogLines(text.c_str())) EXPECT_LE(line.size(), 90u);
}

TEST(IniNotices, NameTheFileTheReasonAndTheBackupAndFitTheDialog) {
    const struct {
        IniTextProblem problem;
        const char* reason;
    } rows[] = {{IniTextProblem::kUtf16, "Unicode (UTF-16)"},
                {IniTextProblem::kNulByte, "Null-Bytes"},
                {IniTextProblem::kNoSection, "keinen einzigen Abschnitt"}};
    TempDir dir;
    for (const auto& row : rows) {
        const std::string atStart = UnreadableIniNotice(row.problem);
        ExpectFitsTheDialog(atStart);
        EXPECT_NE(atStart.find("'prog.ini' im Ordner 'data'"), std::string::npos);
        EXPECT_NE(atStart.find(row.reason), std::string::npos);
        EXPECT_NE(atStart.find("'prog.ini.bak', die letzte gute Kopie"), std::string::npos);
        EXPECT_NE(atStart.find("Das Programm wird beendet."), std::string::npos);

        // The same file refused at a save instead.
        const std::string bytes = row.problem == IniTextProblem::kUtf16     ? "\xFF\xFE"
                                  : row.problem == IniTextProblem::kNulByte ? std::string(4, '\0')
                                                                            : "k=1";
        dir.Put("data/prog.ini", bytes);
        IniStore store;
        EXPECT_FALSE(store.Load(dir.Path().c_str()));
        const std::string atSave = SaveFailedNotice(store, "other");
        ExpectFitsTheDialog(atSave);
        EXPECT_EQ(atSave.find("Die \xC4nderung wurde nicht gespeichert !"), 0u);
        EXPECT_NE(atSave.find(row.reason), std::string::npos);
        EXPECT_NE(atSave.find("'prog.ini.bak'"), std::string::npos);
    }
    ExpectFitsTheDialog(kTextInstallDateNotSaved);

    // Any other failure keeps the caller's own notice.
    IniStore store;
    EXPECT_EQ(SaveFailedNotice(store, "other"), "other");
    EXPECT_EQ(SaveFailedNotice(store, nullptr), "");
}

}  // namespace
