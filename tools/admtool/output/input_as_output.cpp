/*
 * Compares device and inode numbers instead of paths, so a link to an input is recognised too.
 */
#include "output/input_as_output.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

namespace admtool {
namespace {

bool IsRegularFile(const struct stat &info) { return S_ISREG(info.st_mode); }

} // namespace

Status RefuseInputAsOutput(const std::string &option, const std::string &output, const std::vector<std::string> &inputs)
{
    struct stat out {};
    // An output that does not exist yet cannot be an input, so a failing stat lets it pass.
    if (stat(output.c_str(), &out) != 0 || !IsRegularFile(out)) {
        return Done{};
    }
    const std::vector<std::string> read = inputs.empty() ? std::vector<std::string>{"-"} : inputs;
    for (const auto &input : read) {
        struct stat in {};
        // Standard input has no path; fstat finds the file behind a redirect. An input that cannot
        // be examined is passed over here.
        const int got = input == "-" ? fstat(STDIN_FILENO, &in) : stat(input.c_str(), &in);
        if (got == 0 && IsRegularFile(in) && in.st_dev == out.st_dev && in.st_ino == out.st_ino) {
            return UsageError(fmt::format("{} {}: is the input {}; name another file for the picture", option, output,
                                          input == "-" ? std::string("on standard input") : input));
        }
    }
    return Done{};
}

} // namespace admtool
