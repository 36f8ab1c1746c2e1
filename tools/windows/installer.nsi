; VELMOR's per-user installer for 64-bit Windows. make-installer.sh compiles it
; from the staged package folder, with these definitions:
;   VERSION, PUBLISHER, ICON, OUTFILE, ESTIMATED_SIZE (KiB) and LISTS, the folder
;   of the generated install.nsh (File lines) and uninstall.nsh (what to remove).
; No administrator rights: the program goes into the user's own programs folder
; and the entry into the user's own list of installed programs.

; A 64-bit installer for a 64-bit program: it needs no 32-bit Windows layer
; (Wine's included), and 32-bit Windows refuses it before it starts.
Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel user
SetCompressor /SOLID lzma
; A file that cannot be written stops the install instead of being skipped,
; also in silent mode, so a half-new installation is never reported as done.
AllowSkipFiles off

!include MUI2.nsh
!include LogicLib.nsh

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\VELMOR"
!define UNINSTALLER "uninstall.exe"
; Where VELMOR keeps each run's log (Qt's local application data folder), which
; is the user's, not the installation's.
!define RUN_LOGS "$LOCALAPPDATA\velmor\logs"

Name "VELMOR ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\VELMOR"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "VELMOR ${VERSION}"
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "VELMOR"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileDescription" "VELMOR ${VERSION} Setup"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "VELMOR maintainers; the notices of the parts of others are in its licenses folder"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING

!define MUI_WELCOMEPAGE_TEXT "Setup will install VELMOR ${VERSION} for you alone, in your own programs folder; it needs no administrator rights.$\r$\n$\r$\nAn installed earlier version is removed first. Your run logs are kept.$\r$\n$\r$\nClick Next to continue."
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\velmor.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Start VELMOR"
!insertmacro MUI_PAGE_FINISH

!define MUI_UNCONFIRMPAGE_TEXT_TOP "VELMOR ${VERSION} will be removed from the folder below: exactly the files its setup installed, its Start-menu shortcut and its entry in your installed programs.$\r$\n$\r$\nYour run logs in ${RUN_LOGS} are kept."
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "English"

Var NotRemoved

; Setup and the uninstaller exit with this when VELMOR is running and nothing was
; changed: close it and run them again.
!define EXIT_VELMOR_RUNNING 3

; Waits, with Retry and Cancel, until PROGRAM (velmor.exe or velmor-cli.exe) no
; longer runs from FOLDER. Windows lets no one write to the file of a running
; program, so opening it for writing (and changing nothing) tells. Cancel, and
; silent mode, end with EXIT_VELMOR_RUNNING before anything is removed.
!macro WaitUntilClosed FOLDER PROGRAM
    ${Do}
        ${IfNot} ${FileExists} "${FOLDER}\${PROGRAM}"
            ${Break}
        ${EndIf}
        ClearErrors
        FileOpen $R9 "${FOLDER}\${PROGRAM}" a
        ${IfNot} ${Errors}
            FileClose $R9
            ${Break}
        ${EndIf}
        DetailPrint "VELMOR is running from ${FOLDER}; nothing was changed."
        MessageBox MB_ICONEXCLAMATION|MB_RETRYCANCEL "VELMOR is running. Close VELMOR first, then click Retry.$\r$\n$\r$\nNothing has been changed yet." /SD IDCANCEL IDRETRY +3
        SetErrorLevel ${EXIT_VELMOR_RUNNING}
        Quit
    ${Loop}
!macroend

; Before the first page: the folder an earlier version was installed in.
Function .onInit
    !insertmacro WaitUntilClosed "$INSTDIR" velmor.exe
    !insertmacro WaitUntilClosed "$INSTDIR" velmor-cli.exe
FunctionEnd

Function un.onInit
    !insertmacro WaitUntilClosed "$INSTDIR" velmor.exe
    !insertmacro WaitUntilClosed "$INSTDIR" velmor-cli.exe
FunctionEnd

; An earlier installation is removed by its own uninstaller, which knows the
; files that version installed; a file it cannot remove stops this setup before
; anything new is written.
Function RemoveEarlierVersion
    ReadRegStr $0 HKCU "${UNINSTALL_KEY}" "InstallLocation"
    ${If} $0 == ""
    ${OrIfNot} ${FileExists} "$0\${UNINSTALLER}"
        Return
    ${EndIf}
    ReadRegStr $1 HKCU "${UNINSTALL_KEY}" "DisplayVersion"
    ; It may have been started since setup began.
    !insertmacro WaitUntilClosed "$0" velmor.exe
    !insertmacro WaitUntilClosed "$0" velmor-cli.exe
    DetailPrint "Removing VELMOR $1 from $0"
    ClearErrors
    ; _?= runs it in place and waits for it; it cannot delete itself there.
    ExecWait '"$0\${UNINSTALLER}" /S _?=$0' $2
    ${If} ${Errors}
    ${OrIf} $2 <> 0
        MessageBox MB_ICONSTOP "The installed VELMOR $1 in $0 could not be removed completely. Close VELMOR and run this setup again." /SD IDOK
        SetErrorLevel 2
        Abort "VELMOR $1 could not be removed; nothing was installed."
    ${EndIf}
    Delete "$0\${UNINSTALLER}"
    RMDir "$0"
FunctionEnd

Section "VELMOR" SectionVelmor
    SectionIn RO
    ; Also where no earlier version is registered: its files cannot be replaced while it runs.
    !insertmacro WaitUntilClosed "$INSTDIR" velmor.exe
    !insertmacro WaitUntilClosed "$INSTDIR" velmor-cli.exe
    Call RemoveEarlierVersion
    !include "${LISTS}/install.nsh"
    SetOutPath "$INSTDIR"
    WriteUninstaller "$INSTDIR\${UNINSTALLER}"
    CreateShortcut "$SMPROGRAMS\VELMOR.lnk" "$INSTDIR\velmor.exe" "" "$INSTDIR\velmor.exe" 0

    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "VELMOR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\velmor.exe,0"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" ${ESTIMATED_SIZE}
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; Removes one installed file, counting a failure; a file that is already gone is none.
!macro RemoveInstalledFile NAME
    ClearErrors
    Delete "$INSTDIR\${NAME}"
    ${If} ${Errors}
        DetailPrint "Could not remove $INSTDIR\${NAME}"
        IntOp $NotRemoved $NotRemoved + 1
    ${EndIf}
!macroend

; Removes an installed folder only once it is empty: whatever else is in it is the user's.
!macro RemoveInstalledFolder NAME
    RMDir "$INSTDIR\${NAME}"
!macroend

Section "Uninstall"
    ; Nothing is removed while VELMOR runs, rather than all but the files in use;
    ; it may have been started since the uninstaller began.
    !insertmacro WaitUntilClosed "$INSTDIR" velmor.exe
    !insertmacro WaitUntilClosed "$INSTDIR" velmor-cli.exe
    StrCpy $NotRemoved 0
    !include "${LISTS}/uninstall.nsh"
    ${If} $NotRemoved <> 0
        ; The entry and the uninstaller stay, so the removal can be run again.
        DetailPrint "$NotRemoved file(s) could not be removed; close VELMOR and uninstall again."
        MessageBox MB_ICONSTOP "$NotRemoved file(s) in $INSTDIR could not be removed. Close VELMOR and uninstall it again." /SD IDOK
        SetErrorLevel 2
        Return
    ${EndIf}
    Delete "$SMPROGRAMS\VELMOR.lnk"
    Delete "$INSTDIR\${UNINSTALLER}"
    RMDir "$INSTDIR"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
    DetailPrint "Your run logs in ${RUN_LOGS} are kept."
SectionEnd
