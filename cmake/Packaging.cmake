# `cpack -G DEB` in a build folder: one Debian package per install
# component (cmake/Install.cmake) that this build has, as described in
# packaging/packages.cmake, each with a -dbgsym package of its debug
# symbols; versioned from the project and packaging/changelog.
#
# libVemoADM.so carries no version in its SONAME, so the runtime package is
# libvemoadm rather than libvemoadm<N>, and the library file itself (no
# symbolic link) is in it; libvemoadm-dev holds only what compiling against
# it needs.
include(${CMAKE_CURRENT_LIST_DIR}/PackageBuildFlags.cmake)

# No mailing list or person answers for the packages yet, so the address is
# in the reserved .invalid domain: a well-formed address (which Debian's
# tools require) that can never reach anyone by mistake. A distributor sets
# their own.
set(VEMO_ADM_PACKAGE_MAINTAINER "The VemoADM developers <developers@vemoadm.invalid>"
  CACHE STRING "Maintainer field of the Debian packages")
set(CPACK_PACKAGE_NAME vemoadm)
set(CPACK_PACKAGE_VENDOR "The VemoADM developers")
set(CPACK_PACKAGE_CONTACT "${VEMO_ADM_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# No summary shared by all packages: the DEB generator would put it before
# each package's own synopsis.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)

# The Debian revision comes from the changelog's latest entry, which must be
# of this version.
execute_process(COMMAND dpkg-parsechangelog -l ${PROJECT_SOURCE_DIR}/packaging/changelog -SVersion
  OUTPUT_VARIABLE vemo_changelog_version OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
if(NOT vemo_changelog_version MATCHES "^${PROJECT_VERSION}-([0-9.]+)$")
  message(WARNING "packaging/changelog starts at ${vemo_changelog_version}, not at version ${PROJECT_VERSION}: add an entry")
endif()
set(CPACK_DEBIAN_PACKAGE_RELEASE ${CMAKE_MATCH_1})

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SOURCE vemoadm)
# gzip rather than xz: the packages come out a third larger, but in a
# third of the time, which the CI check of every build pays.
set(CPACK_DEBIAN_COMPRESSION_TYPE gzip)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Stripped, the debug information moved to <package>-dbgsym.
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
# Dependencies on Debian's libraries (libc6, libstdc++6, libsndfile1, ...)
# come from dpkg-shlibdeps; those between these packages from the component
# dependencies, at the exact same version.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
# Lets dpkg-shlibdeps find the libraries that another of these packages
# installs.
get_target_property(vemo_library_dir VemoADM BINARY_DIR)
get_target_property(vemo_standins_dir hilog BINARY_DIR)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${vemo_library_dir} ${vemo_standins_dir})

# One package for each component this build installs.
get_cmake_property(vemo_components COMPONENTS)
set(CPACK_COMPONENTS_ALL ${vemo_components})
foreach(component IN LISTS vemo_components)
  string(TOUPPER ${component} up)
  foreach(field IN ITEMS NAME SECTION SYNOPSIS DESCRIPTION DEPENDS SUGGESTS)
    get_property(${field} GLOBAL PROPERTY VEMO_ADM_PACKAGE_${component}_${field})
  endforeach()
  set(CPACK_DEBIAN_${up}_PACKAGE_NAME ${NAME})
  set(CPACK_DEBIAN_${up}_PACKAGE_SECTION ${SECTION})
  set(CPACK_DEBIAN_${up}_DESCRIPTION "${SYNOPSIS}\n${DESCRIPTION}")
  set(CPACK_COMPONENT_${up}_DEPENDS)
  foreach(needed IN LISTS DEPENDS)
    if(needed IN_LIST vemo_components)
      list(APPEND CPACK_COMPONENT_${up}_DEPENDS ${needed})
    endif()
  endforeach()
  list(JOIN SUGGESTS ", " CPACK_DEBIAN_${up}_PACKAGE_SUGGESTS)
endforeach()

# The library's symbols file, and ldconfig run through its trigger rather
# than maintainer scripts.
get_property(vemo_library_package GLOBAL PROPERTY VEMO_ADM_PACKAGE_library_NAME)
get_property(vemo_dev_package GLOBAL PROPERTY VEMO_ADM_PACKAGE_dev_NAME)
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/packaging/symbols
  COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} -DLIBRARY=$<TARGET_FILE:VemoADM>
    -DSONAME=$<TARGET_SONAME_FILE_NAME:VemoADM> -DPACKAGE=${vemo_library_package}
    -DDEV_PACKAGE=${vemo_dev_package} -DVERSION=${PROJECT_VERSION}
    -DOUT=${PROJECT_BINARY_DIR}/packaging/symbols -P ${PROJECT_SOURCE_DIR}/packaging/symbols.cmake
  DEPENDS VemoADM ${PROJECT_SOURCE_DIR}/packaging/symbols.cmake
  VERBATIM)
add_custom_target(vemoadm_symbols ALL DEPENDS ${PROJECT_BINARY_DIR}/packaging/symbols)
set(CPACK_DEBIAN_LIBRARY_PACKAGE_CONTROL_EXTRA
  ${PROJECT_BINARY_DIR}/packaging/symbols ${PROJECT_SOURCE_DIR}/packaging/triggers)
# CPack's DEB generator still writes ldconfig maintainer scripts, and its
# -dbgsym packages are not quite Debian's; this mends the packages made.
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/packaging/deb-finish.cmake)

include(CPack)
