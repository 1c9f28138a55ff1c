# What `cmake --install` puts in place, in components, one Debian package
# each (packaging/packages.cmake, cmake/Packaging.cmake):
#   library   libVemoADM.so, in the library folder
#   dev       the public headers, the CMake package, vemoadm.pc, an example
#   standins  the host stand-ins, in a private folder below the library's
#   tools     admtool, its manual page, bash completion, README and examples
# and those the host plugins' folders add (gstreamer, alsa). Every
# component gets its licence and changelog in share/doc/<package>.
#
# Installed binaries find the libraries they need through run paths
# relative to themselves ($ORIGIN), so an install under any prefix runs
# without LD_LIBRARY_PATH and nothing points into the build tree.
include(CMakePackageConfigHelpers)

# Records a component's package (the rows of packaging/packages.cmake) in
# global properties: VEMO_ADM_PACKAGE_<component>_<field>.
function(vemo_debian_package component)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "NAME;SECTION;SYNOPSIS;DESCRIPTION" "DEPENDS;SUGGESTS")
  set_property(GLOBAL APPEND PROPERTY VEMO_ADM_PACKAGED_COMPONENTS ${component})
  foreach(field IN ITEMS NAME SECTION SYNOPSIS DESCRIPTION DEPENDS SUGGESTS)
    set_property(GLOBAL PROPERTY VEMO_ADM_PACKAGE_${component}_${field} "${arg_${field}}")
  endforeach()
endfunction()
include(${PROJECT_SOURCE_DIR}/packaging/packages.cmake)

# The doc folder of COMPONENT's package.
function(vemo_package_doc_dir component out)
  get_property(name GLOBAL PROPERTY VEMO_ADM_PACKAGE_${component}_NAME)
  set(${out} ${CMAKE_INSTALL_DATAROOTDIR}/doc/${name} PARENT_SCOPE)
endfunction()

set(VEMO_ADM_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/VemoADM)
# A folder of this project's own below the library folder, where no other
# package's libraries of the same generic names can clash with them.
set(VEMO_ADM_STANDINS_DIR ${CMAKE_INSTALL_LIBDIR}/vemoadm)
set(vemo_generated ${PROJECT_BINARY_DIR}/packaging)

# --- library
file(RELATIVE_PATH vemo_lib_to_standins /${CMAKE_INSTALL_LIBDIR} /${VEMO_ADM_STANDINS_DIR})
set_target_properties(VemoADM PROPERTIES INSTALL_RPATH "$ORIGIN/${vemo_lib_to_standins}")
install(TARGETS VemoADM LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT library)
# Debian's tools expect a versioned SONAME; this one is exactly libVemoADM.so
# by design, and the override says so.
install(FILES ${PROJECT_SOURCE_DIR}/packaging/libvemoadm.lintian-overrides
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME libvemoadm COMPONENT library)

# --- dev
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

# vemoadm.pc names the prefix it is installed under, so that pkg-config
# prints plain paths; `cmake --install --prefix` and cpack choose that
# prefix only when installing, so the file is written then.
foreach(dir IN ITEMS LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${dir}}")
    set(vemo_pc_${dir} "${CMAKE_INSTALL_${dir}}")
  else()
    set(vemo_pc_${dir} "\${prefix}/${CMAKE_INSTALL_${dir}}")
  endif()
endforeach()
install(CODE "
  set(VEMO_ADM_PC_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
  set(VEMO_ADM_PC_LIBDIR [[${vemo_pc_LIBDIR}]])
  set(VEMO_ADM_PC_INCLUDEDIR [[${vemo_pc_INCLUDEDIR}]])
  set(VEMO_ADM_PC_DESCRIPTION [[${PROJECT_DESCRIPTION}]])
  set(VEMO_ADM_PC_VERSION [[${PROJECT_VERSION}]])
  configure_file([[${CMAKE_CURRENT_LIST_DIR}/vemoadm.pc.in]] [[${vemo_generated}/vemoadm.pc]] @ONLY)
  file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/pkgconfig\"
    TYPE FILE FILES [[${vemo_generated}/vemoadm.pc]])
" COMPONENT dev)

vemo_package_doc_dir(dev vemo_dev_doc)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/examples/adm_example.c DESTINATION ${vemo_dev_doc}/examples COMPONENT dev)

# --- standins
# Stand-ins, not the device's libraries: on the device the platform supplies
# libraries of these names and this component stays uninstalled.
install(TARGETS hilog property boundedprint VemoAudioUtils
  LIBRARY DESTINATION ${VEMO_ADM_STANDINS_DIR} COMPONENT standins)
vemo_package_doc_dir(standins vemo_standins_doc)
install(FILES ${PROJECT_SOURCE_DIR}/platform/README.md DESTINATION ${vemo_standins_doc} COMPONENT standins)

# --- tools
if(TARGET admtool)
  # admtool links two stand-ins itself, beside the library.
  file(RELATIVE_PATH vemo_bin_to_lib /${CMAKE_INSTALL_BINDIR} /${CMAKE_INSTALL_LIBDIR})
  file(RELATIVE_PATH vemo_bin_to_standins /${CMAKE_INSTALL_BINDIR} /${VEMO_ADM_STANDINS_DIR})
  set_target_properties(admtool PROPERTIES INSTALL_RPATH "$ORIGIN/${vemo_bin_to_lib}:$ORIGIN/${vemo_bin_to_standins}")
  install(TARGETS admtool RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tools)
  include(${PROJECT_SOURCE_DIR}/packaging/admtool-docs.cmake)
endif()

# --- every component: licence and changelog, as Debian wants them
find_program(VEMO_ADM_GZIP gzip REQUIRED)
mark_as_advanced(VEMO_ADM_GZIP)
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/packaging/copyright.in ${PROJECT_SOURCE_DIR}/packaging/changelog)
include(${PROJECT_SOURCE_DIR}/packaging/copyright.cmake)
vemo_write_copyright(${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/packaging/copyright.in ${vemo_generated}/copyright)
# -n: no name or time stamp, so the same changelog compresses the same.
execute_process(COMMAND ${VEMO_ADM_GZIP} -9nc ${PROJECT_SOURCE_DIR}/packaging/changelog
  OUTPUT_FILE ${vemo_generated}/changelog.Debian.gz COMMAND_ERROR_IS_FATAL ANY)

get_cmake_property(vemo_installed_components COMPONENTS)
get_property(vemo_packaged_components GLOBAL PROPERTY VEMO_ADM_PACKAGED_COMPONENTS)
foreach(component IN LISTS vemo_installed_components)
  if(NOT component IN_LIST vemo_packaged_components)
    message(FATAL_ERROR "install component '${component}' has no package in packaging/packages.cmake")
  endif()
  vemo_package_doc_dir(${component} vemo_doc)
  install(FILES ${vemo_generated}/copyright ${vemo_generated}/changelog.Debian.gz
    DESTINATION ${vemo_doc} COMPONENT ${component})
endforeach()
