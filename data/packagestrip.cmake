# Run by cpack (CPACK_PRE_BUILD_SCRIPTS) on the staged files of each package, after they are
# stripped: removes the compiler's version notes (.comment) from the programs, as Debian's own
# packaging (dh_strip) does. Expects CPACK_TEMPORARY_INSTALL_DIRECTORY and CPACK_QUADRIVO_OBJCOPY.
file(GLOB_RECURSE staged LIST_DIRECTORIES false "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
foreach(file IN LISTS staged)
  if(IS_SYMLINK "${file}")
    continue()
  endif()
  file(READ "${file}" magic LIMIT 4 HEX)
  if(magic STREQUAL "7f454c46")
    execute_process(COMMAND "${CPACK_QUADRIVO_OBJCOPY}" --remove-section=.comment "${file}"
                    COMMAND_ERROR_IS_FATAL ANY)
  endif()
endforeach()
