# Run at install time (install(CODE)): writes the AppStream metadata with the address of the
# screenshots in the installed prefix. Expects QUADRIVO_METAINFO_IN, QUADRIVO_METAINFO_OUT,
# QUADRIVO_SCREENSHOT_PATH (a file path) and PROJECT_VERSION.

# The path as the path of a URL: every byte outside the unreserved set and "/" percent-encoded
# (spaces and letters such as "ç" are common in prefixes).
string(HEX "${QUADRIVO_SCREENSHOT_PATH}" hex)
string(LENGTH "${hex}" hex_length)
set(QUADRIVO_SCREENSHOT_DIR "")
set(i 0)
while(i LESS hex_length)
  string(SUBSTRING "${hex}" ${i} 2 byte)
  math(EXPR code "0x${byte}")
  string(ASCII ${code} char)
  if(char MATCHES "^[A-Za-z0-9/._~-]$" AND code LESS 128)
    string(APPEND QUADRIVO_SCREENSHOT_DIR "${char}")
  else()
    string(TOUPPER "${byte}" byte)
    string(APPEND QUADRIVO_SCREENSHOT_DIR "%${byte}")
  endif()
  math(EXPR i "${i} + 2")
endwhile()

message(STATUS "Installing: ${QUADRIVO_METAINFO_OUT}")
configure_file("${QUADRIVO_METAINFO_IN}" "${QUADRIVO_METAINFO_OUT}" @ONLY)
