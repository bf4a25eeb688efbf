# Runs at install time (see CMakeLists.txt): writes the companion's systemd user unit, its XDG autostart
# entry and the "Brellan" application entry under the install prefix, naming the program there.
include("${CMAKE_CURRENT_LIST_DIR}/../cmake/BrellanInstallTimeFiles.cmake")
brellan_absolute_install_dirs(BRELLAN_BINDIR BRELLAN_DATADIR BRELLAN_SYSCONFDIR)
set(BRELLAN_INSTALLED_COMPANION "${BRELLAN_BINDIR}/brellan-companion")
brellan_install_configured_file("${BRELLAN_COMPANION_SOURCE}/brellan-companion.service.in"
                                "${BRELLAN_DATADIR}/systemd/user" "brellan-companion.service")
brellan_install_configured_file("${BRELLAN_COMPANION_SOURCE}/brellan.desktop.in"
                                "${BRELLAN_DATADIR}/applications" "brellan.desktop")
brellan_install_configured_file("${BRELLAN_COMPANION_SOURCE}/brellan-companion-autostart.desktop.in"
                                "${BRELLAN_SYSCONFDIR}/xdg/autostart" "brellan-companion.desktop")
