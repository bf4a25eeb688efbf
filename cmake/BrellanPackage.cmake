# The Debian package: `cpack -G DEB` in a build folder makes brellan-widget_<version>_<arch>.deb from
# what `cmake --install` installs, laid out for /usr (the autostart entries in /etc/xdg/autostart).
# Its dependencies are the runtime libraries that dpkg-shlibdeps finds in the programs, plus the
# default face the widget falls back on; the emoji and CJK faces for session texts are recommended.

set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "brellan-widget")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CONTACT "brellan-widget maintainers <maintainers@brellan.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop widget showing your coding-agent sessions")
set(CPACK_PACKAGE_DESCRIPTION "brellan-widget shows at a glance which of your coding-agent sessions
are working, which wait for you and which are done, and lets you pin a
session. brellan-companion follows the session files of Copilot CLI,
Claude Code, Codex CLI and Gemini CLI, also on other machines over ssh, and
keeps the widget's snapshot current; it also sends a desktop notification when
a session starts waiting for you.")
set(CPACK_DEBIAN_FILE_NAME "DEB-DEFAULT")
set(CPACK_DEBIAN_PACKAGE_SECTION "utils")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-color-emoji, fonts-noto-cjk")
# The autostart entries in /etc are configuration: a user's edit survives an upgrade.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
  "${PROJECT_SOURCE_DIR}/cmake/debian/postinst;${PROJECT_SOURCE_DIR}/cmake/debian/prerm;${PROJECT_SOURCE_DIR}/cmake/debian/conffiles")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_INSTALL_PREFIX "/usr")
# Installed under DESTDIR with the prefix /usr, so that the units and entries name /usr/bin.
set(CPACK_SET_DESTDIR ON)
set(CPACK_STRIP_FILES ON)
# The widget's desktop program only: the host library and test helpers are not installed anyway.
set(CPACK_INSTALL_CMAKE_PROJECTS "${PROJECT_BINARY_DIR};${PROJECT_NAME};ALL;/")

# What Debian asks of every package beside the programs: the copyright file and the changelog,
# compressed as dpkg does.
set(brellan_package_doc "${PROJECT_BINARY_DIR}/package-doc")
configure_file("${PROJECT_SOURCE_DIR}/cmake/debian/changelog.in" "${brellan_package_doc}/changelog" @ONLY)
add_custom_command(OUTPUT "${brellan_package_doc}/changelog.gz"
  COMMAND gzip -9nf -k "${brellan_package_doc}/changelog"
  DEPENDS "${brellan_package_doc}/changelog"
  COMMENT "Compressing the package's changelog")
add_custom_target(brellan_package_doc ALL DEPENDS "${brellan_package_doc}/changelog.gz")
install(FILES "${PROJECT_SOURCE_DIR}/cmake/debian/copyright" "${brellan_package_doc}/changelog.gz"
  DESTINATION "${CMAKE_INSTALL_DOCDIR}")

include(CPack)
