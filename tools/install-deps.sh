#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing Larkspindle need.
# Idempotent: packages already present are skipped quickly.
set -euo pipefail

packages=(
  # build
  g++ clang libclang-rt-14-dev cmake ninja-build pkg-config clang-format
  libbenchmark-dev
  # Qt 6.4
  qt6-base-dev qt6-declarative-dev qt6-websockets-dev qt6-svg-dev qt6-5compat-dev
  qtkeychain-qt6-dev qt6-shadertools-dev qt6-qpa-plugins qt6-l10n-tools qt6-tools-dev
  qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-templates
  qml6-module-qtquick-layouts qml6-module-qtquick-window qml6-module-qtqml-workerscript
  qml6-module-qttest qml6-module-qt5compat-graphicaleffects
  libgl1-mesa-dri fonts-dejavu-core
  # the dark screenshots: Qt's GTK platform theme, as a GNOME desktop in its dark style
  qt6-gtk-platformtheme
  # X11 shortcuts and the tray
  libxcb1-dev libxcb-keysyms1-dev xvfb xauth xdotool x11-utils trayer imagemagick
  # the desktop portal, asked for global shortcuts on Wayland
  xdg-desktop-portal
  # secrets
  dbus gnome-keyring libsecret-tools
  # Do Not Disturb: GNOME's setting through GSettings and dconf
  libglib2.0-dev libglib2.0-bin dconf-service dconf-gsettings-backend gsettings-desktop-schemas
  # desktop integration: URL handler and entry checks, AppStream, the Debian package
  xdg-utils desktop-file-utils appstream dpkg-dev hicolor-icon-theme adwaita-icon-theme
  # audio
  pipewire pipewire-pulse wireplumber pipewire-bin pulseaudio-utils libpipewire-0.3-dev sox
  # a sandboxed player for the flatpak attribution test
  bubblewrap
  # a real player whose desktop entry the attribution tests start
  mpv
  # OBS as a real test peer
  obs-studio
  python3
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
