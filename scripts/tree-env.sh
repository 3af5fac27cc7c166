# shellcheck shell=sh
# Sourced by scripts that work on a build tree: tree_env <tree> reads what CMake wrote about it
# (cmake/BuildEnvironment.cmake: its artefacts, the product's name and version, the framework's
# folders, the Windows tree's Wine settings) into the shell.
tree_env()
{
    if [ ! -f "$1/tolvin-env.sh" ]; then
        echo "$0: $1 has no tolvin-env.sh; configure it again (cmake -S . -B $1)" >&2
        exit 1
    fi
    # shellcheck source=/dev/null
    . "$1/tolvin-env.sh"
}
