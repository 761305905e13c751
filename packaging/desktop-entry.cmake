# Writes the menu entry at install time, when the prefix is known. Included
# from an install(CODE) block that sets NUMAPP_ENTRY_TEMPLATE (the .desktop.in
# file), NUMAPP_ENTRY (where to write it, DESTDIR included) and
# NUMAPP_LAUNCHER_PATH (the launcher's absolute path once installed).

# The launcher's path as one argument of Exec. The path holds no % and no
# backslash (launchable-path.cmake refuses them before anything is
# installed). A path with a space or another character the entry's command
# line reserves is put in double quotes, inside which ", ` and $ take a
# backslash. The value is then a string like any other in the file, where a
# backslash is itself written \\ and a tab or a newline as \t or \n.
function(numapp_exec_argument path out)
  set(argument "${path}")
  if(argument MATCHES "[ \t\n\"'><~|&;$*?#()`]")
    foreach(special "\"" "`" "$")
      string(REPLACE "${special}" "\\${special}" argument "${argument}")
    endforeach()
    set(argument "\"${argument}\"")
  endif()
  string(REPLACE "\\" "\\\\" argument "${argument}")
  string(REPLACE "\t" "\\t" argument "${argument}")
  string(REPLACE "\n" "\\n" argument "${argument}")
  set(${out} "${argument}" PARENT_SCOPE)
endfunction()

numapp_exec_argument("${NUMAPP_LAUNCHER_PATH}" NUMAPP_LAUNCHER)
message(STATUS "Installing: ${NUMAPP_ENTRY}")
configure_file("${NUMAPP_ENTRY_TEMPLATE}" "${NUMAPP_ENTRY}" @ONLY)
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${NUMAPP_ENTRY}")
