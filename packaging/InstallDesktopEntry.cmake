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

# Every Exec line (the entry's own and its actions') names the program first; that name is
# replaced as it stands (a regular expression's replacement would read the backslashes), and the
# arguments after it are kept.
file(READ "${LAPSMITH_ENTRY_SOURCE}" text)
set(done "")
string(FIND "${text}" "\nExec=lapsmith" start)
if(start LESS 0)
    message(FATAL_ERROR "${LAPSMITH_ENTRY_SOURCE} has no Exec line")
endif()
while(NOT start LESS 0)
    math(EXPR start "${start} + 1")
    string(SUBSTRING "${text}" 0 ${start} head)
    math(EXPR after "${start} + 13") # past "Exec=lapsmith"
    string(SUBSTRING "${text}" ${after} -1 text)
    string(APPEND done "${head}Exec=${exec}")
    string(FIND "${text}" "\nExec=lapsmith" start)
endwhile()
set(text "${done}${text}")
message(STATUS "Installing: ${entry} (Exec=${exec})")
file(WRITE "${entry}" "${text}")
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${entry}")
