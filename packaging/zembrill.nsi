; SPDX-License-Identifier: Apache-2.0
; The Windows installer: zembrill.exe and zembrill-cli.exe in
; Program Files\Zembrill, a Start-menu shortcut to the window for all users,
; and an uninstaller listed under Apps & features. /S installs or uninstalls
; without a question; /D=FOLDER (last on the line) installs elsewhere.
;
; scripts/package.sh makes it: makensis /DVERSION=0.1.0 /DPROGRAMS=folder
; /DICON=zembrill.ico /DLICENSE=LICENSE.txt /DNOTICES=folder
; /DOUTFILE=zembrill-0.1.0-setup.exe zembrill.nsi (LICENSE: the licence's
; text with Windows line ends, shown on the first page and installed beside
; the programs; NOTICES: the folder of NOTICE-nlohmann-json.txt and
; NOTICE-mingw-w64.txt, the notices of the libraries linked into them)
!ifndef VERSION | PROGRAMS | ICON | LICENSE | NOTICES | OUTFILE
  !error "define VERSION, PROGRAMS, ICON, LICENSE, NOTICES and OUTFILE with /D"
!endif

; A 64-bit installer for 64-bit programs: it starts on no other Windows, and
; it runs where only 64-bit programs can (Wine without its 32-bit half).
Target amd64-unicode
ManifestDPIAware true
SetCompressor /SOLID lzma
RequestExecutionLevel admin
; The same sources give the same installer: no file's time is stored (the
; installed files take the time of their installation), and makensis adds
; no time of its own. scripts/test-packages.sh makes it twice and compares.
SetDateSave off

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Zembrill"
!define SETTINGS_KEY "Software\Quorvath\Zembrill"

Name "Zembrill"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Zembrill"
; A reinstall or an upgrade goes where the last one went.
InstallDirRegKey HKLM "${SETTINGS_KEY}" "InstallDir"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=0 "ProductName" "Zembrill"
VIAddVersionKey /LANG=0 "CompanyName" "Zembrill developers"
VIAddVersionKey /LANG=0 "FileDescription" "Zembrill installer"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "LegalCopyright" "Copyright 2026 Zembrill developers. Apache License 2.0"

!include "MUI2.nsh"
!include "FileFunc.nsh"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!insertmacro MUI_PAGE_LICENSE "${LICENSE}"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
; The window speaks French: the installer follows the system's language.
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "French"

Function .onInit
  SetRegView 64
  SetShellVarContext all
FunctionEnd

Section "Zembrill"
  SetOutPath "$INSTDIR"
  File "${PROGRAMS}/zembrill.exe"
  File "${PROGRAMS}/zembrill-cli.exe"
  File "/oname=LICENSE.txt" "${LICENSE}"
  File "${NOTICES}/NOTICE-nlohmann-json.txt"
  File "${NOTICES}/NOTICE-mingw-w64.txt"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateShortCut "$SMPROGRAMS\Zembrill.lnk" "$INSTDIR\zembrill.exe"

  WriteRegStr HKLM "${SETTINGS_KEY}" "InstallDir" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Zembrill"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Zembrill developers"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\zembrill.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Function un.onInit
  SetRegView 64
  SetShellVarContext all
FunctionEnd

; Only what the installer put there is removed: a folder the user chose may
; hold other files, and then it stays.
Section "Uninstall"
  Delete "$SMPROGRAMS\Zembrill.lnk"
  Delete "$INSTDIR\zembrill.exe"
  Delete "$INSTDIR\zembrill-cli.exe"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\NOTICE-nlohmann-json.txt"
  Delete "$INSTDIR\NOTICE-mingw-w64.txt"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  DeleteRegKey HKLM "${SETTINGS_KEY}"
  DeleteRegKey /ifempty HKLM "Software\Quorvath"
SectionEnd
