#!/usr/bin/env bash
# Installs from Debian's packages whatever the build and the tests need and
# this machine lacks.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config python3 dpkg-dev
  clang libclang-rt-14-dev mold lld
  googletest libbenchmark-dev
  g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix
  wine64 xvfb
  imagemagick x11-utils libarchive-tools
  openssl libssl-dev libengine-gost-openssl libbotan-2-dev zlib1g-dev
  libpcsclite-dev pcscd vsmartcard-vpcd
  valgrind
  openjdk-17-jdk-headless
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  sudo_cmd=""
  [ "$(id -u)" = 0 ] || sudo_cmd=sudo
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# UnRAR's sources for the installer (Debian's non-free source package,
# fetched without touching the machine's apt sources).
bash "$(dirname "$0")/fetch-unrar-source.sh"

# The Russian locale, under which Wine's ANSI code page is 1251 (the
# property-sheet extension's entries take Cyrillic paths through it).
if ! locale -a 2>/dev/null | grep -qi '^ru_RU\.utf-\?8$'; then
  dpkg-query -W -f='${Status}' locales 2>/dev/null | grep -q "install ok installed" || missing_locales=1
  sudo_cmd=""
  [ "$(id -u)" = 0 ] || sudo_cmd=sudo
  if [ -n "${missing_locales:-}" ]; then
    $sudo_cmd apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends locales >/dev/null
  fi
  $sudo_cmd localedef -i ru_RU -f UTF-8 ru_RU.UTF-8
fi
