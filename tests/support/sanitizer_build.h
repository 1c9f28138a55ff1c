// Which sanitizer this test build runs under, for the few checks that
// depend on it.
#ifndef VEMO_TESTS_SANITIZER_BUILD_H
#define VEMO_TESTS_SANITIZER_BUILD_H

#if defined(__SANITIZE_ADDRESS__)
#define VEMO_TEST_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VEMO_TEST_ADDRESS_SANITIZER 1
#endif
#endif

#if defined(__SANITIZE_THREAD__)
#define VEMO_TEST_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VEMO_TEST_THREAD_SANITIZER 1
#endif
#endif

#endif
