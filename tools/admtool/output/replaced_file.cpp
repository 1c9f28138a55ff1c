#include "output/replaced_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

#include <fmt/format.h>

namespace admtool {

Status ReplaceFile(const std::string &path, const std::function<Status(int fd)> &write)
{
    std::string temporary = path + ".XXXXXX";
    const int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        return InputError(fmt::format("cannot create a file beside {}: {}", path, std::generic_category().message(errno)));
    }
    // mkstemp's 0600 would make the file private; a picture is shared like any output.
    const bool readable = fchmod(fd, 0644) == 0;
    const std::string chmod_error = readable ? std::string() : std::generic_category().message(errno);
    Status written = readable ? write(fd)
                              : Status(InputError(fmt::format("cannot set the permissions of a file beside {}: {}",
                                                              path, chmod_error)));
    struct stat info {};
    if (written && (fstat(fd, &info) != 0 || info.st_size == 0)) {
        written = InputError("nothing was written to " + path);
    }
    if (close(fd) != 0 && written) {
        written = InputError(fmt::format("cannot write {}: {}", path, std::generic_category().message(errno)));
    }
    if (written && std::rename(temporary.c_str(), path.c_str()) != 0) {
        written = InputError(fmt::format("cannot rename the file to {}: {}", path, std::generic_category().message(errno)));
    }
    if (!written) {
        (void)std::remove(temporary.c_str());  // the error above is the one to report
    }
    return written;
}

} // namespace admtool
