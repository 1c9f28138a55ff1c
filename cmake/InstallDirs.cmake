# The GNU install folders, with Debian's multiarch library folder
# (lib/x86_64-linux-gnu) under any prefix rather than only under /usr: the
# loader, pkg-config and find_package search it under /usr/local too, and the
# Debian packages made from a build with the default prefix need it there.
# -DCMAKE_INSTALL_LIBDIR=... still chooses another.
if(PROJECT_IS_TOP_LEVEL AND NOT DEFINED CMAKE_INSTALL_LIBDIR AND CMAKE_LIBRARY_ARCHITECTURE)
  set(CMAKE_INSTALL_LIBDIR lib/${CMAKE_LIBRARY_ARCHITECTURE} CACHE PATH
    "Object code libraries (lib/${CMAKE_LIBRARY_ARCHITECTURE})")
endif()
include(GNUInstallDirs)
