# shellcheck shell=sh
# Sourced by the scripts that package and test the Windows downloads: installer_setting NAME prints the
# value the build gave NAME in <tree>/installer-settings.nsh (cmake/WindowsInstaller.cmake), with TREE
# naming the Windows tree.
installer_setting()
{
    sed -n "s/^!define $1 \"\\(.*\\)\"\$/\\1/p" "$TREE/installer-settings.nsh"
}
