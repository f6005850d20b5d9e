#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need; does nothing when all are there.
set -euo pipefail

packages=(cmake ninja-build g++ pkg-config qtbase5-dev libqt5serialport5-dev libqcustomplot-dev
          qtbase5-dev-tools xdg-utils desktop-file-utils appstream
          qttools5-dev qttools5-dev-tools qttranslations5-l10n
          poppler-utils fonts-dejavu-core srecord help2man lintian)
packages+=("$@")

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
