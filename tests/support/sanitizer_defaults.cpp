// The sanitizers' options for every test executable, read before main, so
// that a test behaves the same under ctest with or without a preset, or run
// by hand: stop at the first report, and check strings strictly. Options in
// the environment still override them.
#if defined(__SANITIZE_ADDRESS__)
#define VEMO_ASAN 1
#elif defined(__SANITIZE_THREAD__)
#define VEMO_TSAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VEMO_ASAN 1
#elif __has_feature(thread_sanitizer)
#define VEMO_TSAN 1
#endif
#endif

#ifdef VEMO_ASAN
extern "C" const char *__asan_default_options() { return "detect_leaks=1:abort_on_error=1:strict_string_checks=1"; }
extern "C" const char *__ubsan_default_options() { return "print_stacktrace=1:halt_on_error=1"; }
#endif

#ifdef VEMO_TSAN
extern "C" const char *__tsan_default_options() { return "halt_on_error=1:second_deadlock_stack=1"; }
#endif
