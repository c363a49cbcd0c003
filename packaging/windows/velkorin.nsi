; The Windows installer: velkorin.exe and velkorin-cli.exe for the current user only, so no
; administrator rights are asked for. The README and velkorin-cli's manual as text beside them,
; a Start-menu folder with the program and both documents, velkorin-cli on the user's PATH when
; asked (the default), an uninstaller, and the uninstall key under HKCU that Windows' "Apps" list
; reads. An upgrade goes into the folder of the install it replaces. The machine's record of
; unfinished writes (%ProgramData%\Ovrenta\unfinished-writes) is made here, modifiable by every
; user, so that a write cut off under one user is finished under another.
;
; makensis -DVERSION=x.y.z -DBINDIR=<folder of the two .exe> -DDOCDIR=<folder of README.txt and
;   velkorin-cli.txt> -DOUTFILE=<installer> velkorin.nsi
Target amd64-unicode
!ifndef VERSION | BINDIR | DOCDIR | OUTFILE
  !error "give -DVERSION, -DBINDIR, -DDOCDIR and -DOUTFILE"
!endif

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Velkorin"

Name "Velkorin ${VERSION}"
; Our name where NSIS would show its own.
BrandingText "Velkorin ${VERSION}"
OutFile "${OUTFILE}"
RequestExecutionLevel user
InstallDir "$LOCALAPPDATA\Programs\Velkorin"
; An upgrade: the folder of the existing install, wherever it was put (/D= still wins).
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
SetCompressor /SOLID lzma
ManifestDPIAware true

!include "MUI2.nsh"
!include "FileFunc.nsh"
!include "LogicLib.nsh"
!include "StrFunc.nsh"
${StrStr}
${UnStrRep}
!define MUI_ICON "${NSISDIR}\Contrib\Graphics\Icons\modern-install.ico"
!define MUI_UNICON "${NSISDIR}\Contrib\Graphics\Icons\modern-uninstall.ico"
!insertmacro MUI_PAGE_COMPONENTS
; An upgrade asks no folder: it goes where the existing install is.
!define MUI_PAGE_CUSTOMFUNCTION_PRE SkipFolderOnUpgrade
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Korean"
!insertmacro MUI_LANGUAGE "English"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=0 "ProductName" "Velkorin"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileDescription" "Velkorin ${VERSION} Setup"
VIAddVersionKey /LANG=0 "LegalCopyright" "Velkorin maintainers"

Function .onInit
  ; Per user, whatever the account: the Start menu and the shortcuts are this user's.
  SetShellVarContext current
FunctionEnd

Function SkipFolderOnUpgrade
  ClearErrors
  ReadRegStr $0 HKCU "${UNINSTALL_KEY}" "InstallLocation"
  ${IfNot} ${Errors}
  ${AndIf} $0 != ""
  ${AndIf} ${FileExists} "$0\uninstall.exe"
    Abort
  ${EndIf}
FunctionEnd

Function un.onInit
  SetShellVarContext current
FunctionEnd

Section "$(SEC_Main)" SecMain
  SectionIn RO
  SetOutPath "$INSTDIR"
  File "${BINDIR}\velkorin.exe"
  File "${BINDIR}\velkorin-cli.exe"
  File "${DOCDIR}\README.txt"
  File "${DOCDIR}\velkorin-cli.txt"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateDirectory "$SMPROGRAMS\Velkorin"
  CreateShortcut "$SMPROGRAMS\Velkorin\Velkorin.lnk" "$INSTDIR\velkorin.exe"
  CreateShortcut "$SMPROGRAMS\Velkorin\README.lnk" "$INSTDIR\README.txt"
  CreateShortcut "$SMPROGRAMS\Velkorin\velkorin-cli manual.lnk" "$INSTDIR\velkorin-cli.txt"

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Velkorin"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "Velkorin maintainers"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\velkorin.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ; In kilobytes, as the "Apps" list shows it.
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0

  ; The machine's record of unfinished writes, shared by every user: the built-in Users group
  ; (by its SID, whatever the system's language calls it) may modify it and what is made in it.
  ReadEnvStr $0 ProgramData
  ${If} $0 != ""
    CreateDirectory "$0\Ovrenta\unfinished-writes"
    nsExec::ExecToLog '"$SYSDIR\icacls.exe" "$0\Ovrenta\unfinished-writes" /grant *S-1-5-32-545:(OI)(CI)M'
    Pop $1
  ${EndIf}
SectionEnd

; The user's own PATH (HKCU\Environment), so velkorin-cli runs from any console opened after.
; A PATH too long to read whole is left as it is: writing back a part would lose the rest.
Section "$(SEC_Path)" SecPath
  ClearErrors
  ReadRegStr $0 HKCU "Environment" "Path"
  ${If} ${Errors}
    ; Missing, or longer than this installer can hold: tell them apart.
    StrCpy $1 0
    StrCpy $3 ""
    ${Do}
      EnumRegValue $2 HKCU "Environment" $1
      ${If} $2 == ""
        ${Break}
      ${EndIf}
      ${If} $2 == "Path"
        StrCpy $3 "present"
      ${EndIf}
      IntOp $1 $1 + 1
    ${Loop}
    ${If} $3 == "present"
      DetailPrint "$(PATH_TooLong)"
      Return
    ${EndIf}
    StrCpy $0 ""
  ${EndIf}
  ${StrStr} $1 ";$0;" ";$INSTDIR;"
  ${If} $1 != ""
    Return
  ${EndIf}
  ${If} $0 == ""
    StrCpy $0 "$INSTDIR"
  ${Else}
    StrCpy $0 "$0;$INSTDIR"
  ${EndIf}
  WriteRegExpandStr HKCU "Environment" "Path" $0
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "AddedToPath" 1
  SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=5000
SectionEnd

Section "Uninstall"
  ; Only what the installer put there: a folder the user chose may hold other files, and the
  ; program's saved settings stay for the next install.
  Delete "$INSTDIR\velkorin.exe"
  Delete "$INSTDIR\velkorin-cli.exe"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\velkorin-cli.txt"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\Velkorin\Velkorin.lnk"
  Delete "$SMPROGRAMS\Velkorin\README.lnk"
  Delete "$SMPROGRAMS\Velkorin\velkorin-cli manual.lnk"
  RMDir "$SMPROGRAMS\Velkorin"

  ; The PATH entry of this folder, whichever folder it is and whether or not the uninstall key
  ; still says this installer added it (an earlier copy's key may be gone): the folder is gone,
  ; so an entry naming it leads nowhere.
  ClearErrors
  ReadRegStr $0 HKCU "Environment" "Path"
  ${IfNot} ${Errors}
    ; Between semicolons on both sides, so a longer folder that starts the same stays; with or
    ; without a trailing backslash.
    StrCpy $1 ";$0;"
    ${UnStrRep} $1 $1 ";$INSTDIR;" ";"
    ${UnStrRep} $1 $1 ";$INSTDIR\;" ";"
    ; Take the added semicolons off again.
    StrCpy $1 $1 "" 1
    StrCpy $1 $1 -1
    ${If} $1 != $0
      ${If} $1 == ""
        DeleteRegValue HKCU "Environment" "Path"
      ${Else}
        WriteRegExpandStr HKCU "Environment" "Path" $1
      ${EndIf}
      SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=5000
    ${EndIf}
  ${EndIf}
  ; The records of unfinished writes stay (they may be other users' or another install's); the
  ; folder goes only when empty.
  ReadEnvStr $0 ProgramData
  ${If} $0 != ""
    RMDir "$0\Ovrenta\unfinished-writes"
    RMDir "$0\Ovrenta"
  ${EndIf}
  ; The uninstall key only when it is this copy's: another copy's key stays with it.
  ClearErrors
  ReadRegStr $0 HKCU "${UNINSTALL_KEY}" "InstallLocation"
  ${If} ${Errors}
  ${OrIf} $0 == $INSTDIR
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
  ${EndIf}
SectionEnd

LangString SEC_Main ${LANG_KOREAN} "Velkorin"
LangString SEC_Main ${LANG_ENGLISH} "Velkorin"
LangString SEC_Path ${LANG_KOREAN} "velkorin-cli를 PATH에 추가"
LangString SEC_Path ${LANG_ENGLISH} "Add velkorin-cli to my PATH"
LangString PATH_TooLong ${LANG_KOREAN} "PATH가 너무 길어 안전하게 바꿀 수 없습니다. $INSTDIR을(를) 직접 더하십시오."
LangString PATH_TooLong ${LANG_ENGLISH} "Your PATH is too long to change safely; add $INSTDIR to it by hand."
LangString DESC_Main ${LANG_KOREAN} "설정 창, velkorin-cli, README와 velkorin-cli 설명서"
LangString DESC_Main ${LANG_ENGLISH} "The window, velkorin-cli, the README and velkorin-cli's manual"
LangString DESC_Path ${LANG_KOREAN} "어느 명령 창에서나 velkorin-cli를 실행할 수 있게 사용자 PATH에 설치 폴더를 더합니다"
LangString DESC_Path ${LANG_ENGLISH} "Adds the install folder to your PATH, so velkorin-cli runs from any console"
!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
  !insertmacro MUI_DESCRIPTION_TEXT ${SecMain} $(DESC_Main)
  !insertmacro MUI_DESCRIPTION_TEXT ${SecPath} $(DESC_Path)
!insertmacro MUI_FUNCTION_DESCRIPTION_END
