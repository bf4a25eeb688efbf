# Helpers for the scripts that run at install time (install(CODE) includes them) and write files
# that name installed programs by their full path, for the prefix actually installed to
# (`cmake --install --prefix` may differ from the configured one).

# Makes each named install folder (a GNUInstallDirs value, relative or not) absolute under the
# install prefix.
macro(brellan_absolute_install_dirs)
  foreach(brellan_install_dir ${ARGN})
    # As GNUInstallDirs has it: the configuration of /usr lives in /etc (the Debian package's prefix).
    # (x-prefixed: install scripts run without policies, where a quoted variable name is read.)
    if("x${brellan_install_dir}" STREQUAL "xBRELLAN_SYSCONFDIR" AND "x${${brellan_install_dir}}" STREQUAL "xetc"
       AND "x${CMAKE_INSTALL_PREFIX}" STREQUAL "x/usr")
      set(${brellan_install_dir} "/etc")
    endif()
    if(NOT IS_ABSOLUTE "${${brellan_install_dir}}")
      set(${brellan_install_dir} "${CMAKE_INSTALL_PREFIX}/${${brellan_install_dir}}")
    endif()
  endforeach()
endmacro()

# Writes `template` (@VARIABLE@ references only) as `folder`/`name` under $DESTDIR, and records it
# in the install manifest as install() does for its own files.
function(brellan_install_configured_file template folder name)
  set(destination "$ENV{DESTDIR}${folder}/${name}")
  message(STATUS "Installing: ${destination}")
  configure_file("${template}" "${destination}" @ONLY)
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${destination}")
  set(CMAKE_INSTALL_MANIFEST_FILES "${CMAKE_INSTALL_MANIFEST_FILES}" PARENT_SCOPE)
endfunction()
