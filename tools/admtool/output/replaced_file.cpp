#include "output/replaced_file.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <system_error>

#include <fmt/format.h>

namespace admtool {

namespace {

// The umask cannot be read without setting it; no other thread creates files meanwhile.
mode_t CurrentUmask()
{
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
}

} // namespace

Status ReplaceFile(const std::string &path, const std::function<Status(const std::string &temporary)> &write)
{
    // A device, a pipe or a link the user named would be replaced by a plain file.
    struct stat existing {};
    if (lstat(path.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode)) {
        return InputError(fmt::format("{} is not a regular file; only a regular file is replaced", path));
    }
    std::string temporary = path + ".XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0) {
        return InputError(fmt::format("cannot create a file beside {}: {}", path, std::generic_category().message(errno)));
    }
    // mkstemp's 0600 would make the file private; an output is shared as the umask says.
    const bool readable = fchmod(fd, 0666 & ~CurrentUmask()) == 0;
    const std::string chmod_error = readable ? std::string() : std::generic_category().message(errno);
    close(fd);
    Status written = readable ? write(temporary)
                              : Status(InputError(fmt::format("cannot set the permissions of a file beside {}: {}",
                                                              path, chmod_error)));
    struct stat info {};
    if (written && (stat(temporary.c_str(), &info) != 0 || info.st_size == 0)) {
        written = InputError("nothing was written to " + path);
    }
    if (written && std::rename(temporary.c_str(), path.c_str()) != 0) {
        written = InputError(fmt::format("cannot rename the file to {}: {}", path, std::generic_category().message(errno)));
    }
    if (!written) {
        (void)std::remove(temporary.c_str());  // the error above is the one to report
    }
    return written;
}

Status WriteTextFile(const std::string &path, const std::string &text)
{
    const std::unique_ptr<std::FILE, int (*)(std::FILE *)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
    if (!file || std::fwrite(text.data(), 1, text.size(), file.get()) != text.size() || std::fflush(file.get()) != 0) {
        return InputError(fmt::format("cannot write {}: {}", path, std::generic_category().message(errno)));
    }
    return Done{};
}

} // namespace admtool
