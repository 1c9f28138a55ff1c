// VEMO_UNDER_THREAD_SANITIZER: defined in a ThreadSanitizer build.
#ifndef VEMO_TESTS_GST_UNDER_THREAD_SANITIZER_H
#define VEMO_TESTS_GST_UNDER_THREAD_SANITIZER_H

#if defined(__SANITIZE_THREAD__)
#define VEMO_UNDER_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
// Clang answers through __has_feature, asked in a nested #if because preprocessors without it
// cannot parse the call.
#define VEMO_UNDER_THREAD_SANITIZER 1
#endif
#endif

#endif
