// Any bytes as a sound file, opened and read as `admtool scan` reads one:
// WAV (the header reader and libsndfile), FLAC, or raw in any host format.
// Every read hands over whole frames in the format it names, never more
// than asked for, and nothing the sanitizers see goes wrong.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "audio/sound_file_reader.h"
#include "audio/wav_header.h"
#include "byte_reader.h"
#include "fuzz_check.h"
#include "sample_format.h"

namespace {

// The bytes as a file with a path, in memory.
class MemoryFile {
public:
    explicit MemoryFile(const std::string &bytes) : fd_(memfd_create("sound", MFD_CLOEXEC))
    {
        VEMO_FUZZ_CHECK(fd_ >= 0);
        VEMO_FUZZ_CHECK(write(fd_, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()));
        path_ = "/proc/self/fd/" + std::to_string(fd_);
    }
    ~MemoryFile() { close(fd_); }
    MemoryFile(const MemoryFile &) = delete;
    MemoryFile &operator=(const MemoryFile &) = delete;

    const std::string &Path() const { return path_; }

private:
    int fd_;
    std::string path_;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    vemo_fuzz::ByteReader input(data, size);
    const uint8_t choice = input.U8();
    const auto container = static_cast<admtool::Container>(choice % 3);
    const auto &formats = vemo_signal::SampleFormats();
    const admtool::RawLayout raw{&formats[(choice >> 2) % formats.size()], 48000, 1 + (choice >> 6)};
    const size_t frames_per_read = 1 + input.U8();
    const MemoryFile file(input.Rest());

    (void)admtool::WavDeclaredFrames(file.Path());
    auto reader = admtool::SoundFileReader::Open(file.Path(), container, raw);
    if (!reader) {
        return 0;
    }
    const size_t frame_bytes = (*reader)->Format().bytes * static_cast<size_t>((*reader)->Channels());
    std::vector<uint8_t> bytes;
    // A file of any declared length is read in bounded time: the fuzzer's inputs are small.
    for (int reads = 0; reads < 4096; ++reads) {
        const size_t got = (*reader)->Read(bytes, frames_per_read);
        VEMO_FUZZ_CHECK(got <= frames_per_read);
        VEMO_FUZZ_CHECK(bytes.size() == got * frame_bytes);
        if (got == 0) {
            break;
        }
    }
    return 0;
}
