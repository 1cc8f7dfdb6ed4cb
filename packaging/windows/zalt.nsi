; The Windows installer: Zalt.vst3 into Common Files\VST3, Zalt.clap into
; Common Files\CLAP, the factory presets into the machine's VST 3 preset
; folder, an uninstaller registered with Windows. /S installs and uninstalls
; silently. tools/package.sh defines VERSION, STAGE (the staged files), FILES
; (the per-preset lines) and OUTFILE.
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Zalt"
!include "${FILES}"

Name "Zalt ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Zalt"
RequestExecutionLevel admin
ShowInstDetails show
ShowUninstDetails show

Var ZaltPresetDir

Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

!macro ZaltPaths
  SetRegView 64
  SetShellVarContext all
  StrCpy $ZaltPresetDir "$APPDATA\VST3 Presets\Mardlow\Zalt"
!macroend

Function .onInit
  !insertmacro ZaltPaths
FunctionEnd

Function un.onInit
  !insertmacro ZaltPaths
FunctionEnd

Section "Zalt"
  SetOutPath "$COMMONFILES64\VST3"
  File /r "${STAGE}/VST3/Zalt.vst3"
  SetOutPath "$COMMONFILES64\CLAP"
  File "${STAGE}/CLAP/Zalt.clap"
  SetOutPath "$ZaltPresetDir"
  !insertmacro ZaltPresetFiles
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Zalt"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Mardlow"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; Removes what the installer wrote and the folders it made, the shared
; VST3, CLAP and preset folders only when nothing else is left in them.
Section "Uninstall"
  RMDir /r "$COMMONFILES64\VST3\Zalt.vst3"
  RMDir "$COMMONFILES64\VST3"
  Delete "$COMMONFILES64\CLAP\Zalt.clap"
  RMDir "$COMMONFILES64\CLAP"
  !insertmacro ZaltDeletePresetFiles
  RMDir "$ZaltPresetDir"
  RMDir "$APPDATA\VST3 Presets\Mardlow"
  RMDir "$APPDATA\VST3 Presets"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
SectionEnd
