# Debian's hardening flags (dpkg-buildflags, with every hardening feature: stack protector,
# fortified functions, format checks, read-only relocations bound at start), for every target,
# so that the Debian package cpack makes from this build is hardened as Debian's own packages are.
# They cost the build nothing measurable. Left to the build type: optimisation and debug info
# (-O2, -g), and the file prefix map, so that a debugger finds the sources of a developer's
# build. Off in the sanitizer build, with another compiler than GCC, and in a Debug build
# (fortified functions need optimisation). Included before any target is made.
# AUTO decides at every configure, so a build made before dpkg-buildflags was installed (./run.sh
# installs less than ./test.sh) takes the flags once it is.
find_program(QUADRIVO_DPKG_BUILDFLAGS dpkg-buildflags)
set(QUADRIVO_DEBIAN_BUILDFLAGS AUTO CACHE STRING
    "Build with Debian's hardening flags (dpkg-buildflags): ON, OFF or AUTO")
set_property(CACHE QUADRIVO_DEBIAN_BUILDFLAGS PROPERTY STRINGS AUTO ON OFF)
set(quadrivo_debian_flags_on ${QUADRIVO_DEBIAN_BUILDFLAGS})
if(QUADRIVO_DEBIAN_BUILDFLAGS STREQUAL "AUTO")
  set(quadrivo_debian_flags_on OFF)
  if(QUADRIVO_DPKG_BUILDFLAGS AND NOT QUADRIVO_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU"
     AND NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
    set(quadrivo_debian_flags_on ON)
  endif()
endif()

# quadrivo_debian_flags(<variable> <CXXFLAGS|CPPFLAGS|LDFLAGS>): the flags as a list.
function(quadrivo_debian_flags variable kind)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
            ${QUADRIVO_DPKG_BUILDFLAGS} --get ${kind}
    OUTPUT_VARIABLE text OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  separate_arguments(flags UNIX_COMMAND "${text}")
  list(FILTER flags EXCLUDE REGEX "^(-g|-O.*|-ffile-prefix-map=.*|-fdebug-prefix-map=.*)$")
  set(${variable} ${flags} PARENT_SCOPE)
endfunction()

if(quadrivo_debian_flags_on)
  if(NOT QUADRIVO_DPKG_BUILDFLAGS)
    message(FATAL_ERROR "QUADRIVO_DEBIAN_BUILDFLAGS needs dpkg-buildflags (apt-get install dpkg-dev)")
  endif()
  quadrivo_debian_flags(quadrivo_cxxflags CXXFLAGS)
  quadrivo_debian_flags(quadrivo_cppflags CPPFLAGS)
  quadrivo_debian_flags(quadrivo_ldflags LDFLAGS)
  # Debian 12's dpkg-buildflags asks for fortification level 2, which checks only the sizes known
  # at compile time; q8k and q8k-full copy only buffers sized at run time, so at level 2 they keep
  # no checked call at all (and lintian says hardening-no-fortify-functions). Level 3, which GCC 12
  # and glibc 2.36 have and later dpkg-buildflags ask for, checks those too.
  if(CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12)
    list(TRANSFORM quadrivo_cppflags REPLACE "^-D_FORTIFY_SOURCE=2$" "-D_FORTIFY_SOURCE=3")
  endif()
  add_compile_options(${quadrivo_cxxflags} ${quadrivo_cppflags})
  add_link_options(${quadrivo_ldflags})
  message(STATUS "Debian's build flags: ${quadrivo_cxxflags} ${quadrivo_cppflags} ${quadrivo_ldflags}")
endif()
