// The sanitizers' options for every test executable, read before main, so
// that a test behaves the same under ctest with or without a preset, or run
// by hand: stop at the first report, and check strings strictly. Options in
// the environment still override them.
#include "sanitizer_build.h"

#ifdef VEMO_TEST_ADDRESS_SANITIZER
extern "C" const char *__asan_default_options() { return "detect_leaks=1:abort_on_error=1:strict_string_checks=1"; }
extern "C" const char *__ubsan_default_options() { return "print_stacktrace=1:halt_on_error=1"; }
#endif

#ifdef VEMO_TEST_THREAD_SANITIZER
extern "C" const char *__tsan_default_options() { return "halt_on_error=1:second_deadlock_stack=1"; }
#endif
