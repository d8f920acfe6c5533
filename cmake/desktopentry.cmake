# Run by `cmake --install`: writes the desktop entry with the launcher's
# absolute path for the prefix being installed to, since a desktop session's
# PATH need not hold P/bin. Expects LUMIVEX_DESKTOP_TEMPLATE and
# LUMIVEX_DESKTOP_WORK to be set.

set(exec "${CMAKE_INSTALL_PREFIX}/bin/lumivex")
# Inside a quoted argument ", `, $ and \ take a backslash; then the value's
# own escaping doubles every backslash, and % is written %%.
string(REPLACE "\\" "\\\\" exec "${exec}")
string(REPLACE "\"" "\\\"" exec "${exec}")
string(REPLACE "`" "\\`" exec "${exec}")
string(REPLACE "$" "\\$" exec "${exec}")
string(REPLACE "\\" "\\\\" exec "${exec}")
string(REPLACE "%" "%%" exec "${exec}")
set(LUMIVEX_DESKTOP_EXEC "\"${exec}\"")

configure_file("${LUMIVEX_DESKTOP_TEMPLATE}"
               "${LUMIVEX_DESKTOP_WORK}/lumivex.desktop" @ONLY)
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/share/applications"
     TYPE FILE FILES "${LUMIVEX_DESKTOP_WORK}/lumivex.desktop")
