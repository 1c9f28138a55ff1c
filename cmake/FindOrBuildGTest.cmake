# GoogleTest for the tests: the installed package on a native build; on a
# cross build, compiled for the target from Debian's source package, whose
# build defines the same GTest::gtest, GTest::gtest_main and GTest::gmock.
if(NOT CMAKE_CROSSCOMPILING)
  find_package(GTest REQUIRED)
  return()
endif()

set(VEMO_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources built for a cross target")
if(NOT EXISTS ${VEMO_GTEST_SOURCE_DIR}/CMakeLists.txt)
  message(FATAL_ERROR "A cross build needs GoogleTest sources in ${VEMO_GTEST_SOURCE_DIR} (Debian package googletest)")
endif()

set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)

# Not our code: compiled without the project's warnings-as-errors, which the
# subdirectory would otherwise inherit.
get_directory_property(vemo_compile_options COMPILE_OPTIONS)
set_directory_properties(PROPERTIES COMPILE_OPTIONS "")
add_subdirectory(${VEMO_GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
set_directory_properties(PROPERTIES COMPILE_OPTIONS "${vemo_compile_options}")
