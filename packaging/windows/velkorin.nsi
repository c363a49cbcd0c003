; The Windows installer: velkorin.exe and velkorin-cli.exe for the current user only, so no
; administrator rights are asked for. A Start-menu entry, an uninstaller, and the uninstall key
; under HKCU that Windows' "Apps" list reads.
;
; makensis -DVERSION=x.y.z -DBINDIR=<folder of the two .exe> -DOUTFILE=<installer> velkorin.nsi
Target amd64-unicode
!ifndef VERSION | BINDIR | OUTFILE
  !error "give -DVERSION, -DBINDIR and -DOUTFILE"
!endif

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Velkorin"

Name "Velkorin ${VERSION}"
OutFile "${OUTFILE}"
RequestExecutionLevel user
InstallDir "$LOCALAPPDATA\Programs\Velkorin"
SetCompressor /SOLID lzma
ManifestDPIAware true

!include "MUI2.nsh"
!define MUI_ICON "${NSISDIR}\Contrib\Graphics\Icons\modern-install.ico"
!define MUI_UNICON "${NSISDIR}\Contrib\Graphics\Icons\modern-uninstall.ico"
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

Function un.onInit
  SetShellVarContext current
FunctionEnd

Section "Velkorin"
  SetOutPath "$INSTDIR"
  File "${BINDIR}\velkorin.exe"
  File "${BINDIR}\velkorin-cli.exe"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortcut "$SMPROGRAMS\Velkorin.lnk" "$INSTDIR\velkorin.exe"

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Velkorin"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "Velkorin maintainers"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\velkorin.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  ; Only what the installer put there: a folder the user chose may hold other files, and the
  ; program's saved settings stay for the next install.
  Delete "$INSTDIR\velkorin.exe"
  Delete "$INSTDIR\velkorin-cli.exe"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\Velkorin.lnk"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
