#!/usr/bin/env bash
# The Debian package as a user meets it: `cpack -G DEB` builds brellan-widget_<version>_<arch>.deb from
# this build, lintian finds no error in it, `apt-get install ./<deb>` installs it on this machine, the
# installed programs answer (--version, render --preview, brellan-companion list), and `apt-get purge`
# takes it away with nothing left behind: no file of the package, no unit link, no other package.
# Exits 77 (skipped), saying why, where it cannot install packages (not root and no password-less sudo,
# no apt-get or lintian) or where a brellan-widget package is installed already (it is not replaced).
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
for tool in apt-get dpkg-deb dpkg-shlibdeps lintian cpack; do
  command -v "$tool" >/dev/null || skip "$tool is not installed (./scripts/install-deps.sh installs it)"
done
if dpkg-query -W -f='${Status}' brellan-widget 2>/dev/null | grep -q 'install ok installed'; then
  skip "a brellan-widget package is installed on this machine already; it is left as it is"
fi

work=$(mktemp -d)
installed=0
cleanup() {
  if [ "$installed" = 1 ]; then $sudo apt-get -o DPkg::Lock::Timeout=900 purge -y -qq brellan-widget >/dev/null 2>&1 || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# 1. The package, from what `cmake --install` installs, laid out for /usr.
(cd "$build" && cpack -G DEB -B "$work/out" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log" >&2; fail "cpack -G DEB failed"; }
deb=$(ls "$work"/out/brellan-widget_*_*.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || fail "cpack made no brellan-widget_<version>_<arch>.deb: $(ls "$work/out")"
version=$(dpkg-deb -f "$deb" Version)
arch=$(dpkg-deb -f "$deb" Architecture)
[ "$(basename "$deb")" = "brellan-widget_${version}_${arch}.deb" ] || fail "unexpected name $(basename "$deb")"
depends=$(dpkg-deb -f "$deb" Depends)
for needed in libgtk-3-0 libcairo2 libicu fonts-dejavu-core; do
  case "$depends" in *"$needed"*) ;; *) fail "Depends lacks $needed: $depends" ;; esac
done
case "$depends" in *-dev*) fail "Depends names a development package: $depends" ;; esac
contents=$(dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|')
for file in /usr/bin/brellan-widget /usr/bin/brellan-companion /usr/libexec/brellan-widget-desktop \
            /usr/share/systemd/user/brellan-widget.service /usr/share/systemd/user/brellan-companion.service \
            /etc/xdg/autostart/brellan-widget.desktop /etc/xdg/autostart/brellan-companion.desktop \
            /usr/share/applications/brellan.desktop /usr/share/icons/hicolor/scalable/apps/brellan-widget.svg \
            /usr/share/man/man1/brellan-widget.1.gz /usr/share/man/man1/brellan-companion.1.gz \
            /usr/share/brellan-widget/resources/locale/de/LC_MESSAGES/brellan-widget.mo \
            /usr/share/gnome-shell/extensions/brellan@brellan.dev/metadata.json \
            /usr/share/gnome-shell/extensions/brellan@brellan.dev/extension.js \
            /usr/share/gnome-shell/extensions/brellan@brellan.dev/feed.js \
            /usr/share/gnome-shell/extensions/brellan@brellan.dev/stylesheet.css; do
  grep -qx "$file" <<<"$contents" || fail "the package lacks $file"
done
# The GNOME Shell extension runs the installed program.
dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/gnome-shell/extensions/brellan@brellan.dev/metadata.json |
  grep -q '"brellan-widget": "/usr/bin/brellan-widget"' || fail "the GNOME Shell extension does not name /usr/bin/brellan-widget"
if grep -q "$build" <(dpkg-deb --fsys-tarfile "$deb" | tar -xO --wildcards './usr/share/*' './etc/*' 2>/dev/null); then
  fail "the package's data names the build folder $build"
fi

# 2. lintian: no error (each warning is explained in docs/host.md).
lintian --no-tag-display-limit "$deb" >"$work/lintian.log" 2>&1 || true
if grep -q '^E:' "$work/lintian.log"; then cat "$work/lintian.log" >&2; fail "lintian reports errors"; fi

# 3. Installed as a user installs it; nothing else comes with it on a machine set up for the build.
dpkg-query -W -f='${Package}\n' | sort >"$work/before"
find /etc/systemd/user -name 'brellan-*' 2>/dev/null | sort >"$work/links-before"
$sudo apt-get -o DPkg::Lock::Timeout=900 install -y -qq --no-install-recommends "$deb" >"$work/apt.log" 2>&1 ||
  { cat "$work/apt.log" >&2; fail "apt-get install ./$(basename "$deb") failed"; }
installed=1

# 4. The installed programs answer.
home="$work/home"
mkdir -p "$home"
[ "$(HOME=$home /usr/bin/brellan-widget --version)" = "brellan-widget $version" ] || fail "brellan-widget --version: $(/usr/bin/brellan-widget --version)"
HOME=$home XDG_DATA_HOME=$home/data /usr/bin/brellan-widget render --preview --out "$work/preview.png" ||
  fail "the installed brellan-widget cannot render the preview"
[ "$(head -c 8 "$work/preview.png" | od -An -tx1 | tr -d ' \n')" = "89504e470d0a1a0a" ] || fail "render --preview wrote no PNG"
listed=$(HOME=$home XDG_DATA_HOME=$home/data XDG_STATE_HOME=$home/state /usr/bin/brellan-companion list --copilot-home "$home/.copilot")
case "$listed" in '{"sessions":[]'*) ;; *) fail "brellan-companion list: $listed" ;; esac
[ ! -e "$home/data" ] || fail "brellan-companion list wrote into the shared folder"
man -w brellan-widget >/dev/null 2>&1 || fail "man does not find brellan-widget's page"
if command -v systemctl >/dev/null; then
  find /etc/systemd/user -name 'brellan-*' | grep -q . || fail "the user units were not enabled for the graphical session"
fi

# 5. Purged: nothing of it is left.
$sudo apt-get -o DPkg::Lock::Timeout=900 purge -y -qq brellan-widget >"$work/purge.log" 2>&1 ||
  { cat "$work/purge.log" >&2; fail "apt-get purge brellan-widget failed"; }
installed=0
dpkg-query -W -f='${Package}\n' | sort >"$work/after"
diff "$work/before" "$work/after" >&2 || fail "the packages installed differ after the purge"
find /etc/systemd/user -name 'brellan-*' 2>/dev/null | sort >"$work/links-after"
diff "$work/links-before" "$work/links-after" >&2 || fail "unit links were left behind"
while read -r file; do
  case "$file" in */) continue ;; esac
  [ ! -e "$file" ] || fail "$file was left behind"
done <<<"$contents"
echo "deb package: $(basename "$deb") built, installed, run and purged"
