// A log read as it is written: a file that grows (and may be truncated or
// rotated while it is followed, or not exist yet), or standard input as it
// arrives. A rotation is told by the file's identity at the path, a
// truncation by its size or by the bytes just before the place read up to.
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
        kData,     // bytes were read
        kIdle,     // nothing came within the wait, or a signal cut it short
        kEnd,      // standard input (or a FIFO) was closed; a file never ends
        kRestart,  // what follows comes from a file's start: an unfinished line before it is no line
    };

    // "-": standard input. A file that does not exist yet is waited for.
    static Result<std::unique_ptr<FollowedInput>> Open(const std::string &path);
    ~FollowedInput();
    FollowedInput(const FollowedInput &) = delete;
    FollowedInput &operator=(const FollowedInput &) = delete;

    // Reads what has come into `buffer` (its size is the most read at once),
    // waiting up to `wait_ms` for it, or until `wake_fd` (when not -1) is
    // readable; `got` is the number of bytes read.
    Event Next(std::vector<char> &buffer, size_t &got, int wait_ms, int wake_fd = -1);

    // What happened to a followed file since the last call, for the user
    // ("truncated", "replaced"); empty when nothing did.
    std::string TakeNote();

    const std::string &Name() const { return name_; }

private:
    // The bytes before the place read up to that are kept to tell a rewrite:
    // more than a line, as lines share most of their text.
    static constexpr size_t kLastReadBytes = 4096;

    FollowedInput(std::string path, std::string name, int fd, bool is_stream);
    // A file at its end: reopens a replaced one, rewinds a truncated one.
    bool CheckReplacedOrTruncated();
    // True once the file waited for is open.
    bool Appeared();
    // The bytes last read are no longer where they were.
    bool Rewritten() const;
    void RememberLastRead(const char *data, size_t size);
    // Reads `fd` (the one open, or a new file) from its start.
    void Restart(int fd, const char *note);

    std::string path_;
    std::string name_;
    int fd_;  // -1 while a file is waited for
    bool is_stream_;  // standard input, a FIFO or a device: read as it arrives, no offset
    off_t offset_ = 0;
    std::string last_read_;  // up to kLastReadBytes, ending at offset_
    std::string note_;
    std::string waiting_because_;  // what stands at the path while it is waited for, said once
};

} // namespace admtool

#endif
