# The Debian packages: `cpack -G DEB` in a build folder makes, from what `cmake --install` installs,
# laid out for /usr (the autostart entries in /etc/xdg/autostart), one package per install component:
# - brellan-companion_<version>_<arch>.deb: the companion alone, with its man page, user unit, autostart
#   entry, the "Brellan" application entry and the icon those entries name. It needs no GTK, Cairo or
#   Pango, so that a machine without a desktop (a build server, a container) installs it alone;
# - brellan-widget_<version>_<arch>.deb: the widget and its desktop program, their unit, entries, man
#   pages, faces, translations and the GNOME Shell extension. It depends on the companion that writes
#   its snapshot, of the same version.
# The dependencies of each are the runtime libraries that dpkg-shlibdeps finds in its own programs; the
# widget adds the default face it falls back on, and recommends the emoji and CJK faces for session texts.
# (Built alone, BRELLAN_BUILD_WIDGET=OFF, the build makes the companion's package only, without the icon:
# the widget's renderer draws it.)

set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "brellan-widget")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CONTACT "brellan-widget maintainers <maintainers@brellan.invalid>")
set(CPACK_DEB_COMPONENT_INSTALL ON)
# Every install rule names its component; nothing else is packaged.
if(BRELLAN_BUILD_WIDGET)
  set(CPACK_COMPONENTS_ALL companion widget)
else()
  set(CPACK_COMPONENTS_ALL companion)
endif()
# Both packages come from this one source tree.
set(CPACK_DEBIAN_PACKAGE_SOURCE "brellan-widget")
set(CPACK_DEBIAN_FILE_NAME "DEB-DEFAULT")
set(CPACK_DEBIAN_PACKAGE_SECTION "utils")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# The first line of each description is its summary.
set(CPACK_DEBIAN_COMPANION_PACKAGE_NAME "brellan-companion")
set(CPACK_DEBIAN_COMPANION_DESCRIPTION "follows coding-agent sessions for brellan-widget
brellan-companion follows the session files of your coding agents (Copilot
CLI) and keeps the snapshot that brellan-widget shows current, and passes
the widget's pin presses back. It sends a desktop notification when a
session starts waiting for you. On a machine without a desktop, such as a
build server reached with ssh or a container, `brellan-companion serve
--stdio` streams that machine's sessions to the companion of the desktop.
This package needs no GTK; install brellan-widget for the desktop widget.")
# The autostart entry in /etc is configuration: a user's edit survives an upgrade.
set(CPACK_DEBIAN_COMPANION_PACKAGE_CONTROL_EXTRA
  "${PROJECT_SOURCE_DIR}/cmake/debian/companion/postinst;${PROJECT_SOURCE_DIR}/cmake/debian/companion/prerm;${PROJECT_SOURCE_DIR}/cmake/debian/companion/conffiles")

set(CPACK_DEBIAN_WIDGET_PACKAGE_NAME "brellan-widget")
set(CPACK_DEBIAN_WIDGET_DESCRIPTION "desktop widget showing your coding-agent sessions
brellan-widget shows at a glance which of your coding-agent sessions are
working, which wait for you and which are done, and lets you pin a
session. It sits on the desktop (X11 and Wayland with layer-shell), in
the GNOME Shell top bar, or in a Waybar, polybar or i3blocks module.
brellan-companion writes the snapshot it shows.")
set(CPACK_DEBIAN_WIDGET_PACKAGE_DEPENDS "brellan-companion (= ${PROJECT_VERSION}), fonts-dejavu-core")
set(CPACK_DEBIAN_WIDGET_PACKAGE_RECOMMENDS "fonts-noto-color-emoji, fonts-noto-cjk")
set(CPACK_DEBIAN_WIDGET_PACKAGE_CONTROL_EXTRA
  "${PROJECT_SOURCE_DIR}/cmake/debian/widget/postinst;${PROJECT_SOURCE_DIR}/cmake/debian/widget/prerm;${PROJECT_SOURCE_DIR}/cmake/debian/widget/conffiles")

set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_INSTALL_PREFIX "/usr")
# Installed under DESTDIR with the prefix /usr, so that the units and entries name /usr/bin.
set(CPACK_SET_DESTDIR ON)
set(CPACK_STRIP_FILES ON)

# What Debian asks of every package beside the programs: the copyright file and the changelog,
# compressed as dpkg does, in the package's own documentation folder.
set(brellan_package_doc "${PROJECT_BINARY_DIR}/package-doc")
configure_file("${PROJECT_SOURCE_DIR}/cmake/debian/changelog.in" "${brellan_package_doc}/changelog" @ONLY)
add_custom_command(OUTPUT "${brellan_package_doc}/changelog.gz"
  COMMAND gzip -9nf -k "${brellan_package_doc}/changelog"
  DEPENDS "${brellan_package_doc}/changelog"
  COMMENT "Compressing the packages' changelog")
add_custom_target(brellan_package_doc ALL DEPENDS "${brellan_package_doc}/changelog.gz")
install(FILES "${PROJECT_SOURCE_DIR}/cmake/debian/companion/copyright" "${brellan_package_doc}/changelog.gz"
  DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/doc/brellan-companion" COMPONENT companion)
if(BRELLAN_BUILD_WIDGET)
  install(FILES "${PROJECT_SOURCE_DIR}/cmake/debian/widget/copyright" "${brellan_package_doc}/changelog.gz"
    DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/doc/brellan-widget" COMPONENT widget)
endif()

include(CPack)
