# The Debian package: `cpack -G DEB` in the build folder. Only what the install rules install
# goes in (the program, its catalogues and the desktop files), never tests, benchmarks or the
# stand-in server.
if(NOT PLENKO_GUI)
    return()
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME plenko-notifier)
set(CPACK_PACKAGE_VENDOR "Plenko notifier developers")
set(CPACK_PACKAGE_CONTACT "Plenko notifier developers <notifier@plenko.org>")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://www.plenko.org")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "tray notifier for Plenko project-management servers")
set(CPACK_PACKAGE_DESCRIPTION
    "Signs in to a Plenko server once and keeps the user's own todos, tasks, bugs and stories
in view in a small window with four tabs, refreshes them on a timer, and announces new
items in a popup while the window sits in the system tray. The interface speaks
Simplified Chinese, Traditional Chinese and English.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Library packages come from the program's own links (dpkg-shlibdeps), so they follow
# whatever the build linked against.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Both are opened only at run time, where dpkg-shlibdeps cannot see them: qtkeychain opens
# libsecret, without which the digest could never reach the desktop's keyring; the tray icon is
# drawn through Qt SVG's icon plugin, at the version of Qt SVG the build used.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libsecret-1-0")
if(PLENKO_GUI)
    string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", libqt6svg6 (>= ${Qt6Svg_VERSION})")
endif()
# Without qt6-wayland a Wayland session runs the program through XWayland (or not at all);
# without a CJK font every Chinese caption is a row of boxes. Nothing recommended may pull in a
# desktop: apt installs recommendations by default, and the AppIndicator extension depends on
# gnome-shell, which brings a second desktop and a display manager to XFCE or KDE. Only GNOME
# needs the extension (for its tray), so it is a suggestion.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland, fonts-noto-cjk | fonts-wqy-microhei")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "gnome-shell-extension-appindicator")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
