// A property a fuzz target checks beyond what the sanitizers see. A broken
// one aborts, which libFuzzer and the corpus replay both report as a failure.
#ifndef VEMO_FUZZ_CHECK_H
#define VEMO_FUZZ_CHECK_H

#include <cstdio>
#include <cstdlib>

#define VEMO_FUZZ_FAIL(what)                                                  \
    do {                                                                      \
        std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, what); \
        std::abort();                                                         \
    } while (0)

#define VEMO_FUZZ_CHECK(condition)    \
    do {                              \
        if (!(condition)) {           \
            VEMO_FUZZ_FAIL(#condition); \
        }                             \
    } while (0)

#endif
