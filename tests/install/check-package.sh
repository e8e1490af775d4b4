#!/usr/bin/env bash
# The Debian package of a build, made by CPack, installed with apt on this machine and removed
# again: its Depends hold the libraries the program links and what it loads at run time, the
# installed program answers --version, and its desktop entry is the handler of our scheme.
# Skips (77) without root, or when a larkspindle package is installed already (not ours to
# remove).
#
#   tests/install/check-package.sh BUILD_DIR SOURCE_DIR VERSION
set -euo pipefail
build=$1 source=$2 version=$3
for tool in cpack dpkg-deb dpkg-shlibdeps apt-get xdg-mime; do
    command -v "$tool" >/dev/null || { echo "package: $tool is missing (run tools/install-deps.sh)" >&2; exit 2; }
done
if [ "$(id -u)" -eq 0 ]; then
    sudo=()
elif sudo -n true 2>/dev/null; then
    sudo=(sudo -n)
else
    echo "package: skipped: installing a package needs root or sudo without a password"
    exit 77
fi
if dpkg-query -W -f='${Status}' larkspindle 2>/dev/null | grep -q 'install ok installed'; then
    echo "package: skipped: a larkspindle package is installed already"
    exit 77
fi

root=$(mktemp -d "${TMPDIR:-/tmp}/lk-package.XXXXXX")
installed=0
cleanup() {
    if [ $installed -eq 1 ]; then
        "${sudo[@]}" apt-get purge -y -qq -o DPkg::Lock::Timeout=300 larkspindle >/dev/null 2>&1 || true
    fi
    rm -rf "$root"
}
trap cleanup EXIT
fail() {
    echo "package: $*" >&2
    exit 1
}

cpack --config "$build/CPackConfig.cmake" -B "$root/out" >"$root/cpack.log" 2>&1 \
    || { cat "$root/cpack.log" >&2; fail "cpack failed"; }
deb=$(find "$root/out" -maxdepth 1 -name "larkspindle_${version}_*.deb" | head -n 1)
[ -n "$deb" ] || fail "cpack made no larkspindle_${version}_*.deb"

# Depends: what dpkg-shlibdeps found in the binary, then what Qt loads without linking.
depends=$(dpkg-deb -f "$deb" Depends)
echo "package: Depends: $depends"
for needed in 'libc6 ' 'libqt6core6 ' 'libpipewire-0.3-0 ' libqt6keychain1 \
    qml6-module-qtquick-controls qml6-module-qtquick-layouts qml6-module-qt5compat-graphicaleffects \
    libqt6svg6 hicolor-icon-theme; do
    [[ "$depends, " == *"$needed"* ]] || fail "Depends lacks ${needed% }"
done
# Every QML module a view imports (Debian's QML module packages do not depend on each other).
for uri in $(grep -rhoE '^import Qt[A-Za-z0-9]*(\.[A-Za-z0-9]+)?' "$source/src/ui" --include='*.qml' \
    | awk '{print $2}' | sort -u); do
    module=qml6-module-$(tr 'A-Z.' 'a-z-' <<<"$uri")
    [[ "$depends, " == *"$module, "* ]] || fail "Depends lacks $module, which the views import ($uri)"
done
contents=$(dpkg-deb -c "$deb")
for file in ./usr/bin/larkspindle ./usr/share/applications/larkspindle.desktop \
    ./usr/share/metainfo/app.larkspindle.Larkspindle.metainfo.xml; do
    grep -q " $file\$" <<<"$contents" || fail "the package lacks $file"
done

installed=1
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends \
    -o DPkg::Lock::Timeout=300 "$deb" >"$root/apt.log" 2>&1 \
    || { tail -n 20 "$root/apt.log" >&2; fail "apt-get could not install $deb"; }
[ "$(dpkg-query -W -f='${Version}' larkspindle)" = "$version" ] || fail "dpkg does not list larkspindle $version"

printed=$(/usr/bin/larkspindle --version)
[ "$printed" = "larkspindle $version" ] || fail "/usr/bin/larkspindle says \"$printed\" for --version"

# A user with no choices of their own: the system's entry handles the scheme.
handler=$(env -u XDG_CURRENT_DESKTOP -u DESKTOP_SESSION HOME="$root/home" \
    XDG_CONFIG_HOME="$root/home/config" XDG_DATA_HOME="$root/home/data" \
    XDG_DATA_DIRS=/usr/share xdg-mime query default x-scheme-handler/larkspindle)
[ "$handler" = larkspindle.desktop ] || fail "xdg-mime gives \"$handler\" for x-scheme-handler/larkspindle"

"${sudo[@]}" apt-get purge -y -qq -o DPkg::Lock::Timeout=300 larkspindle >"$root/apt.log" 2>&1 \
    || { tail -n 20 "$root/apt.log" >&2; fail "apt-get could not remove larkspindle"; }
installed=0
[ ! -e /usr/bin/larkspindle ] || fail "/usr/bin/larkspindle is left after removal"
[ ! -e /usr/share/applications/larkspindle.desktop ] || fail "the desktop entry is left after removal"
echo "package: $(basename "$deb") installed, checked and removed"
