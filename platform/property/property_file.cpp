#include "property_file.h"

#include <cstdio>
#include <fstream>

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

} // namespace

std::map<std::string, std::string> ReadPropertyFile(const char *path)
{
    std::map<std::string, std::string> values;
    std::ifstream file(path);
    if (!file) {
        std::fprintf(stderr, "property: cannot read ADM_PROPERTY_FILE %s\n", path);
        return values;
    }
    std::string line;
    for (unsigned lineNumber = 1; std::getline(file, line); ++lineNumber) {
        // A file written on Windows still reads as the same values.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        const std::string trimmed = Trimmed(line);
        if (trimmed.empty() || trimmed[0] == '#') {
            continue;
        }
        const size_t equals = line.find('=');
        const std::string key = equals == std::string::npos ? std::string() : Trimmed(line.substr(0, equals));
        if (key.empty()) {
            std::fprintf(stderr, "%s:%u: malformed property line skipped (want key=value)\n", path, lineNumber);
            continue;
        }
        values[key] = line.substr(equals + 1);
    }
    return values;
}

} // namespace vemo_platform
