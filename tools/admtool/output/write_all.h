// Writes a whole text to a file descriptor: a pipe or a file takes it in
// pieces, and a signal may cut a write short.
#ifndef ADMTOOL_OUTPUT_WRITE_ALL_H
#define ADMTOOL_OUTPUT_WRITE_ALL_H

#include <string_view>

namespace admtool {

// False when a write failed (errno says why) or the reader went away.
bool WriteAll(int fd, std::string_view text);

} // namespace admtool

#endif
