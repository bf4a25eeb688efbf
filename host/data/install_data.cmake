# Runs at install time (see CMakeLists.txt): writes the desktop entry and the user unit under the
# install prefix, naming the program there.
foreach(variable BRELLAN_BINDIR BRELLAN_DATADIR)
  if(NOT IS_ABSOLUTE "${${variable}}")
    set(${variable} "${CMAKE_INSTALL_PREFIX}/${${variable}}")
  endif()
endforeach()
set(BRELLAN_INSTALLED_PROGRAM "${BRELLAN_BINDIR}/brellan-widget")

# <datadir>/systemd/user is on the user manager's search path for the usual prefixes
# (/usr, /usr/local, and ~/.local through $XDG_DATA_HOME).
foreach(entry "brellan-widget.desktop|applications" "brellan-widget.service|systemd/user")
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 0 name)
  list(GET parts 1 folder)
  set(destination "$ENV{DESTDIR}${BRELLAN_DATADIR}/${folder}/${name}")
  message(STATUS "Installing: ${destination}")
  configure_file("${BRELLAN_DATA_SOURCE}/${name}.in" "${destination}" @ONLY)
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${destination}")
endforeach()
