# The menu entry starts the launcher by its absolute path. A desktop reads
# that path from the entry's Exec line, where % opens a field code and a
# backslash an escape: GLib refuses an entry whose path holds a %, however
# it is escaped, and desktops differ on backslashes, so a game installed
# there could be started from no menu. Such a folder is refused when
# configuring (for CMAKE_INSTALL_PREFIX) and again when installing (for a
# prefix given to cmake --install), with the reason.
function(numapp_refuse_unlaunchable folder)
  if(folder MATCHES "[%\\\\]")
    message(FATAL_ERROR
      "NumApp cannot be installed in \"${folder}\": its menu entry names the launcher by its "
      "path, and no desktop can start a program whose path holds a % or a backslash. "
      "Choose another install prefix.")
  endif()
endfunction()
