// A WAV or RF64 file as libsndfile is shown it: a header made of the file's
// own format chunk, then its samples, and nothing else. libsndfile's readers
// of the other chunks loop forever on some damaged ones (a LIST entry that
// claims 2 GiB or more), and the tool reads none of them.
#ifndef ADMTOOL_AUDIO_WAV_VIEW_H
#define ADMTOOL_AUDIO_WAV_VIEW_H

#include <sndfile.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "audio/wav_header.h"
#include "result.h"

namespace admtool {

class WavView {
public:
    static Result<std::unique_ptr<WavView>> Open(const std::string &path);

    // For sf_open_virtual, with this view as its user data; the view
    // outlives the SNDFILE.
    static SF_VIRTUAL_IO &Io();

    const WavLayout &Layout() const { return layout_; }
    // Why the last read of the samples stopped short, or empty.
    const std::string &ReadError() const { return read_error_; }

    WavView(const WavView &) = delete;
    WavView &operator=(const WavView &) = delete;

private:
    using File = std::unique_ptr<std::FILE, int (*)(std::FILE *)>;
    WavView(File file, WavLayout layout, std::vector<unsigned char> header, uint64_t sample_bytes);

    sf_count_t Length() const;
    sf_count_t Read(void *to, sf_count_t count);

    File file_;
    WavLayout layout_;
    std::vector<unsigned char> header_;
    uint64_t sample_bytes_;  // present in the file, at most as many as declared
    sf_count_t position_ = 0;
    std::string read_error_;
};

} // namespace admtool

#endif
