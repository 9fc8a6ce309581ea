# The packages, made with `cpack` in the build folder:
#   quadrivo-<version>-portable.tar.gz  the portable folder (component "portable")
#   quadrivo_<version>_<arch>.deb       the system layout under /usr
set(CPACK_PACKAGE_NAME quadrivo)
set(CPACK_PACKAGE_VENDOR "The Quadrivo authors")
set(CPACK_PACKAGE_CONTACT "The Quadrivo authors <authors@quadrivo.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "editor of screen layouts for tile games")
# Debian wants the long description in lines of at most 80 characters.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Quadrivo edits the screen layouts of fan-made tile games: grids of 4 by 3"
  "cells, each showing one tile of a tile set, a folder of bitmap pictures."
  "Layouts are kept as 24-line text files, exported as one 512 by 384 bitmap"
  "and turned into collision layouts. The user interface is in Portuguese."
  "The q8k tool exports, checks and previews layouts from the command line.")
set(CPACK_GENERATOR TGZ DEB)
set(CPACK_STRIP_FILES ON)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_SOURCE_DIR}/data/packagestrip.cmake)
set(CPACK_QUADRIVO_OBJCOPY ${CMAKE_OBJCOPY})
set(CPACK_SOURCE_IGNORE_FILES "/build/;/\\\\.git/")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The Qt 6 runtime packages are found by dpkg-shlibdeps from the libraries the programs link.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, qt6-wayland")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# Each generator takes its own layout.
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_BINARY_DIR}/data/cpack-layouts.cmake)
file(WRITE ${CPACK_PROJECT_CONFIG_FILE} "
if(CPACK_GENERATOR STREQUAL \"TGZ\")
  set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_ALL portable)
  set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
  set(CPACK_ARCHIVE_FILE_NAME \"quadrivo-\${CPACK_PACKAGE_VERSION}-portable\")
  set(CPACK_PACKAGE_FILE_NAME \"quadrivo-\${CPACK_PACKAGE_VERSION}-portable\")
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
  set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
elseif(CPACK_GENERATOR STREQUAL \"DEB\")
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEB_COMPONENT_INSTALL OFF)
endif()
")
include(CPack)
