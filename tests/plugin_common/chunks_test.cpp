// How a long buffer reaches the library: whole frames, in chunks of at most
// 15360 bytes cut from its start; a trailing part of a frame is left out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "adm_chunks.h"
#include "recorded_calls.h"

namespace vemo_test {
namespace {

struct ChunkCase {
    const char *name;
    size_t frameBytes;
    size_t chunkBytes;  // adm_chunk_bytes
    size_t bytes;
    std::vector<std::string> calls;
};

class Chunks : public ::testing::TestWithParam<ChunkCase> {};

TEST_P(Chunks, AreWholeFramesFromTheStart)
{
    const ChunkCase &c = GetParam();
    ASSERT_EQ(adm_chunk_bytes(c.frameBytes), c.chunkBytes);
    if (c.chunkBytes == 0) {
        return;
    }
    const ADMAudioConfig config = {2, 48000, ADM_FORMAT_S16};
    const std::vector<uint8_t> data(c.bytes);
    TakeCalls();
    adm_feed_chunks(3, "app", &config, data.data(), data.size(), c.frameBytes, c.chunkBytes);
    EXPECT_EQ(TakeCalls(), c.calls);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, Chunks,
    ::testing::Values(
        ChunkCase{"within_the_limit", 4, 15360, 1920, {"detect 3:app +0 1920"}},
        ChunkCase{"exactly_the_limit", 4, 15360, 15360, {"detect 3:app +0 15360"}},
        ChunkCase{"three_chunks", 4, 15360, 32768,
                  {"detect 3:app +0 15360", "detect 3:app +15360 15360", "detect 3:app +30720 2048"}},
        // 21-byte frames: 731 of them fill 15351 bytes.
        ChunkCase{"odd_frames", 21, 15351, 21 * 1000, {"detect 3:app +0 15351", "detect 3:app +15351 5649"}},
        ChunkCase{"part_of_a_frame_left_out", 4, 15360, 15362, {"detect 3:app +0 15360"}},
        ChunkCase{"less_than_a_frame", 21, 15351, 20, {}},
        ChunkCase{"frame_at_the_limit", 15360, 15360, 30720, {"detect 3:app +0 15360", "detect 3:app +15360 15360"}},
        ChunkCase{"frame_over_the_limit", 15361, 0, 0, {}},
        ChunkCase{"no_frame", 0, 0, 0, {}}),
    [](const auto &row) { return std::string(row.param.name); });

} // namespace
} // namespace vemo_test
