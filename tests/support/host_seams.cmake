# The host seams, one set for the tests and for admtool: a wall clock
# interposed on libc's clock_gettime and a capture of the logging
# stand-in's records. Included by tests/support and by tools/admtool,
# whichever is configured first defines the target. An executable that
# uses the clock must export clock_gettime from its dynamic symbol table
# (vemo_export_from_executable(target clock_gettime)) so that the library's
# reference, bound at load time, reaches it before libc's.
if(NOT TARGET vemo_host_seams)
  add_library(vemo_host_seams STATIC ${CMAKE_CURRENT_LIST_DIR}/fake_clock.cpp ${CMAKE_CURRENT_LIST_DIR}/log_capture.cpp)
  target_include_directories(vemo_host_seams PUBLIC ${CMAKE_CURRENT_LIST_DIR})
  target_link_libraries(vemo_host_seams PUBLIC hilog ${CMAKE_DL_LIBS})
endif()
