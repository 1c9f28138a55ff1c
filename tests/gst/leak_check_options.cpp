// LeakSanitizer's options for this executable, read before main: GLib's one
// deliberate leak suppressed (see lsan.supp), with the full unwind its match
// needs. LSAN_OPTIONS in the environment still overrides them.
#if defined(__SANITIZE_ADDRESS__)
#define VEMO_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VEMO_LEAK_CHECKED 1
#endif
#endif

#ifdef VEMO_LEAK_CHECKED
extern "C" const char *__lsan_default_options()
{
    return "suppressions=" VEMO_GST_LSAN_SUPPRESSIONS ":fast_unwind_on_malloc=0";
}
#endif
