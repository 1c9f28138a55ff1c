#include "temp_dir.h"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

#include <gtest/gtest.h>

namespace vemo_test {
namespace {

std::string g_made;  // the folder made, once
pid_t g_maker = 0;   // by this process: a forked child that exits leaves it

void RemoveMade()
{
    if (getpid() == g_maker) {
        std::error_code ignored;
        std::filesystem::remove_all(g_made, ignored);
    }
}

} // namespace

const std::string &ProcessTempDir()
{
    static const std::string dir = [] {
        std::string pattern = ::testing::TempDir() + "vemo_XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) {
            ADD_FAILURE() << "cannot make a folder like " << pattern;
            return ::testing::TempDir();
        }
        g_made = pattern;
        g_maker = getpid();
        (void)atexit(RemoveMade);
        return pattern + "/";
    }();
    return dir;
}

} // namespace vemo_test
