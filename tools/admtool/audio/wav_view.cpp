/*
 * Presents a WAV or RF64 file to libsndfile as a freshly built header followed by the file's
 * sample bytes. Open reads the layout, caps the sample length at what the file holds and builds
 * the header in memory. Io's callbacks then serve one virtual stream, in which Read takes bytes
 * from the header first and from the file after it. The callbacks share the view's position, which
 * counts from the start of the virtual stream, not of the file.
 */
#include "audio/wav_view.h"

#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

namespace admtool {
namespace {

// Writes the low byte first, so 28 with a count of 4 becomes 1C 00 00 00. Value bits above count
// bytes are dropped.
void PutLittle(std::vector<unsigned char> &out, uint64_t value, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        out.push_back(static_cast<unsigned char>(value >> (8 * i)));
    }
}

// The array length of 5 admits four-character ids plus their terminating NUL, which is not copied.
void PutId(std::vector<unsigned char> &out, const char (&id)[5]) { out.insert(out.end(), id, id + 4); }

// Both the largest size a plain RIFF header can state and the mark an RF64 header puts in its
// 32-bit size fields, meaning that the real size is in ds64.
constexpr uint64_t kLargest32 = 0xFFFFFFFF;

// RIFF, or RF64 with a ds64 chunk when the file was RF64 or the sizes pass 32 bits.
std::vector<unsigned char> HeaderFor(const WavLayout &layout, uint64_t sample_bytes)
{
    const std::vector<unsigned char> &format = layout.format;
    const uint64_t padded_format = format.size() + (format.size() & 1);
    // Counts what follows the RIFF id and size: WAVE, two chunk headers, the padded format and the
    // samples. A 16-byte format with 1000 sample bytes gives 4 + 8 + 16 + 8 + 1000 = 1036.
    const uint64_t riff_bytes_without_ds64 = 4 + 8 + padded_format + 8 + sample_bytes;
    const bool rf64 = layout.rf64 || riff_bytes_without_ds64 > kLargest32;
    std::vector<unsigned char> header;
    if (rf64) {
        PutId(header, "RF64");
        PutLittle(header, kLargest32, 4);
        PutId(header, "WAVE");
        PutId(header, "ds64");
        // The ds64 body is three 8-byte numbers and one 4-byte count: 28 bytes.
        PutLittle(header, 28, 4);
        // The ds64 chunk adds its own 8-byte header and 28-byte body, so 1036 becomes 1072.
        PutLittle(header, riff_bytes_without_ds64 + 8 + 28, 8);
        PutLittle(header, sample_bytes, 8);
        // A block size of zero is taken as 1, which avoids a division by zero.
        PutLittle(header, sample_bytes / std::max<uint64_t>(layout.block_bytes, 1), 8);
        PutLittle(header, 0, 4);  // no table of other chunks' sizes
    } else {
        PutId(header, "RIFF");
        PutLittle(header, riff_bytes_without_ds64, 4);
        PutId(header, "WAVE");
    }
    PutId(header, "fmt ");
    PutLittle(header, format.size(), 4);
    header.insert(header.end(), format.begin(), format.end());
    // RIFF chunks start at even offsets; the pad byte is not part of the size written above, but
    // padded_format counts it.
    if (format.size() & 1) {
        header.push_back(0);
    }
    PutId(header, "data");
    PutLittle(header, rf64 ? kLargest32 : sample_bytes, 4);
    return header;
}

std::string Reason() { return std::generic_category().message(errno); }

} // namespace

Result<std::unique_ptr<WavView>> WavView::Open(const std::string &path)
{
    File file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) {
        return InputError("cannot open " + path + ": " + Reason());
    }
    auto layout = ReadWavLayout(file.get(), path);
    if (!layout) {
        return layout.error();
    }
    if (fseeko(file.get(), 0, SEEK_END) != 0) {
        return InputError("cannot read " + path + ": " + Reason());
    }
    const auto file_bytes = static_cast<uint64_t>(ftello(file.get()));
    // A data offset at or past the end gives zero samples instead of wrapping the unsigned
    // subtraction.
    const uint64_t present = file_bytes > layout->data_offset ? file_bytes - layout->data_offset : 0;
    // A header declaring 1000 bytes in a file that holds 600 yields 600, while the layout keeps
    // the declared 1000 for callers of Layout().
    const uint64_t sample_bytes = layout->data_bytes ? std::min(*layout->data_bytes, present) : present;
    auto header = HeaderFor(*layout, sample_bytes);
    return std::unique_ptr<WavView>(new WavView(std::move(file), std::move(*layout), std::move(header), sample_bytes));
}

WavView::WavView(File file, WavLayout layout, std::vector<unsigned char> header, uint64_t sample_bytes)
    : file_(std::move(file)), layout_(std::move(layout)), header_(std::move(header)), sample_bytes_(sample_bytes)
{
}

sf_count_t WavView::Length() const { return static_cast<sf_count_t>(header_.size() + sample_bytes_); }

sf_count_t WavView::Read(void *to, sf_count_t count)
{
    auto *out = static_cast<unsigned char *>(to);
    // A seek may have left the position past the end, which makes the difference negative; such a
    // read returns 0.
    const sf_count_t wanted = std::max<sf_count_t>(0, std::min(count, Length() - position_));
    sf_count_t done = 0;
    const auto header_bytes = static_cast<sf_count_t>(header_.size());
    if (position_ < header_bytes) {
        done = std::min(wanted, header_bytes - position_);
        std::memcpy(out, header_.data() + position_, static_cast<size_t>(done));
    }
    // pread: no seek and no stdio buffer to refill per read.
    while (done < wanted) {
        // Maps the virtual position to the file. With a 44-byte header, a read of 100 at position
        // 40 copies 4 header bytes, then asks for 96 at data_offset + (40 + 4 - 44), the first
        // sample.
        const auto in_file = static_cast<off_t>(layout_.data_offset) + (position_ + done - header_bytes);
        const ssize_t got = pread(fileno(file_.get()), out + done, static_cast<size_t>(wanted - done), in_file);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // Zero means the file ends earlier than it did in Open; it stops the read without setting
        // an error text.
        if (got <= 0) {
            if (got < 0) {
                read_error_ = Reason();
            }
            break;
        }
        done += got;
    }
    position_ += done;
    return done;
}

// One callback table serves all views, since it holds no state: the view arrives as the user data
// pointer.
SF_VIRTUAL_IO &WavView::Io()
{
    static SF_VIRTUAL_IO io{
        [](void *view) { return static_cast<WavView *>(view)->Length(); },
        [](sf_count_t offset, int whence, void *user) {
            auto *view = static_cast<WavView *>(user);
            const sf_count_t base = whence == SEEK_CUR ? view->position_ : whence == SEEK_END ? view->Length() : 0;
            // A target before the start is refused and leaves the position as it was; one past the
            // end is accepted.
            if (base + offset < 0) {
                return sf_count_t{-1};
            }
            view->position_ = base + offset;
            return view->position_;
        },
        [](void *to, sf_count_t count, void *view) { return static_cast<WavView *>(view)->Read(to, count); },
        [](const void *, sf_count_t, void *) { return sf_count_t{0}; },
        [](void *view) { return static_cast<WavView *>(view)->position_; },
    };
    return io;
}

} // namespace admtool
