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

// Text that cannot be written is a failure, help and version text too.
TEST(AdmtoolHelp, IntoAFullDeviceFails)
{
    for (const std::vector<std::string> &args : {std::vector<std::string>{"--help"}, std::vector<std::string>{"--help-all"},
                                                 std::vector<std::string>{"--version"},
                                                 std::vector<std::string>{"analyze", "--help"}}) {
        SCOPED_TRACE(args.back());
        const ToolRun run = RunAdmtool(args, "", "/dev/full");
        EXPECT_EQ(run.exit_status, 1);
        EXPECT_NE(run.err.find("cannot write to standard output"), std::string::npos) << run.err;
    }
}

} // namespace
} // namespace admtool_test
