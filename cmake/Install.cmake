# What `cmake --install` puts in place, in four components, one Debian
# package each (cmake/Packaging.cmake):
#   library   libVemoADM.so
#   dev       the public headers, the CMake package and vemoadm.pc
#   standins  the host stand-ins for the device's platform libraries
#   tools     admtool
# Installed binaries find the libraries beside them through $ORIGIN, so an
# install under any prefix runs without LD_LIBRARY_PATH and nothing points
# into the build tree.
include(CMakePackageConfigHelpers)

set(VEMO_ADM_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/VemoADM)

# The library and the stand-ins share the library folder.
set_target_properties(VemoADM PROPERTIES INSTALL_RPATH "$ORIGIN")
install(TARGETS VemoADM LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT library)

install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/vemoadm ${PROJECT_BINARY_DIR}/include/vemoadm
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT dev
  FILES_MATCHING PATTERN "*.h")

# The package describes VemoADM::VemoADM itself rather than exporting the
# build's target, which would also name the stand-ins it links in the build:
# a consumer links the library alone and the platform supplies the rest.
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/VemoADMConfig.cmake.in
  ${PROJECT_BINARY_DIR}/VemoADMConfig.cmake INSTALL_DESTINATION ${VEMO_ADM_CMAKE_DIR}
  PATH_VARS CMAKE_INSTALL_LIBDIR CMAKE_INSTALL_INCLUDEDIR)
# Before 1.0 a minor release may break the interface.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/VemoADMConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/VemoADMConfig.cmake ${PROJECT_BINARY_DIR}/VemoADMConfigVersion.cmake
  DESTINATION ${VEMO_ADM_CMAKE_DIR} COMPONENT dev)

# vemoadm.pc finds its prefix from its own folder, so the installed tree can
# be moved.
file(RELATIVE_PATH VEMO_ADM_PC_TO_PREFIX /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
string(REGEX REPLACE "/$" "" VEMO_ADM_PC_TO_PREFIX "${VEMO_ADM_PC_TO_PREFIX}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/vemoadm.pc.in ${PROJECT_BINARY_DIR}/vemoadm.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/vemoadm.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT dev)

# Stand-ins, not the device's libraries: on the device the platform supplies
# libraries of these names and this component stays uninstalled.
install(TARGETS hilog property boundedprint VemoAudioUtils
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT standins)
install(FILES ${PROJECT_SOURCE_DIR}/platform/README.md
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/vemoadm-host-standins COMPONENT standins)

if(TARGET admtool)
  file(RELATIVE_PATH vemo_bin_to_lib /${CMAKE_INSTALL_BINDIR} /${CMAKE_INSTALL_LIBDIR})
  set_target_properties(admtool PROPERTIES INSTALL_RPATH "$ORIGIN/${vemo_bin_to_lib}")
  install(TARGETS admtool RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tools)
endif()
