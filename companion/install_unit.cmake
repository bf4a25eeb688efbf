# Runs at install time (see CMakeLists.txt): writes the companion's systemd user unit under the
# install prefix, naming the program there.
foreach(variable BRELLAN_BINDIR BRELLAN_DATADIR)
  if(NOT IS_ABSOLUTE "${${variable}}")
    set(${variable} "${CMAKE_INSTALL_PREFIX}/${${variable}}")
  endif()
endforeach()
set(BRELLAN_INSTALLED_COMPANION "${BRELLAN_BINDIR}/brellan-companion")
set(destination "$ENV{DESTDIR}${BRELLAN_DATADIR}/systemd/user/brellan-companion.service")
message(STATUS "Installing: ${destination}")
configure_file("${BRELLAN_COMPANION_SOURCE}/brellan-companion.service.in" "${destination}" @ONLY)
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${destination}")
