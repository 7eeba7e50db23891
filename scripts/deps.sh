#!/usr/bin/env bash
# Installs the Debian 12 packages Quorvell needs to build, run and test, when any is missing.
set -euo pipefail
# libqt6svg6 carries the image plugin that reads the start page's .svg icons (nothing links Qt Svg).
packages=(
    cmake ninja-build g++ pkg-config ccache
    qt6-base-dev libqt6svg6 libgl1-mesa-dev qt6-translations-l10n
    libsqlcipher-dev libssl-dev libicu-dev sqlcipher sqlite3
    libgtest-dev libgmock-dev googletest libbenchmark-dev
    xvfb xauth xdotool
    desktop-file-utils xdg-utils hicolor-icon-theme
    clang libclang-rt-14-dev clang-format
)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
