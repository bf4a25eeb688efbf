# Runs at install time (see CMakeLists.txt): writes the desktop entry, the autostart entry and the user
# unit under the install prefix, naming the program there.
include("${CMAKE_CURRENT_LIST_DIR}/../../cmake/BrellanInstallTimeFiles.cmake")
brellan_absolute_install_dirs(BRELLAN_BINDIR BRELLAN_DATADIR BRELLAN_SYSCONFDIR)
set(BRELLAN_INSTALLED_PROGRAM "${BRELLAN_BINDIR}/brellan-widget")

# <datadir>/systemd/user is on the user manager's search path for the usual prefixes
# (/usr, /usr/local, and ~/.local through $XDG_DATA_HOME); <sysconfdir>/xdg/autostart is where
# desktops look for autostart entries when the prefix is /usr (/etc) or its sysconfdir is on
# $XDG_CONFIG_DIRS; for a home prefix, copy it to ~/.config/autostart (see the README).
foreach(entry "brellan-widget.desktop|${BRELLAN_DATADIR}/applications|brellan-widget.desktop.in"
              "brellan-widget.service|${BRELLAN_DATADIR}/systemd/user|brellan-widget.service.in"
              "brellan-widget.desktop|${BRELLAN_SYSCONFDIR}/xdg/autostart|brellan-widget-autostart.desktop.in")
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 0 name)
  list(GET parts 1 folder)
  list(GET parts 2 source)
  brellan_install_configured_file("${BRELLAN_DATA_SOURCE}/${source}" "${folder}" "${name}")
endforeach()
