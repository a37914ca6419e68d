; The installer of Vorlanek RevEve Updater: one setup.exe that installs, upgrades in place and
; carries its uninstaller. makensis gets the built files as defines (cmake/installer.cmake):
;   VERSION OUTFILE SERVICE_EXE PROJECT_EXE KEYGEN_EXE SSL_DLL CRYPTO_DLL OPENSSL_LICENSE
;   HELP_CHM PROG_INI CACERT
Unicode true
; Users look for setup.exe by that name; Windows applies its shims to such names, which is harmless.
!pragma warning disable 9000
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!include "MUI2.nsh"
!include "LogicLib.nsh"

!define PRODUCT "Vorlanek RevEve Updater"
!define SERVICE_NAME "Vorlanek RevEve Updater"
; The configuration program's single-instance mutex, exactly as it creates it: one copy per
; machine, so a copy in any user's session counts.
!define GUI_MUTEX "Global\Vorlanek-RevEve-Updater"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"
; Service states of QueryServiceStatus; 0 stands for "not registered".
!define SERVICE_STOPPED 1

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES\${PRODUCT}"
; An upgrade goes where the installed version is.
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${PRODUCT} ${VERSION}"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1031 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1031 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1031 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1031 "FileDescription" "${PRODUCT} Setup"
VIAddVersionKey /LANG=1031 "CompanyName" "Vorlanek"
VIAddVersionKey /LANG=1031 "LegalCopyright" "Vorlanek"

!define MUI_ABORTWARNING
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\vorlanek_project.exe"
!define MUI_FINISHPAGE_RUN_NOTCHECKED
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "German"

Var ServiceWasRunning

; Pushes the service's state: 0 when it is not registered, else SERVICE_STOPPED,
; SERVICE_RUNNING, ... (the Windows service states).
!macro ServiceState un
Function ${un}ServiceState
    Push $0
    Push $1
    Push $2
    Push $3
    StrCpy $3 0
    System::Call 'advapi32::OpenSCManager(p 0, p 0, i 1) p .r0'   ; SC_MANAGER_CONNECT
    ${If} $0 P<> 0
        System::Call 'advapi32::OpenService(p r0, t "${SERVICE_NAME}", i 4) p .r1'   ; QUERY_STATUS
        ${If} $1 P<> 0
            System::Call '*(i, i, i, i, i, i, i) p .r2'
            System::Call 'advapi32::QueryServiceStatus(p r1, p r2) i .r3'
            ${If} $3 <> 0
                System::Call '*$2(i, i .r3)'
            ${EndIf}
            System::Free $2
            System::Call 'advapi32::CloseServiceHandle(p r1)'
        ${EndIf}
        System::Call 'advapi32::CloseServiceHandle(p r0)'
    ${EndIf}
    Pop $2
    Pop $1
    Pop $0
    Exch $3
FunctionEnd
!macroend
!insertmacro ServiceState ""
!insertmacro ServiceState "un."

; The registered service is started again a minute after its first and its second crash; the
; count is reset after a day without one (as service.exe -i and "Install Service" set it).
Function SetServiceRecovery
    Push $0
    Push $1
    Push $2
    Push $3
    Push $4
    System::Call 'advapi32::OpenSCManager(p 0, p 0, i 1) p .r0'   ; SC_MANAGER_CONNECT
    ${If} $0 P<> 0
        ; SERVICE_CHANGE_CONFIG | SERVICE_START: restarting is an action that needs both.
        System::Call 'advapi32::OpenService(p r0, t "${SERVICE_NAME}", i 0x12) p .r1'
        ${If} $1 P<> 0
            ; Three SC_ACTIONs: restart after 60 s, restart after 60 s, then none.
            System::Call '*(i 1, i 60000, i 1, i 60000, i 0, i 0) p .r2'
            ; SERVICE_FAILURE_ACTIONS: reset period 86400 s, no reboot message, no command.
            System::Call '*(i 86400, p 0, p 0, i 3, p r2) p .r3'
            System::Call 'advapi32::ChangeServiceConfig2(p r1, i 2, p r3) i .r4'   ; FAILURE_ACTIONS
            ${If} $4 = 0
                DetailPrint "Der Neustart des Dienstes nach einem Absturz konnte nicht eingerichtet werden."
            ${EndIf}
            System::Free $3
            System::Free $2
            System::Call 'advapi32::CloseServiceHandle(p r1)'
        ${EndIf}
        System::Call 'advapi32::CloseServiceHandle(p r0)'
    ${EndIf}
    Pop $4
    Pop $3
    Pop $2
    Pop $1
    Pop $0
FunctionEnd

; Waits up to 30 seconds until the service's state is the one given (0: gone).
!macro WaitForServiceState un state
    Push $R0
    StrCpy $R0 0
    ${Do}
        Call ${un}ServiceState
        Pop $R1
        ${If} $R1 = ${state}
            ${Break}
        ${EndIf}
        IntOp $R0 $R0 + 1
        ${If} $R0 > 60
            ${Break}
        ${EndIf}
        Sleep 500
    ${Loop}
    Pop $R0
!macroend

; The configuration program must not run while its files are replaced or removed. A copy of
; another user's session may refuse us access to its mutex (ERROR_ACCESS_DENIED, 5): it runs too.
!macro RefuseWhileProgramRuns
    ${Do}
        System::Call 'kernel32::OpenMutex(i 0x00100000, i 0, t "${GUI_MUTEX}") p .r0 ?e'
        Pop $1
        ${If} $0 P= 0
        ${AndIf} $1 <> 5
            ${Break}
        ${EndIf}
        ${If} $0 P<> 0
            System::Call 'kernel32::CloseHandle(p r0)'
        ${EndIf}
        MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION \
            "Bitte schließen Sie zuerst das Programm ${PRODUCT}." /SD IDCANCEL IDRETRY +2
        Abort
    ${Loop}
!macroend

Function .onInit
    UserInfo::GetAccountType
    Pop $0
    ${If} $0 != "Admin"
        MessageBox MB_OK|MB_ICONSTOP \
            "Für die Installation sind Administratorrechte nötig." /SD IDOK
        SetErrorLevel 740   ; ERROR_ELEVATION_REQUIRED
        Quit
    ${EndIf}
    SetShellVarContext all
FunctionEnd

Section "Install"
    !insertmacro RefuseWhileProgramRuns

    ; An upgrade over a running service: stop it with its own switch, so its files can be
    ; replaced, and start it again at the end.
    StrCpy $ServiceWasRunning 0
    Call ServiceState
    Pop $0
    ${If} $0 <> 0
    ${AndIf} $0 <> ${SERVICE_STOPPED}
    ${AndIf} ${FileExists} "$INSTDIR\service.exe"
        StrCpy $ServiceWasRunning 1
        DetailPrint "Der Dienst wird angehalten ..."
        nsExec::ExecToLog '"$INSTDIR\service.exe" -s'
        Pop $0
        !insertmacro WaitForServiceState "" ${SERVICE_STOPPED}
        ; The stopped service's process may still be ending.
        Sleep 1000
    ${EndIf}

    SetOutPath "$INSTDIR"
    SetOverwrite on
    File "/oname=service.exe" "${SERVICE_EXE}"
    File "/oname=vorlanek_project.exe" "${PROJECT_EXE}"
    File "/oname=libssl-1_1.dll" "${SSL_DLL}"
    File "/oname=libcrypto-1_1.dll" "${CRYPTO_DLL}"
    File "/oname=OpenSSL-LICENSE.txt" "${OPENSSL_LICENSE}"
    SetOutPath "$INSTDIR\help"
    File "/oname=help.chm" "${HELP_CHM}"
    CreateDirectory "$INSTDIR\logfiles"

    SetOutPath "$INSTDIR\data"
    ; The trust anchors follow the installer, so an upgrade brings a current list.
    File "/oname=cacert.pem" "${CACERT}"
    ; The user's settings and key are never replaced: a new key would make every stored
    ; credential unreadable.
    ${IfNot} ${FileExists} "$INSTDIR\data\prog.ini"
        File "/oname=prog.ini" "${PROG_INI}"
    ${EndIf}
    ; keygen makes key.crt when there is none (an existing one is kept) and, at every install
    ; and upgrade, leaves data\ to SYSTEM and the administrators: the key and the scrambled
    ; credentials are no longer readable by every local user.
    InitPluginsDir
    File "/oname=$PLUGINSDIR\keygen.exe" "${KEYGEN_EXE}"
    SetOutPath "$INSTDIR"
    nsExec::ExecToLog '"$PLUGINSDIR\keygen.exe" "$INSTDIR"'
    Pop $0
    ${If} $0 == "3"
        MessageBox MB_OK|MB_ICONEXCLAMATION \
            "Die Rechte des Ordners $INSTDIR\data konnten nicht gesetzt werden. Andere Benutzer dieses PCs können Ihre Zugangsdaten dort lesen." \
            /SD IDOK
    ${ElseIf} $0 != "0"
    ${AndIf} $0 != "1"
        MessageBox MB_OK|MB_ICONSTOP \
            "Der Schlüssel data\key.crt konnte nicht erzeugt werden (Fehler $0)." /SD IDOK
        SetErrorLevel 2
        Abort
    ${EndIf}

    CreateShortCut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\vorlanek_project.exe"

    WriteUninstaller "$INSTDIR\uninstall.exe"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Vorlanek"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\vorlanek_project.exe"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1

    ; A service registered by an earlier version gets the recovery actions too.
    Call SetServiceRecovery

    ${If} $ServiceWasRunning = 1
        DetailPrint "Der Dienst wird wieder gestartet ..."
        nsExec::ExecToLog '"$INSTDIR\service.exe" -r'
        Pop $0
    ${EndIf}
SectionEnd

Function un.onInit
    UserInfo::GetAccountType
    Pop $0
    ${If} $0 != "Admin"
        MessageBox MB_OK|MB_ICONSTOP \
            "Für die Deinstallation sind Administratorrechte nötig." /SD IDOK
        SetErrorLevel 740
        Quit
    ${EndIf}
    SetShellVarContext all
FunctionEnd

Section "Uninstall"
    !insertmacro RefuseWhileProgramRuns

    ; The service's own switch stops it when it runs and removes it from the service manager.
    Call un.ServiceState
    Pop $0
    ${If} $0 <> 0
        DetailPrint "Der Dienst wird angehalten und entfernt ..."
        nsExec::ExecToLog '"$INSTDIR\service.exe" -u'
        Pop $0
        !insertmacro WaitForServiceState "un." 0
        Sleep 1000
    ${EndIf}

    Delete "$SMPROGRAMS\${PRODUCT}.lnk"
    Delete "$INSTDIR\service.exe"
    Delete "$INSTDIR\vorlanek_project.exe"
    Delete "$INSTDIR\libssl-1_1.dll"
    Delete "$INSTDIR\libcrypto-1_1.dll"
    Delete "$INSTDIR\OpenSSL-LICENSE.txt"
    RMDir /r "$INSTDIR\help"
    RMDir /r "$INSTDIR\logfiles"

    ; data\ holds the user's accounts and the key that reads them: only on request, never in a
    ; silent uninstall.
    ${If} ${FileExists} "$INSTDIR\data\*.*"
        MessageBox MB_YESNO|MB_ICONQUESTION|MB_DEFBUTTON2 \
            "Sollen auch Ihre Konten und Ihr Schlüssel (der Ordner $INSTDIR\data) gelöscht werden?" \
            /SD IDNO IDNO keep_data
        RMDir /r "$INSTDIR\data"
        keep_data:
    ${EndIf}

    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
