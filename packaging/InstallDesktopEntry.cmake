# Installs the desktop entry LAPSMITH_ENTRY_SOURCE as LAPSMITH_ENTRY (relative to the installation
# prefix, or absolute) with the Exec line of the installed program. A launcher runs Exec with the
# desktop's own PATH, which need not hold the prefix's bin folder (~/.local/bin seldom is), so the
# entry names the installed link LAPSMITH_LINK by its absolute path; only /usr/bin, which is on
# every PATH, keeps the plain name, as distributions write it.
set(prefix "${CMAKE_INSTALL_PREFIX}")
if(IS_ABSOLUTE "${LAPSMITH_LINK}")
    set(program "${LAPSMITH_LINK}")
else()
    set(program "${prefix}/${LAPSMITH_LINK}")
endif()
cmake_path(NORMAL_PATH program)
if(IS_ABSOLUTE "${LAPSMITH_ENTRY}")
    set(entry "$ENV{DESTDIR}${LAPSMITH_ENTRY}")
else()
    set(entry "$ENV{DESTDIR}${prefix}/${LAPSMITH_ENTRY}")
endif()

if(program STREQUAL "/usr/bin/lapsmith")
    set(exec "lapsmith")
else()
    if(program MATCHES "[\n\r]")
        message(FATAL_ERROR "The program's path \"${program}\" holds a line break; a desktop entry cannot name it")
    endif()
    # Quoting as desktop entries have it: an argument with a reserved character is quoted
    # whole, and inside the quotes a double quote, back quote, dollar sign and backslash are
    # escaped with a backslash.
    set(exec "${program}")
    if(exec MATCHES "[] \"'\\\\><~|&;$*?#()`[]")
        string(REPLACE "\\" "\\\\" exec "${exec}")
        string(REPLACE "\"" "\\\"" exec "${exec}")
        string(REPLACE "`" "\\`" exec "${exec}")
        string(REPLACE "$" "\\$" exec "${exec}")
        set(exec "\"${exec}\"")
    endif()
    # A percent sign is written twice (a single one starts a field code), and the key's value is a
    # string, in which a backslash is written twice again.
    string(REPLACE "%" "%%" exec "${exec}")
    string(REPLACE "\\" "\\\\" exec "${exec}")
endif()

# The Exec line is replaced as it stands (a regular expression's replacement would read the
# backslashes).
file(READ "${LAPSMITH_ENTRY_SOURCE}" text)
string(FIND "${text}" "\nExec=" start)
if(start LESS 0)
    message(FATAL_ERROR "${LAPSMITH_ENTRY_SOURCE} has no Exec line")
endif()
math(EXPR start "${start} + 1")
string(SUBSTRING "${text}" 0 ${start} head)
string(SUBSTRING "${text}" ${start} -1 tail)
string(FIND "${tail}" "\n" end)
string(SUBSTRING "${tail}" ${end} -1 tail)
set(text "${head}Exec=${exec}${tail}")
message(STATUS "Installing: ${entry} (Exec=${exec})")
file(WRITE "${entry}" "${text}")
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${entry}")
