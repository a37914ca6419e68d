// The main window as it is laid out and found from outside (the tests, the probe, the desktop
// tools): its class and size, the controls' identifiers and the tray's numbers.
#pragma once

constexpr char kFormClass[] = "TForm1";
constexpr int kFormWidth = 491;
constexpr int kFormHeight = 362;

// The notification icon's number and its callback message (WM_USER + 101); the callback's
// second parameter is the mouse message over the icon.
constexpr unsigned int kTrayIconId = 1225;
constexpr unsigned int WM_TRAYNOTIFY = 0x0400 + 101;

// Control identifiers (the window's children can be found by them).
enum ControlId : int {
    kIdEdit1 = 101,
    kIdEdit2,
    kIdEdit3,
    kIdComboBox1,
    kIdCheckBox1,
    kIdStaticText1,
    kIdStaticText2,
    kIdStaticText3,
    kIdStaticText4,
    kIdStaticText5,
    kIdListView1,
    kIdTreeView1,
    kIdPanel1,
    kIdLabel2,
    kIdLabel4,
    kIdLabel6,
    kIdImage1 = 201,  // Image1 ... Image11 are 201 ... 211
    kIdButtonInstall = 301,
    kIdButtonUninstall,
    kIdButtonStart,
    kIdButtonStop,
    kIdButtonSave,
    kIdButtonDelete,
};

// Image n's identifier.
constexpr int ImageId(int number) { return kIdImage1 + number - 1; }

// ListView1 keeps each account in three columns (only the caption is shown).
enum AccountColumn : int {
    kCaptionColumn,  // the section name without its "+"
    kStatusColumn,   // the last status text
    kKeyColumn,      // the section name as stored
};
