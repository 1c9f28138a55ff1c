// A folder for a test process's temporary files, made fresh for it: a path
// in it was never another process's. Names made of the process id alone
// meet the files earlier tests left once the ids wrap (32768 of them on
// Debian), and a log opened for appending then holds their lines too.
#ifndef VEMO_TEST_TEMP_DIR_H
#define VEMO_TEST_TEMP_DIR_H

#include <string>

namespace vemo_test {

// The folder, ending in '/', made at the first call (in GoogleTest's
// temporary folder) and removed with what it holds when the process exits;
// GoogleTest's folder itself when it cannot be made.
const std::string &ProcessTempDir();

} // namespace vemo_test

#endif // VEMO_TEST_TEMP_DIR_H
