#include "property_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <system_error>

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

void ReportUnreadable(const char *path)
{
    (void)std::fprintf(stderr, "property: cannot read ADM_PROPERTY_FILE %s: %s\n", path,
                       std::generic_category().message(errno).c_str());
}

} // namespace

std::map<std::string, std::string> ReadPropertyFile(const char *path)
{
    std::map<std::string, std::string> values;
    FILE *file = std::fopen(path, "r");
    if (file == nullptr) {
        ReportUnreadable(path);
        return values;
    }
    char *buffer = nullptr;
    size_t capacity = 0;
    unsigned lineNumber = 0;
    while (getline(&buffer, &capacity, file) >= 0) {
        ++lineNumber;
        const std::string line(buffer);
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
        values[key] = Trimmed(line.substr(equals + 1));
    }
    if (std::ferror(file)) {  // e.g. the name of a directory
        ReportUnreadable(path);
    }
    std::free(buffer);
    (void)std::fclose(file);  // opened for reading: nothing to lose
    return values;
}

} // namespace vemo_platform
