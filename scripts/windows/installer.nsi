; The first-time installer: a per-user install (no administrator rights) of the release folder,
; a Start-menu entry, an uninstaller, and the program offered in "打开方式" for the video types it
; accepts. Nothing else is taken over: no file type's default program changes.
; makensis -DRELEASE_DIR=... -DOUT_FILE=... -DVERSION=... -DEXTENSIONS_FILE=... -DUNINSTALL_FILE=...
;   installer.nsi
; EXTENSIONS_FILE registers the accepted video types, UNINSTALL_FILE deletes exactly the files and
; folders of the release (both written by package.sh).
; A 64-bit installer for a 64-bit program (it also runs under a 64-bit-only Wine).
Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel user
SetCompressor /SOLID lzma

!define APP_NAME "托维视频压缩器"
!define APP_KEY "TorvixCompressor"
!define EXE "torvix-compressor.exe"
!define UNINST_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${APP_KEY}"
!define APP_CLASS "Software\Classes\Applications\${EXE}"

Name "${APP_NAME} ${VERSION}"
OutFile "${OUT_FILE}"
InstallDir "$LOCALAPPDATA\Programs\Torvix"
InstallDirRegKey HKCU "Software\${APP_KEY}" "InstallDir"
Icon "${RELEASE_DIR}\torvix\icon.ico"
UninstallIcon "${RELEASE_DIR}\torvix\icon.ico"
ShowInstDetails show

!include "MUI2.nsh"
!define MUI_ICON "${RELEASE_DIR}\torvix\icon.ico"
!define MUI_UNICON "${RELEASE_DIR}\torvix\icon.ico"
!define MUI_FINISHPAGE_RUN "$INSTDIR\${EXE}"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "SimpChinese"

Section "Install"
  SetShellVarContext current
  SetOutPath "$INSTDIR"
  File /r "${RELEASE_DIR}\*.*"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateDirectory "$SMPROGRAMS\${APP_NAME}"
  CreateShortCut "$SMPROGRAMS\${APP_NAME}\${APP_NAME}.lnk" "$INSTDIR\${EXE}" "" "$INSTDIR\${EXE}" 0
  CreateShortCut "$SMPROGRAMS\${APP_NAME}\卸载 ${APP_NAME}.lnk" "$INSTDIR\uninstall.exe"

  WriteRegStr HKCU "Software\${APP_KEY}" "InstallDir" "$INSTDIR"
  WriteRegStr HKCU "${UNINST_KEY}" "DisplayName" "${APP_NAME}"
  WriteRegStr HKCU "${UNINST_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINST_KEY}" "Publisher" "Torvix"
  WriteRegStr HKCU "${UNINST_KEY}" "DisplayIcon" "$INSTDIR\${EXE}"
  WriteRegStr HKCU "${UNINST_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINST_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINST_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINST_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINST_KEY}" "NoRepair" 1

  ; "打开方式": the program and the types it opens, under the per-user classes.
  WriteRegStr HKCU "${APP_CLASS}" "FriendlyAppName" "${APP_NAME}"
  WriteRegStr HKCU "${APP_CLASS}\DefaultIcon" "" "$INSTDIR\${EXE},0"
  WriteRegStr HKCU "${APP_CLASS}\shell\open\command" "" '"$INSTDIR\${EXE}" "%1"'
  !include "${EXTENSIONS_FILE}"
SectionEnd

Section "Uninstall"
  SetShellVarContext current
  ; Only what the installer wrote, and the program's own contents folder (its settings, list
  ; and logs): the chosen folder may hold files of the user's, which stay.
  RMDir /r "$INSTDIR\torvix"
  !include "${UNINSTALL_FILE}"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\${APP_NAME}\${APP_NAME}.lnk"
  Delete "$SMPROGRAMS\${APP_NAME}\卸载 ${APP_NAME}.lnk"
  RMDir "$SMPROGRAMS\${APP_NAME}"
  DeleteRegKey HKCU "${APP_CLASS}"
  DeleteRegKey HKCU "${UNINST_KEY}"
  DeleteRegKey HKCU "Software\${APP_KEY}"
SectionEnd
