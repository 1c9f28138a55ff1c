// Writes a file whole or not at all: into a temporary file beside it,
// renamed into place once complete, so no half-written file ever stands at
// the path and an unwritable place fails before any work. Only a regular
// file is ever replaced (keeping its mode; a new one takes the umask): a
// FIFO, a character device or a symlink is written into as it is, once
// the whole picture is drawn.
#ifndef ADMTOOL_OUTPUT_REPLACED_FILE_H
#define ADMTOOL_OUTPUT_REPLACED_FILE_H

#include <functional>
#include <string>

#include "result.h"

namespace admtool {

// `write` fills the file open at the descriptor it is given (a temporary
// one); an empty file is a failure.
Status ReplaceFile(const std::string &path, const std::function<Status(int fd)> &write);

// ReplaceFile with `text` as the whole of the file; a failed write is an
// input error naming `path`.
Status ReplaceFileWithText(const std::string &path, const std::string &text);

} // namespace admtool

#endif
