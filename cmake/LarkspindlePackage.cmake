# `make package`: a Debian package of what cmake/LarkspindleInstall.cmake installs. Its
# Depends are the shared libraries the program really links (dpkg-shlibdeps) plus what it
# loads at run time without linking: the QML modules its views import, the SVG plugin that
# draws its icons, and the icon themes its symbols come from.
set(LK_PACKAGE_MAINTAINER "The Larkspindle developers <larkspindle@localhost>"
    CACHE STRING "Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME larkspindle)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${LK_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Per-application volume from the system tray")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Per-application volume from the system tray\n"
    " Larkspindle gives every running application its own mute switch and volume,\n"
    " without touching the system volume, and offers scenes: presets turned on by\n"
    " hand, by a shortcut, on a schedule, when a call starts or when OBS goes live.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(lk_runtime
    qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-templates
    qml6-module-qtquick-layouts qml6-module-qtquick-window qml6-module-qtqml-workerscript
    qml6-module-qt5compat-graphicaleffects libqt6svg6 hicolor-icon-theme
    "adwaita-icon-theme | breeze-icon-theme")
list(JOIN lk_runtime ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
# The services it talks to: PipeWire for sound, a Secret Service for the OBS password and the
# link key, xdg-open for the links it opens.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "pipewire, wireplumber, gnome-keyring | libkf5wallet-bin, xdg-utils")
include(CPack)
