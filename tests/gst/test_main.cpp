// Under ThreadSanitizer GLib must take its small blocks from malloc
// (G_SLICE=always-malloc): GSlice hands a freed block to the next caller of
// another thread unseen, which reads as a race. GLib reads the setting when
// it starts, before main, so a run without it starts over with it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

#include "sanitizer_build.h"

int main(int argc, char **argv)
{
#ifdef VEMO_TEST_THREAD_SANITIZER
    const char *slice = std::getenv("G_SLICE");
    if (slice == nullptr || std::strcmp(slice, "always-malloc") != 0) {
        setenv("G_SLICE", "always-malloc", 1);
        execv("/proc/self/exe", argv);
        std::perror("cannot start again with G_SLICE=always-malloc");
        return 1;
    }
#endif
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
