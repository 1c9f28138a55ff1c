#include "property_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "error_text.h"

namespace vemo_platform {

namespace {

const char kBlank[] = " \t\r\n";

std::string Trimmed(const std::string &text)
{
    const size_t first = text.find_first_not_of(kBlank);
    if (first == std::string::npos) {
        return std::string();
    }
    return text.substr(first, text.find_last_not_of(kBlank) - first + 1);
}

void ReportUnreadable(const char *path, const char *reason)
{
    (void)std::fprintf(stderr, "property: cannot read ADM_PROPERTY_FILE %s: %s\n", path, reason);
}

void ReportError(const char *path, int error)
{
    char text[128];
    ReportUnreadable(path, ErrorText(error, text));
}

void ReportTooLarge(const char *path)
{
    char reason[64];
    (void)std::snprintf(reason, sizeof reason, "larger than %zu bytes", kPropertyFileMaxBytes);
    ReportUnreadable(path, reason);
}

// Refuses what is not a regular file (a FIFO would wait for a writer, a
// device like /dev/zero never ends) and what is larger than the limit.
bool Acceptable(const char *path, const struct stat &status)
{
    if (!S_ISREG(status.st_mode)) {
        ReportUnreadable(path, "not a regular file");
        return false;
    }
    if (status.st_size > static_cast<off_t>(kPropertyFileMaxBytes)) {
        ReportTooLarge(path);
        return false;
    }
    return true;
}

// The whole file, or false after one note. Checked before opening, so no
// device is opened, and again on the open descriptor, in case the name was
// replaced in between; the non-blocking open cannot wait meanwhile.
bool ReadWholeFile(const char *path, std::string &text)
{
    struct stat status {};
    if (stat(path, &status) != 0) {
        ReportError(path, errno);
        return false;
    }
    if (!Acceptable(path, status)) {
        return false;
    }
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        ReportError(path, errno);
        return false;
    }
    bool ok = fstat(fd, &status) == 0;
    if (!ok) {
        ReportError(path, errno);
    } else {
        ok = Acceptable(path, status);
    }
    // Reading past the limit shows a file that grew beyond it since.
    char chunk[16384];
    while (ok && text.size() <= kPropertyFileMaxBytes) {
        const ssize_t got = read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            ReportError(path, errno);
            ok = false;
        } else if (got == 0) {
            break;
        } else {
            text.append(chunk, static_cast<size_t>(got));
        }
    }
    (void)close(fd);  // opened for reading: nothing to lose
    if (ok && text.size() > kPropertyFileMaxBytes) {
        ReportTooLarge(path);
        ok = false;
    }
    return ok;
}

} // namespace

PropertyValues ReadPropertyFile(const char *path)
{
    PropertyValues values;
    std::string text;
    if (!ReadWholeFile(path, text)) {
        return values;
    }
    unsigned lineNumber = 0;
    for (size_t start = 0; start < text.size();) {
        const size_t newline = text.find('\n', start);
        const size_t end = newline == std::string::npos ? text.size() : newline;
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        ++lineNumber;
        if (line.size() > kPropertyLineMaxBytes) {
            (void)std::fprintf(stderr, "%s:%u: property line longer than %zu bytes skipped\n", path, lineNumber,
                               kPropertyLineMaxBytes);
            continue;
        }
        const std::string trimmed = Trimmed(line);
        if (trimmed.empty() || trimmed[0] == '#') {
            continue;
        }
        const size_t equals = line.find('=');
        const std::string key = equals == std::string::npos ? std::string() : Trimmed(line.substr(0, equals));
        if (key.empty()) {
            (void)std::fprintf(stderr, "%s:%u: malformed property line skipped (want key=value)\n", path,
                               lineNumber);
            continue;
        }
        // "key = 1" means "1": a stray blank must not make a switch read as off.
        SetPropertyValue(values, key, Trimmed(line.substr(equals + 1)));
    }
    return values;
}

} // namespace vemo_platform
