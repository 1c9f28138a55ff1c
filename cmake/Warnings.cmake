# Project-wide warnings; CI turns them into errors.
add_compile_options(-Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion)
if(VEMO_ADM_WERROR)
  add_compile_options(-Werror)
endif()

# GCC's flow analysis misreads code instrumented by the sanitizers and reports
# std::function inside std::regex as maybe-uninitialized; the warning stays on
# in the plain builds, where it means something.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_FLAGS MATCHES "-fsanitize=")
  add_compile_options(-Wno-maybe-uninitialized)
endif()
