// Writes a file whole or not at all: into a temporary file beside it,
// renamed into place once complete, so no half-written file ever stands at
// the path and an unwritable place fails before any work. Only a regular
// file is replaced; the new one takes the umask.
#ifndef ADMTOOL_OUTPUT_REPLACED_FILE_H
#define ADMTOOL_OUTPUT_REPLACED_FILE_H

#include <functional>
#include <string>

#include "result.h"

namespace admtool {

// `write` fills the temporary file it is given; an empty file is a failure.
Status ReplaceFile(const std::string &path, const std::function<Status(const std::string &temporary)> &write);

// Writes `text` into the file at `path`: ReplaceFile's temporary file, say.
Status WriteTextFile(const std::string &path, const std::string &text);

} // namespace admtool

#endif
