// A log read as it is written: a file that grows (and may be truncated or
// rotated while it is followed), or standard input as it arrives.
#ifndef ADMTOOL_LOG_FOLLOWED_INPUT_H
#define ADMTOOL_LOG_FOLLOWED_INPUT_H

#include <sys/types.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "result.h"

namespace admtool {

class FollowedInput {
public:
    enum class Event {
        kData,  // bytes were read
        kIdle,  // nothing came within the wait, or a signal cut it short
        kEnd,   // standard input was closed; a file never ends
    };

    // "-": standard input.
    static Result<std::unique_ptr<FollowedInput>> Open(const std::string &path);
    ~FollowedInput();
    FollowedInput(const FollowedInput &) = delete;
    FollowedInput &operator=(const FollowedInput &) = delete;

    // Reads what has come into `buffer` (its size is the most read at once),
    // waiting up to `wait_ms` for it; `got` is the number of bytes read.
    Event Next(std::vector<char> &buffer, size_t &got, int wait_ms);

    // What happened to a followed file since the last call, for the user
    // ("truncated", "replaced"); empty when nothing did.
    std::string TakeNote();

    const std::string &Name() const { return name_; }

private:
    FollowedInput(std::string path, std::string name, int fd, bool is_stdin);
    // A file at its end: reopens a replaced one, rewinds a truncated one.
    bool CheckReplacedOrTruncated();

    std::string path_;
    std::string name_;
    int fd_;
    bool is_stdin_;
    off_t offset_ = 0;
    std::string note_;
};

} // namespace admtool

#endif
