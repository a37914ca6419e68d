// The names both programs share: the product, its service, its pipe and window, and the
// files of an installation. Written once here, so the service, the window and the key
// generator cannot drift apart.
#pragma once

// The product's name: the service's name and display name, the window's title, the tray
// tip, the user agent of the service's requests and the caption of the program's notices.
constexpr char kProductName[] = "Vorlanek RevEve Updater";
constexpr const char* kServiceName = kProductName;
constexpr const char* kWindowTitle = kProductName;
constexpr char kServiceDescription[] = "Vorlanek RevEve Updater f\xFCr IPV4 und IPV6";

// The configuration program's status pipe, served by it and called by the service.
constexpr char kStatusPipeName[] = "\\\\.\\pipe\\vorlanekdyndnsupdater";

// The configuration program's single-instance mutex, seen from every session.
constexpr char kProgramMutexName[] = "Global\\Vorlanek-RevEve-Updater";

// The files of an installation, each after the installation folder.
constexpr char kIniFileName[] = "\\data\\prog.ini";
constexpr char kIniBackupSuffix[] = ".bak";  // prog.ini.bak, the copy made after each save
constexpr char kKeyFileName[] = "\\data\\key.crt";
constexpr char kDataFolderName[] = "\\data";
constexpr char kKeyFileInDataFolder[] = "\\key.crt";
constexpr char kLogFileName[] = "\\logfiles\\service.log";
constexpr char kHelpFileName[] = "\\help\\help.chm";
constexpr char kServiceProgramName[] = "\\service.exe";

// An IPv6 account's section is its domain name after this one character.
constexpr char kIpv6SectionPrefix = '+';
