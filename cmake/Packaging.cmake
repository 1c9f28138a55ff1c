# `cpack -G DEB` in a build folder: one Debian package per install
# component (cmake/Install.cmake), versioned from the project.
#
# libVemoADM.so carries no version in its SONAME, so the runtime package is
# libvemoadm rather than libvemoadm<N>, and the library file itself (no
# symbolic link) is in it; libvemoadm-dev holds only what compiling against
# it needs.
set(CPACK_PACKAGE_NAME vemoadm)
set(CPACK_PACKAGE_VENDOR "VemoADM developers")
set(CPACK_PACKAGE_CONTACT "VemoADM developers <vemoadm@localhost>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Audio delay measurement for a device's audio pipeline")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL library dev standins)
if(TARGET admtool)
  list(APPEND CPACK_COMPONENTS_ALL tools)
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION libs)
# Dependencies on Debian's libraries (libc6, libstdc++6, libsndfile1, ...)
# come from dpkg-shlibdeps; those between these packages from the component
# dependencies below, at the exact same version.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
# Lets dpkg-shlibdeps find the libraries that another of these packages
# installs.
get_target_property(vemo_library_dir VemoADM BINARY_DIR)
get_target_property(vemo_standins_dir hilog BINARY_DIR)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${vemo_library_dir} ${vemo_standins_dir})

# Each package's description follows the project's one-line summary.
set(CPACK_DEBIAN_LIBRARY_PACKAGE_NAME libvemoadm)
set(CPACK_COMPONENT_LIBRARY_DESCRIPTION
  "The library libVemoADM.so. A host hands it the PCM buffers that pass named\nstages of its streams; it finds test bursts and logs the time of day of\neach burst's peak per stream and stage.")
# On a host the platform's libraries are the stand-ins.
set(CPACK_COMPONENT_LIBRARY_DEPENDS standins)

set(CPACK_DEBIAN_DEV_PACKAGE_NAME libvemoadm-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_COMPONENT_DEV_DESCRIPTION
  "Development files: the headers, the CMake package (find_package(VemoADM))\nand the pkg-config file (vemoadm).")
set(CPACK_COMPONENT_DEV_DEPENDS library)

set(CPACK_DEBIAN_STANDINS_PACKAGE_NAME vemoadm-host-standins)
set(CPACK_COMPONENT_STANDINS_DESCRIPTION
  "Host stand-ins for the device's platform libraries: small replacements of\nlibhilog.so, libproperty.z.so, libboundedprint.so and libVemoAudioUtils.so\nso that libVemoADM.so runs on a development host. They are not the\ndevice's libraries: never install them on a device.")

set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME vemoadm-tools)
set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION sound)
set(CPACK_COMPONENT_TOOLS_DESCRIPTION
  "The toolkit admtool: makes the test signal, simulates a pipeline through\nlibVemoADM.so, scans sound files and turns device logs into\nstage-to-stage delays.")
set(CPACK_COMPONENT_TOOLS_DEPENDS library standins)

include(CPack)
