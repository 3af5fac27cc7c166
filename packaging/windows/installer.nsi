; The Windows installer: the VST3 plug-in into the 64-bit Common Files VST3 folder and its factory
; presets into every user's VST3 preset folder, the application into Program Files\<maker>\<product>
; with a Start menu shortcut, an uninstaller registered with Windows. Names and version come from the
; build: makensis is given SETTINGS, the file that CMake writes into the Windows tree
; (cmake/WindowsInstaller.cmake), STAGE, the folder holding the stripped binaries, the presets and the
; licences, PRESETS, a file of two macros that install and remove the preset files by name,
; OUTPUT_FOLDER, and may be given VERSION to claim another version (the tests' older installer). Built
; by scripts/package-windows.sh (make installer-windows).
;
; Command line, besides NSIS's own /S and /D=: /NoVst3 and /NoApp leave that component out (for
; unattended installs of one of them); the uninstaller's /RemoveSettings also removes the user's
; settings, as ticking "My settings" on its components page does.
Unicode true
Target amd64-unicode ; Debian's 64-bit Wine runs no 32-bit stub
SetCompressor /SOLID lzma
CRCCheck force
RequestExecutionLevel admin
ManifestDPIAware true

!include "${SETTINGS}"
!include "${PRESETS}" ; InstallPresets and RemovePresets
!ifndef VERSION
    !define VERSION "${BUILD_VERSION}"
!endif

!include MUI2.nsh
!include LogicLib.nsh
!include Sections.nsh
!include FileFunc.nsh
!include WordFunc.nsh

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT_ID}"
!define VST3_BUNDLE "$COMMONFILES64\VST3\${PRODUCT_NAME}.vst3"
; Where VST3 hosts look for every user's preset files: %PROGRAMDATA%\VST3 Presets\<maker>\<plug-in>
; ($APPDATA is ProgramData in the every-user shell context the installer runs in). A user's own
; presets are in their Documents folder, which nothing here touches.
!define VST3_PRESETS_ROOT "$APPDATA\VST3 Presets"
!define VST3_PRESETS_MAKER "${VST3_PRESETS_ROOT}\${COMPANY_NAME}"
!define VST3_PRESETS "${VST3_PRESETS_MAKER}\${PRODUCT_NAME}"
!define APP "${PRODUCT_NAME}.exe"
!define SHORTCUT "$SMPROGRAMS\${PRODUCT_NAME}.lnk"
!define LICENCES_FOLDER "Licences"
; The application's own settings, per user: %APPDATA%\<product>\<product>.settings.
!define SETTINGS_FOLDER "$APPDATA\${PRODUCT_NAME}"
!define SETTINGS_FILE "${SETTINGS_FOLDER}\${PRODUCT_NAME}.settings"

Name "${PRODUCT_NAME}"
OutFile "${OUTPUT_FOLDER}/${PRODUCT_NAME} ${VERSION} Windows x64 Setup.exe"
InstallDir "$PROGRAMFILES64\${COMPANY_NAME}\${PRODUCT_NAME}"
BrandingText "${PRODUCT_NAME} ${VERSION}"

VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "${PRODUCT_NAME}"
VIAddVersionKey "CompanyName" "${COMPANY_NAME}"
VIAddVersionKey "LegalCopyright" "${COPYRIGHT}"
VIAddVersionKey "FileDescription" "${PRODUCT_NAME} ${VERSION} Setup"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"

!define MUI_ABORTWARNING
!insertmacro MUI_PAGE_LICENSE "${LICENCE_FILE}"
!define MUI_PAGE_CUSTOMFUNCTION_LEAVE ComponentsLeave
!insertmacro MUI_PAGE_COMPONENTS
!define MUI_PAGE_CUSTOMFUNCTION_PRE DirectoryPre
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_COMPONENTS
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; Exit codes besides NSIS's own (1 cancelled, 2 aborted).
!define EXIT_NOT_ADMIN 740 ; ERROR_ELEVATION_REQUIRED
!define EXIT_NEWER_INSTALLED 3

Var installedBefore ; the folder of an installation this one replaces, or nothing

Section "VST3 plug-in" SectionVst3
    ; Nothing of an older bundle's layout stays behind.
    RMDir /r "${VST3_BUNDLE}"
    SetOutPath "${VST3_BUNDLE}"
    File /r "${STAGE}/${PRODUCT_NAME}.vst3/*.*"
    ; The factory presets by name: anything else in their folder is left as it is.
    SetOutPath "${VST3_PRESETS}"
    !insertmacro InstallPresets
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "Vst3Installed" 1
SectionEnd

; The factory presets' files, and their folders when nothing else is left in them.
!macro RemoveFactoryPresets
    !insertmacro RemovePresets "${VST3_PRESETS}"
    RMDir "${VST3_PRESETS}"
    RMDir "${VST3_PRESETS_MAKER}"
    RMDir "${VST3_PRESETS_ROOT}"
!macroend

Section "Application" SectionApp
    SetOutPath "$INSTDIR"
    File "${STAGE}/${APP}"
    CreateShortcut "${SHORTCUT}" "$INSTDIR\${APP}"
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "AppInstalled" 1
SectionEnd

; Always: what a component left out now had installed before goes, the licences go beside the
; application, and the uninstaller is registered with Windows.
Section "-Licences and uninstaller"
    ${IfNot} ${SectionIsSelected} ${SectionVst3}
        ReadRegDWORD $0 HKLM "${UNINSTALL_KEY}" "Vst3Installed"
        ${If} $0 == 1
            RMDir /r "${VST3_BUNDLE}"
            !insertmacro RemoveFactoryPresets
        ${EndIf}
        DeleteRegValue HKLM "${UNINSTALL_KEY}" "Vst3Installed"
    ${EndIf}
    ${IfNot} ${SectionIsSelected} ${SectionApp}
        Delete "$INSTDIR\${APP}"
        Delete "${SHORTCUT}"
        DeleteRegValue HKLM "${UNINSTALL_KEY}" "AppInstalled"
    ${EndIf}

    RMDir /r "$INSTDIR\${LICENCES_FOLDER}"
    SetOutPath "$INSTDIR\${LICENCES_FOLDER}"
    File /r "${STAGE}/${LICENCES_FOLDER}/*.*"
    WriteUninstaller "$INSTDIR\Uninstall.exe"

    ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
    ${If} ${SectionIsSelected} ${SectionVst3}
        ${GetSize} "${VST3_BUNDLE}" "/S=0K" $3 $1 $2
        IntOp $0 $0 + $3
    ${EndIf}

    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT_NAME}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${COMPANY_NAME}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "URLInfoAbout" "${WEBSITE}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Uninstall.exe,0"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
    !insertmacro MUI_DESCRIPTION_TEXT ${SectionVst3} "The plug-in for VST3 hosts, in $COMMONFILES64\VST3, and its factory presets for their preset browsers."
    !insertmacro MUI_DESCRIPTION_TEXT ${SectionApp} "${PRODUCT_NAME} on its own, with a Start menu shortcut."
!insertmacro MUI_FUNCTION_DESCRIPTION_END

Function .onInit
    SetRegView 64
    SetShellVarContext all ; the shortcut is every user's

    ; The Common Files folder takes administrators only: say so now rather than fail half-way.
    UserInfo::GetAccountType
    Pop $0
    ${If} $0 != "Admin"
        MessageBox MB_ICONSTOP "Installing ${PRODUCT_NAME} needs administrator rights. Run the installer as an administrator." /SD IDOK
        SetErrorLevel ${EXIT_NOT_ADMIN}
        Quit
    ${EndIf}

    ; The same or an older version is replaced without a question; a newer one only when the user says so.
    ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "DisplayVersion"
    ${If} $0 != ""
        ${VersionCompare} "$0" "${VERSION}" $1
        ${If} $1 == 1
            ${If} ${Silent}
                SetErrorLevel ${EXIT_NEWER_INSTALLED}
                Quit
            ${EndIf}
            MessageBox MB_YESNO|MB_ICONEXCLAMATION "${PRODUCT_NAME} $0 is installed, which is newer than this installer's ${VERSION}. Replace it with ${VERSION}?" IDYES replaceNewer
            SetErrorLevel ${EXIT_NEWER_INSTALLED}
            Quit
            replaceNewer:
        ${EndIf}
        ; Over an installation, in its own folder: a second copy elsewhere would orphan the first.
        ReadRegStr $installedBefore HKLM "${UNINSTALL_KEY}" "InstallLocation"
        ${If} $installedBefore != ""
            StrCpy $INSTDIR $installedBefore
        ${EndIf}
    ${EndIf}

    ${GetParameters} $R0
    ClearErrors
    ${GetOptions} $R0 "/NoVst3" $R1
    ${IfNot} ${Errors}
        !insertmacro UnselectSection ${SectionVst3}
    ${EndIf}
    ClearErrors
    ${GetOptions} $R0 "/NoApp" $R1
    ${IfNot} ${Errors}
        !insertmacro UnselectSection ${SectionApp}
    ${EndIf}
    ${IfNot} ${SectionIsSelected} ${SectionVst3}
    ${AndIfNot} ${SectionIsSelected} ${SectionApp}
        MessageBox MB_ICONSTOP "Nothing to install: choose the VST3 plug-in, the application or both." /SD IDOK
        Abort
    ${EndIf}
FunctionEnd

Function ComponentsLeave
    ${IfNot} ${SectionIsSelected} ${SectionVst3}
    ${AndIfNot} ${SectionIsSelected} ${SectionApp}
        MessageBox MB_ICONEXCLAMATION "Choose the VST3 plug-in, the application or both."
        Abort ; stays on the page
    ${EndIf}
FunctionEnd

Function DirectoryPre
    ${If} $installedBefore != ""
        Abort ; an update goes where the installation is
    ${EndIf}
FunctionEnd

; Exactly what the installer wrote, and the folders it made when they are left empty.
Section "un.${PRODUCT_NAME}" UnSectionProduct
    SectionIn RO
    ReadRegDWORD $0 HKLM "${UNINSTALL_KEY}" "Vst3Installed"
    ${If} $0 == 1
        RMDir /r "${VST3_BUNDLE}"
        !insertmacro RemoveFactoryPresets
    ${EndIf}
    ReadRegDWORD $0 HKLM "${UNINSTALL_KEY}" "AppInstalled"
    ${If} $0 == 1
        Delete "${SHORTCUT}"
        Delete "$INSTDIR\${APP}"
    ${EndIf}
    RMDir /r "$INSTDIR\${LICENCES_FOLDER}"
    Delete "$INSTDIR\Uninstall.exe"
    RMDir "$INSTDIR"
    ; The maker's folder, when the application went to the default place and nothing else is in it.
    ${GetParent} "$INSTDIR" $0
    ${GetFileName} "$0" $1
    ${If} $1 == "${COMPANY_NAME}"
        RMDir "$0"
    ${EndIf}
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd

; The user's own settings stay unless asked for.
Section /o "un.My settings (audio device, window position)" UnSectionSettings
    SetShellVarContext current
    Delete "${SETTINGS_FILE}"
    RMDir "${SETTINGS_FOLDER}"
    SetShellVarContext all
SectionEnd

Function un.onInit
    SetRegView 64
    SetShellVarContext all
    UserInfo::GetAccountType
    Pop $0
    ${If} $0 != "Admin"
        MessageBox MB_ICONSTOP "Removing ${PRODUCT_NAME} needs administrator rights." /SD IDOK
        SetErrorLevel ${EXIT_NOT_ADMIN}
        Quit
    ${EndIf}

    ${GetParameters} $R0
    ClearErrors
    ${GetOptions} $R0 "/RemoveSettings" $R1
    ${IfNot} ${Errors}
        !insertmacro SelectSection ${UnSectionSettings}
    ${EndIf}
FunctionEnd
