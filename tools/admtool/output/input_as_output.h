// An output named by mistake after one of the inputs (`analyze in.log
// --diagram in.log`) would overwrite the log it is drawn from.
#ifndef ADMTOOL_OUTPUT_INPUT_AS_OUTPUT_H
#define ADMTOOL_OUTPUT_INPUT_AS_OUTPUT_H

#include <string>
#include <vector>

#include "result.h"

namespace admtool {

// A usage error when `output`, given with `option`, is the same file as one
// of `inputs` ("-" or none: standard input), under any name. Only regular
// files are compared: a terminal may both give the log and show a picture.
Status RefuseInputAsOutput(const std::string &option, const std::string &output,
                           const std::vector<std::string> &inputs);

} // namespace admtool

#endif
