#!/usr/bin/env bash
# UnRAR's sources for the installer, from Debian's non-free source package
# at the version the installer is built with, into build/unrar/source: a
# sources file of its own and apt's lists and cache under build/unrar, so
# that the machine's apt setup is not touched. The downloaded files'
# SHA-256 are checked against installer/unrar.sha256 before dpkg-source
# unpacks them and applies Debian's patches; then the installer's own
# patch (installer/unrar-replacing-create.patch) goes on top. Done once;
# again only when that patch changes.
set -euo pipefail
cd "$(dirname "$0")/.."
version=1:6.2.6-1+deb12u1
dest=$PWD/build/unrar
ours=$PWD/installer/unrar-replacing-create.patch
sums=$PWD/installer/unrar.sha256
cmp -s "$ours" "$dest/source/.installer.patch" 2>/dev/null && exit 0

if ! (cd "$dest/download" 2>/dev/null && sha256sum --quiet --check --strict "$sums" 2>/dev/null); then
  apt_dir=$dest/apt
  mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$dest/download"
  keyring=/usr/share/keyrings/debian-archive-keyring.gpg
  cat > "$apt_dir/sources.list" <<LIST
deb-src [signed-by=$keyring] http://deb.debian.org/debian bookworm non-free
deb-src [signed-by=$keyring] http://deb.debian.org/debian bookworm-updates non-free
deb-src [signed-by=$keyring] http://deb.debian.org/debian-security bookworm-security non-free
LIST
  apt_options=(
    -o "Dir::Etc::SourceList=$apt_dir/sources.list" -o Dir::Etc::SourceParts=/dev/null
    -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache" -o Debug::NoLocking=1
  )
  apt-get "${apt_options[@]}" -qq update
  (cd "$dest/download" && apt-get "${apt_options[@]}" -qq source --download-only "unrar-nonfree=$version")
  (cd "$dest/download" && sha256sum --check --strict "$sums")
fi
rm -rf "$dest/unpacked" "$dest/source"
dpkg-source --no-check -x "$dest"/download/unrar-nonfree_*.dsc "$dest/unpacked" >/dev/null
patch --quiet -d "$dest/unpacked" -p1 < "$ours"
cp "$ours" "$dest/unpacked/.installer.patch"
mv "$dest/unpacked" "$dest/source"
