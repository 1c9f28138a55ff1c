/*
 * Sets and reads properties within one process, so what one case stores is still there for the
 * next; the cases therefore use keys of their own or keys that are never set. Reads go into a
 * caller's buffer, and the returned length is compared with the text found there. A canary behind
 * the buffer exposes writes past its end, and the last case lets eight threads race on one key.
 */
#include "property.h"

#include <cstring>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

constexpr char kCanary = '\x5A';

// A value buffer as callers pass it, prefilled and followed by a canary.
struct ValueBuffer {
    ValueBuffer()
    {
        // With no zero byte in the prefill, a missing terminator shows up as trailing x
        // characters.
        std::memset(bytes, 'x', PROPERTY_VALUE_MAX);
        bytes[PROPERTY_VALUE_MAX] = kCanary;
    }
    char bytes[PROPERTY_VALUE_MAX + 1];
};

struct BoundsCase {
    size_t length;
    size_t expected;
};

void PrintTo(const BoundsCase &c, std::ostream *os) { *os << c.length << " chars"; }

class PropertyBounds : public ::testing::TestWithParam<BoundsCase> {};

TEST_P(PropertyBounds, StoredValueIsCutAndTerminatedInsideTheBuffer)
{
    const BoundsCase c = GetParam();
    // The length in the key keeps one case from reading the value another one stored.
    const std::string key = "test.bounds.stored." + std::to_string(c.length);
    const std::string text(c.length, 'v');
    ASSERT_EQ(property_set(key.c_str(), text.c_str()), 0);
    ValueBuffer buffer;
    // The result is the length after the cut, without the terminator: 92 stored characters return
    // 91.
    EXPECT_EQ(property_get(key.c_str(), buffer.bytes, "default"), static_cast<int>(c.expected));
    EXPECT_EQ(std::string(buffer.bytes), text.substr(0, c.expected));
    EXPECT_EQ(buffer.bytes[PROPERTY_VALUE_MAX], kCanary);
}

TEST_P(PropertyBounds, DefaultIsCutAndTerminatedInsideTheBuffer)
{
    const BoundsCase c = GetParam();
    const std::string text(c.length, 'd');
    ValueBuffer buffer;
    // A default is held to the same limit as a stored value.
    EXPECT_EQ(property_get("test.bounds.never.set", buffer.bytes, text.c_str()), static_cast<int>(c.expected));
    EXPECT_EQ(std::string(buffer.bytes), text.substr(0, c.expected));
    EXPECT_EQ(buffer.bytes[PROPERTY_VALUE_MAX], kCanary);
}

// The lengths sit on both sides of the cut: 90 and 91 come back whole, 92 and 200 come back as 91.
INSTANTIATE_TEST_SUITE_P(Lengths, PropertyBounds,
                         ::testing::Values(BoundsCase{0, 0}, BoundsCase{90, 90}, BoundsCase{91, 91},
                                           BoundsCase{92, 91}, BoundsCase{200, 91}),
                         [](const auto &caseInfo) { return "Chars" + std::to_string(caseInfo.param.length); });

TEST(Property, UnsetKeyReadsTheDefault)
{
    ValueBuffer buffer;
    EXPECT_EQ(property_get("test.unset", buffer.bytes, "0"), 1);
    EXPECT_STREQ(buffer.bytes, "0");
}

TEST(Property, NullDefaultReadsAsEmpty)
{
    ValueBuffer buffer;
    EXPECT_EQ(property_get("test.unset", buffer.bytes, nullptr), 0);
    EXPECT_STREQ(buffer.bytes, "");
}

TEST(Property, SetThenUnsetGoesBackToTheDefault)
{
    ValueBuffer buffer;
    ASSERT_EQ(property_set("test.set.unset", "1"), 0);
    property_get("test.set.unset", buffer.bytes, "0");
    EXPECT_STREQ(buffer.bytes, "1");

    ASSERT_EQ(property_set("test.set.unset", "22"), 0);
    property_get("test.set.unset", buffer.bytes, "0");
    EXPECT_STREQ(buffer.bytes, "22");

    // A null value removes the key and counts as success.
    ASSERT_EQ(property_set("test.set.unset", nullptr), 0);
    property_get("test.set.unset", buffer.bytes, "0");
    EXPECT_STREQ(buffer.bytes, "0");
}

// Set to "" is a value, not the absence of one.
TEST(Property, EmptyValueIsNotTheDefault)
{
    ValueBuffer buffer;
    ASSERT_EQ(property_set("test.empty", ""), 0);
    EXPECT_EQ(property_get("test.empty", buffer.bytes, "0"), 0);
    EXPECT_STREQ(buffer.bytes, "");
}

TEST(Property, NullArgumentsAreRefused)
{
    ValueBuffer buffer;
    // A null key reads as the default, so 4 is the length of "dflt". Only a null buffer makes the
    // read fail with -1.
    EXPECT_EQ(property_get(nullptr, buffer.bytes, "dflt"), 4);
    EXPECT_STREQ(buffer.bytes, "dflt");
    EXPECT_EQ(property_get("test.unset", nullptr, "dflt"), -1);
    EXPECT_EQ(property_set(nullptr, "1"), -1);
}

TEST(Property, ConcurrentWritersAndReadersSeeWholeValues)
{
    constexpr int kThreads = 8;
    constexpr int kRounds = 2000;
    std::vector<std::thread> threads;
    // Each thread counts in its own element, so no lock is needed, and the counts are read after
    // the joins.
    std::vector<int> torn(kThreads, 0);
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &torn] {
            // Every thread writes the shared key with its own letter repeated,
            // so a torn value would mix letters or lengths.
            const std::string mine(40 + t, static_cast<char>('a' + t));
            char value[PROPERTY_VALUE_MAX];
            for (int i = 0; i < kRounds; ++i) {
                property_set("test.shared", mine.c_str());
                property_get("test.shared", value, "");
                const std::string seen(value);
                // The first letter tells which length belongs to it: 'c' gives 2, so the value
                // must be 42 times 'c'. Seeing another thread's value is fine, but an empty one is
                // not, since this thread has already set the key.
                const size_t letter = seen.empty() ? 0 : static_cast<size_t>(seen[0] - 'a');
                if (seen.empty() || seen != std::string(40 + letter, seen[0])) {
                    ++torn[t];
                }
            }
        });
    }
    for (auto &thread : threads) {
        thread.join();
    }
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(torn[t], 0) << "thread " << t;
    }
}

} // namespace
