/*
 * Runs the admtool binary through a shell command line and gathers what it printed and how it
 * ended. The command is put together from quoted pieces under a time limit; standard output comes
 * back through a pipe and standard error through a temporary file, since popen carries one stream.
 * The JSON variant builds on the plain run and parses its output.
 */
#include "admtool_runner.h"

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "temp_dir.h"

namespace admtool_test {
namespace {

std::string ShellQuoted(const std::string &text)
{
    std::string out = "'";
    for (const char c : text) {
        // Nothing can be escaped inside single quotes, so a quote closes the string, adds an
        // escaped quote and reopens it: it's becomes 'it'\''s'.
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return out + "'";
}

} // namespace

ToolRun RunAdmtool(const std::vector<std::string> &args, const std::string &input_path, const std::string &output_path)
{
    // The name is the same for each run in a process, so runs must follow one another, not
    // overlap.
    const std::string err_path = TempPath("stderr.txt");
    // A tool that hangs fails its test with timeout's status (124) instead of stalling the suite.
    std::string command = ShellQuoted(TIMEOUT_PATH) + " --kill-after=10 120 " + ShellQuoted(ADMTOOL_PATH);
    for (const auto &arg : args) {
        command += " " + ShellQuoted(arg);
    }
    command += " 2>" + ShellQuoted(err_path);
    if (!input_path.empty()) {
        command += " <" + ShellQuoted(input_path);
    }
    if (!output_path.empty()) {
        command += " >" + ShellQuoted(output_path);
    }
    ToolRun run;
    std::FILE *pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        ADD_FAILURE() << "cannot run " << command;
        return run;
    }
    std::array<char, 4096> chunk;
    size_t got = 0;
    // Reads to the end before pclose, so a tool with much output does not block on a full pipe or
    // lose its reader.
    while ((got = std::fread(chunk.data(), 1, chunk.size(), pipe)) > 0) {
        run.out.append(chunk.data(), got);
    }
    const int status = pclose(pipe);
    // -1 stands for a shell that did not exit normally, the same value as for a command that could
    // not be started.
    run.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // Read after pclose has waited for the command, when the file is complete.
    std::ifstream err(err_path, std::ios::binary);
    run.err.assign(std::istreambuf_iterator<char>(err), std::istreambuf_iterator<char>());
    std::remove(err_path.c_str());
    return run;
}

nlohmann::json RunAdmtoolJson(const std::vector<std::string> &args, int &exit_status)
{
    const ToolRun run = RunAdmtool(args);
    exit_status = run.exit_status;
    // With exceptions off, bad input gives a discarded value, which the caller still receives
    // after the recorded failure.
    const auto parsed = nlohmann::json::parse(run.out, nullptr, false);
    EXPECT_FALSE(parsed.is_discarded()) << "not JSON:\n" << run.out;
    return parsed;
}

std::string FixturePath(const std::string &name) { return std::string(FIXTURES_DIR) + "/" + name; }

std::string TempPath(const std::string &name)
{
    return vemo_test::ProcessTempDir() + "admtool_" + name;
}

} // namespace admtool_test
