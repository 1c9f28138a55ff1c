// A picture's kind is named by its file's extension, in either case
// (x.PNG is a PNG, as file managers and browsers read it).
#ifndef ADMTOOL_OUTPUT_FILE_EXTENSION_H
#define ADMTOOL_OUTPUT_FILE_EXTENSION_H

#include <cctype>
#include <string>

namespace admtool {

// What follows the last '.' of the file's name, in lower case; empty when there is none.
inline std::string LowerCaseExtension(const std::string &path)
{
    const size_t dot = path.rfind('.');
    const size_t slash = path.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
        return {};
    }
    std::string extension = path.substr(dot + 1);
    for (char &c : extension) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return extension;
}

} // namespace admtool

#endif
