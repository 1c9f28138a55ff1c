#include "child_process.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

namespace vemo_test {

std::string TempPath(const std::string &stem)
{
    static std::atomic<unsigned> serial{0};
    return ::testing::TempDir() + "vemo_" + std::to_string(getpid()) + "_" + std::to_string(serial++) + "_" + stem;
}

std::string ReadFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteFile(const std::string &path, const std::string &text)
{
    std::ofstream(path, std::ios::binary) << text;
}

ChildResult RunInChild(const EnvironmentList &environment, const std::function<void(std::string &output)> &body)
{
    const std::string outputPath = TempPath("child.out");
    const std::string errorsPath = TempPath("child.err");
    ChildResult result;
    result.pid = fork();
    if (result.pid == 0) {
        const int errors = open(errorsPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (errors < 0 || dup2(errors, STDERR_FILENO) < 0) {
            _exit(125);
        }
        for (const auto &[name, value] : environment) {
            setenv(name.c_str(), value.c_str(), 1);
        }
        std::string output;
        body(output);
        WriteFile(outputPath, output);
        _exit(0);  // no gtest or static teardown in the child
    }
    if (result.pid < 0) {
        ADD_FAILURE() << "fork failed";
        return result;
    }
    int status = 0;
    waitpid(result.pid, &status, 0);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.output = ReadFile(outputPath);
    result.errors = ReadFile(errorsPath);
    unlink(outputPath.c_str());
    unlink(errorsPath.c_str());
    return result;
}

} // namespace vemo_test
