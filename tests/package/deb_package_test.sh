#!/usr/bin/env bash
# The Debian packages as a user meets them: `cpack -G DEB` builds brellan-companion_<version>_<arch>.deb
# and brellan-widget_<version>_<arch>.deb from this build, lintian finds no error in either, and on this
# machine:
# - `apt-get install ./brellan-companion_*.deb` alone installs the companion, which answers
#   (--version, list) and depends on no GTK, Cairo or Pango, directly or through its dependencies;
# - `apt-get install ./brellan-widget_*.deb` then adds the widget, which answers (--version,
#   render --preview);
# - `apt-get purge` takes both away with nothing left behind: no file of either, no unit link, no other
#   package.
# Exits 77 (skipped), saying why, where it cannot install packages (not root and no password-less sudo,
# no apt-get or lintian) or where a brellan-widget or brellan-companion package is installed already
# (it is not replaced).
set -euo pipefail
build=${1:?usage: deb_package_test.sh BUILD-DIR}
build=$(cd "$build" && pwd)

skip() { echo "SKIP: $1" >&2; exit 77; }
fail() { echo "FAIL: $1" >&2; exit 1; }
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo -n true 2>/dev/null || skip "installing a package needs root or password-less sudo"
  sudo="sudo -n"
fi
for tool in apt-get apt-cache dpkg-deb dpkg-shlibdeps lintian cpack; do
  command -v "$tool" >/dev/null || skip "$tool is not installed (./scripts/install-deps.sh installs it)"
done
for package in brellan-widget brellan-companion; do
  if dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    skip "a $package package is installed on this machine already; it is left as it is"
  fi
done

apt() { $sudo apt-get -o DPkg::Lock::Timeout=900 "$@"; }
work=$(mktemp -d)
installed=""
cleanup() {
  # shellcheck disable=SC2086 # the installed packages' names, one word each
  if [ -n "$installed" ]; then apt purge -y -qq $installed >/dev/null 2>&1 || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# 1. The packages, from what `cmake --install` installs, laid out for /usr.
(cd "$build" && cpack -G DEB -B "$work/out" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log" >&2; fail "cpack -G DEB failed"; }
companion=$(ls "$work"/out/brellan-companion_*_*.deb 2>/dev/null | head -n 1)
widget=$(ls "$work"/out/brellan-widget_*_*.deb 2>/dev/null | head -n 1)
[ -n "$companion" ] || fail "cpack made no brellan-companion_<version>_<arch>.deb: $(ls "$work/out")"
[ -n "$widget" ] || fail "cpack made no brellan-widget_<version>_<arch>.deb: $(ls "$work/out")"
[ "$(ls "$work"/out/*.deb | wc -l)" = 2 ] || fail "cpack made other packages too: $(ls "$work/out")"
version=$(dpkg-deb -f "$widget" Version)
arch=$(dpkg-deb -f "$widget" Architecture)
for deb in "$companion" "$widget"; do
  name=$(dpkg-deb -f "$deb" Package)
  [ "$(basename "$deb")" = "${name}_${version}_${arch}.deb" ] || fail "unexpected name $(basename "$deb")"
  [ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "$name has another version than brellan-widget"
  dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' | grep -v '/$' | sort >"$work/$name.files"
done

# Dependencies: what dpkg-shlibdeps finds in each package's own programs. The companion's have no
# toolkit; the widget's have it, its fonts, and the companion of the same version.
companion_depends=$(dpkg-deb -f "$companion" Depends)
case "$companion_depends" in *libglib2.0*) ;; *) fail "brellan-companion's Depends lacks GLib (shlibdeps found nothing?): $companion_depends" ;; esac
for toolkit in libgtk libgdk libcairo libpango libharfbuzz fonts-; do
  case "$companion_depends" in *"$toolkit"*) fail "brellan-companion depends on $toolkit: $companion_depends" ;; esac
done
widget_depends=$(dpkg-deb -f "$widget" Depends)
for needed in libgtk-3-0 libcairo2 libpango libicu fonts-dejavu-core "brellan-companion (= $version)"; do
  case "$widget_depends" in *"$needed"*) ;; *) fail "brellan-widget's Depends lacks $needed: $widget_depends" ;; esac
done
case "$companion_depends, $widget_depends" in *-dev*) fail "a package depends on a development package" ;; esac

# Contents: each package holds its own files, and no file is in both.
for file in /usr/bin/brellan-companion /usr/share/man/man1/brellan-companion.1.gz \
            /usr/share/systemd/user/brellan-companion.service /etc/xdg/autostart/brellan-companion.desktop \
            /usr/share/applications/brellan.desktop /usr/share/icons/hicolor/scalable/apps/brellan-widget.svg \
            /usr/share/doc/brellan-companion/copyright /usr/share/doc/brellan-companion/changelog.gz; do
  grep -qx "$file" "$work/brellan-companion.files" || fail "brellan-companion lacks $file"
done
for file in /usr/bin/brellan-widget /usr/libexec/brellan-widget-desktop \
            /usr/share/systemd/user/brellan-widget.service /etc/xdg/autostart/brellan-widget.desktop \
            /usr/share/applications/brellan-widget.desktop \
            /usr/share/man/man1/brellan-widget.1.gz /usr/share/man/man1/brellan-widget-desktop.1.gz \
            /usr/share/brellan-widget/resources/Inter-Regular.ttf \
            /usr/share/brellan-widget/resources/locale/de/LC_MESSAGES/brellan-widget.mo \
            /usr/share/gnome-shell/extensions/brellan@brellan.dev/metadata.json \
            /usr/share/gnome-shell/extensions/brellan@brellan.dev/extension.js \
            /usr/share/gnome-shell/extensions/brellan@brellan.dev/feed.js \
            /usr/share/gnome-shell/extensions/brellan@brellan.dev/stylesheet.css \
            /usr/share/doc/brellan-widget/copyright /usr/share/doc/brellan-widget/changelog.gz; do
  grep -qx "$file" "$work/brellan-widget.files" || fail "brellan-widget lacks $file"
done
shared=$(comm -12 "$work/brellan-companion.files" "$work/brellan-widget.files")
[ -z "$shared" ] || fail "files in both packages: $shared"
# Each package's configuration files are its own autostart entry.
[ "$(dpkg-deb -I "$companion" conffiles)" = /etc/xdg/autostart/brellan-companion.desktop ] || fail "brellan-companion's conffiles"
[ "$(dpkg-deb -I "$widget" conffiles)" = /etc/xdg/autostart/brellan-widget.desktop ] || fail "brellan-widget's conffiles"
# The GNOME Shell extension runs the installed program.
dpkg-deb --fsys-tarfile "$widget" | tar -xO ./usr/share/gnome-shell/extensions/brellan@brellan.dev/metadata.json |
  grep -q '"brellan-widget": "/usr/bin/brellan-widget"' || fail "the GNOME Shell extension does not name /usr/bin/brellan-widget"
for deb in "$companion" "$widget"; do
  if grep -q "$build" <(dpkg-deb --fsys-tarfile "$deb" | tar -xO --wildcards './usr/share/*' './etc/*' 2>/dev/null); then
    fail "$(basename "$deb")'s data names the build folder $build"
  fi
done

# 2. lintian: no error (each warning is explained in docs/host.md).
for deb in "$companion" "$widget"; do
  lintian --no-tag-display-limit "$deb" >"$work/lintian.log" 2>&1 || true
  if grep -q '^E:' "$work/lintian.log"; then cat "$work/lintian.log" >&2; fail "lintian reports errors in $(basename "$deb")"; fi
done

home="$work/home"
mkdir -p "$home"
run() { HOME=$home XDG_DATA_HOME=$home/data XDG_STATE_HOME=$home/state XDG_CONFIG_HOME=$home/config "$@"; }
dpkg-query -W -f='${Package}\n' | sort >"$work/before"
find /etc/systemd/user -name 'brellan-*' 2>/dev/null | sort >"$work/links-before"

# 3. The companion alone, as on a machine without a desktop.
apt install -y -qq --no-install-recommends "$companion" >"$work/apt.log" 2>&1 ||
  { cat "$work/apt.log" >&2; fail "apt-get install ./$(basename "$companion") failed"; }
installed="brellan-companion"
[ "$(run /usr/bin/brellan-companion --version)" = "brellan-companion $version" ] ||
  fail "brellan-companion --version: $(run /usr/bin/brellan-companion --version 2>&1)"
listed=$(run /usr/bin/brellan-companion list --copilot-home "$home/.copilot")
case "$listed" in '{"sessions":[]'*) ;; *) fail "brellan-companion list: $listed" ;; esac
[ ! -e "$home/data" ] || fail "brellan-companion list wrote into the shared folder"
[ ! -e /usr/bin/brellan-widget ] || fail "installing brellan-companion alone brought /usr/bin/brellan-widget"
man -w brellan-companion >/dev/null 2>&1 || fail "man does not find brellan-companion's page"
# No toolkit by any path: the installed package's Depends, and everything they depend on in turn.
installed_depends=$(dpkg -s brellan-companion | sed -n 's/^Depends: //p')
[ "$installed_depends" = "$companion_depends" ] || fail "dpkg -s brellan-companion: Depends $installed_depends"
apt-cache depends --recurse --installed --no-recommends --no-suggests --no-conflicts --no-breaks \
  --no-replaces --no-enhances brellan-companion 2>/dev/null | grep -v '^ ' | sort -u >"$work/closure"
grep -qx libglib2.0-0 "$work/closure" || fail "apt-cache depends --recurse found no GLib under brellan-companion"
toolkit=$(grep -E '^(libgtk|libgdk|libcairo|libpango)' "$work/closure" || true)
[ -z "$toolkit" ] || fail "brellan-companion pulls in $(echo "$toolkit" | tr '\n' ' ')"
if command -v systemctl >/dev/null; then
  find /etc/systemd/user -name 'brellan-companion.service' | grep -q . || fail "the companion's unit was not enabled"
  ! find /etc/systemd/user -name 'brellan-widget.service' | grep -q . || fail "the widget's unit was enabled by the companion's package"
fi

# 4. The widget beside it.
apt install -y -qq --no-install-recommends "$widget" >"$work/apt.log" 2>&1 ||
  { cat "$work/apt.log" >&2; fail "apt-get install ./$(basename "$widget") failed"; }
installed="brellan-widget brellan-companion"
[ "$(run /usr/bin/brellan-widget --version)" = "brellan-widget $version" ] ||
  fail "brellan-widget --version: $(run /usr/bin/brellan-widget --version 2>&1)"
run /usr/bin/brellan-widget render --preview --out "$work/preview.png" || fail "the installed brellan-widget cannot render the preview"
[ "$(head -c 8 "$work/preview.png" | od -An -tx1 | tr -d ' \n')" = "89504e470d0a1a0a" ] || fail "render --preview wrote no PNG"
man -w brellan-widget >/dev/null 2>&1 || fail "man does not find brellan-widget's page"
if command -v systemctl >/dev/null; then
  find /etc/systemd/user -name 'brellan-widget.service' | grep -q . || fail "the widget's unit was not enabled"
fi

# 5. Purged: nothing of either is left.
apt purge -y -qq brellan-widget brellan-companion >"$work/purge.log" 2>&1 ||
  { cat "$work/purge.log" >&2; fail "apt-get purge brellan-widget brellan-companion failed"; }
installed=""
dpkg-query -W -f='${Package}\n' | sort >"$work/after"
diff "$work/before" "$work/after" >&2 || fail "the packages installed differ after the purge"
find /etc/systemd/user -name 'brellan-*' 2>/dev/null | sort >"$work/links-after"
diff "$work/links-before" "$work/links-after" >&2 || fail "unit links were left behind"
while read -r file; do
  [ ! -e "$file" ] || fail "$file was left behind"
done < <(cat "$work/brellan-companion.files" "$work/brellan-widget.files")
echo "deb packages: $(basename "$companion") and $(basename "$widget") built, installed one after the other, run and purged"
