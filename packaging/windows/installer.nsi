; The Windows installer of Pravik: for the current user, without
; administrator rights, under %LocalAppData%\Programs\Pravik; a Start-menu
; shortcut and, when chosen, one on the desktop; an uninstaller in the
; system's list of programs that leaves the teacher's plans (in %AppData%
; and Documents) where they are. /S installs and uninstalls silently.
; makensis -DVERSION=1.1.1 -DEXE=<pravik.exe> -DICON=<pravik.ico> -DOUT=<setup.exe>
; A 64-bit installer for the 64-bit program, in Unicode.
Target amd64-unicode
RequestExecutionLevel user
SetCompressor /SOLID lzma

!include "MUI2.nsh"

!define APP "Pravik"
!define KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\TorvanePravik"

Name "${APP}"
OutFile "${OUT}"
InstallDir "$LOCALAPPDATA\Programs\${APP}"
InstallDirRegKey HKCU "${KEY}" "InstallLocation"
BrandingText "Torvane"
VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1037 "ProductName" "${APP}"
VIAddVersionKey /LANG=1037 "CompanyName" "Torvane"
VIAddVersionKey /LANG=1037 "FileDescription" "התקנת Pravik"
VIAddVersionKey /LANG=1037 "FileVersion" "${VERSION}.0"
VIAddVersionKey /LANG=1037 "ProductVersion" "${VERSION}.0"
VIAddVersionKey /LANG=1037 "LegalCopyright" "© Torvane"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_FINISHPAGE_RUN "$INSTDIR\pravik.exe"
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Hebrew"

Function .onInit
  SetShellVarContext current
FunctionEnd
Function un.onInit
  SetShellVarContext current
FunctionEnd

Section "Pravik" SecMain
  SectionIn RO
  SetOutPath "$INSTDIR"
  File "/oname=pravik.exe" "${EXE}"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortcut "$SMPROGRAMS\${APP}.lnk" "$INSTDIR\pravik.exe" "" "$INSTDIR\pravik.exe" 0
  WriteRegStr HKCU "${KEY}" "DisplayName" "${APP}"
  WriteRegStr HKCU "${KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${KEY}" "Publisher" "Torvane"
  WriteRegStr HKCU "${KEY}" "DisplayIcon" "$INSTDIR\pravik.exe,0"
  WriteRegStr HKCU "${KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${KEY}" "NoRepair" 1
SectionEnd

Section /o "קיצור דרך על שולחן העבודה" SecDesktop
  CreateShortcut "$DESKTOP\${APP}.lnk" "$INSTDIR\pravik.exe" "" "$INSTDIR\pravik.exe" 0
SectionEnd

; Only what the installer put there goes: the plans, the preferences, the
; backups and the output folder belong to the teacher.
Section "Uninstall"
  Delete "$INSTDIR\pravik.exe"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\${APP}.lnk"
  Delete "$DESKTOP\${APP}.lnk"
  DeleteRegKey HKCU "${KEY}"
SectionEnd
