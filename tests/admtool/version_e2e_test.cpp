// `admtool --version`: the project's version and the library's build ID.
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "admtool_runner.h"

namespace admtool_test {
namespace {

TEST(AdmtoolVersion, NamesTheProjectVersionAndTheLibrarysBuildId)
{
    const ToolRun run = RunAdmtool({"--version"});
    EXPECT_EQ(run.exit_status, 0);
    const std::regex expected(std::string("admtool ") + ADMTOOL_PROJECT_VERSION +
                              R"( \(libVemoADM build ID [0-9a-f]{40}\)\n)");
    EXPECT_TRUE(std::regex_match(run.out, expected)) << run.out;
}

} // namespace
} // namespace admtool_test
