#!/usr/bin/env bash
# `cmake --install` of a build into a throwaway prefix: every file in its standard place, the
# desktop entry and the metainfo valid for the desktop's own tools, the entry the handler of
# our scheme there, no autostart entry, and the installed program answering --version.
#
#   tests/install/check-install.sh BUILD_DIR SOURCE_DIR VERSION
set -euo pipefail
build=$1 source=$2 version=$3
for tool in desktop-file-validate appstreamcli update-desktop-database xdg-mime; do
    command -v "$tool" >/dev/null || { echo "install: $tool is missing (run tools/install-deps.sh)" >&2; exit 2; }
done
root=$(mktemp -d "${TMPDIR:-/tmp}/lk-install.XXXXXX")
trap 'rm -rf "$root"' EXIT
fail() {
    echo "install: $*" >&2
    exit 1
}

prefix=$root/usr
cmake --install "$build" --prefix "$prefix" >/dev/null
[ -x "$prefix/bin/larkspindle" ] || fail "no program at bin/larkspindle"

desktop=$prefix/share/applications/larkspindle.desktop
[ -f "$desktop" ] || fail "no desktop entry at share/applications/larkspindle.desktop"
desktop-file-validate "$desktop" || fail "desktop-file-validate refuses $desktop"
grep -qx 'MimeType=x-scheme-handler/larkspindle;' "$desktop" || fail "the entry does not claim larkspindle:// URLs"
grep -qx 'Exec=larkspindle %u' "$desktop" || fail "the entry does not pass the URL (%u) to the program on PATH"
grep -qx 'Categories=AudioVideo;Audio;Mixer;' "$desktop" || fail "the entry's categories are not AudioVideo;Audio;Mixer;"

metainfo=$prefix/share/metainfo/app.larkspindle.Larkspindle.metainfo.xml
[ -f "$metainfo" ] || fail "no metainfo at share/metainfo/app.larkspindle.Larkspindle.metainfo.xml"
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli refuses $metainfo"
grep -q '<launchable type="desktop-id">larkspindle.desktop</launchable>' "$metainfo" \
    || fail "the metainfo does not launch larkspindle.desktop"

# The drawings come from the interface's resources; each one there is installed.
for icon in scalable/apps/larkspindle.svg symbolic/apps/larkspindle-symbolic.svg; do
    if [ -f "$source/resources/icons/${icon##*/}" ]; then
        [ -f "$prefix/share/icons/hicolor/$icon" ] || fail "icon not installed at share/icons/hicolor/$icon"
    else
        echo "install: note: resources/icons/${icon##*/} is not drawn yet"
    fi
done

# Only the "Launch at login" switch writes an autostart entry, in the user's own folder.
if find "$root" -path '*autostart*' | grep -q .; then
    fail "an autostart entry is installed"
fi

# A user of this prefix, with no choices of their own, gets our entry for the scheme.
update-desktop-database -q "$prefix/share/applications"
handler=$(env -u XDG_CURRENT_DESKTOP -u DESKTOP_SESSION HOME="$root/home" \
    XDG_CONFIG_HOME="$root/home/config" XDG_DATA_HOME="$root/home/data" \
    XDG_DATA_DIRS="$prefix/share" xdg-mime query default x-scheme-handler/larkspindle)
[ "$handler" = larkspindle.desktop ] || fail "xdg-mime gives \"$handler\" for x-scheme-handler/larkspindle"

printed=$("$prefix/bin/larkspindle" --version)
[ "$printed" = "larkspindle $version" ] || fail "the installed program says \"$printed\" for --version"
echo "install: all files in place under $prefix"
