// Text from logs and file names into JSON: valid UTF-8 passes, every other
// byte is spelled out, and the document is always valid JSON.
#include "output/json_text.h"

#include <gtest/gtest.h>

namespace admtool {
namespace {

// Each case is checked twice: the helper's result alone, then the same result after a trip through
// JsonDocument and the parser, so an escape that the JSON layer altered would show up.
TEST(JsonSafeText, KeepsUtf8AndSpellsOutEveryOtherByte)
{
    struct Case {
        const char *name;
        std::string text;
        std::string safe;
    };
    // The expected texts hold a literal backslash, so the byte 0xff becomes the four characters
    // \xff. A broken sequence is spelled out byte by byte and the valid text after it stays, as
    // the z after e2 82 does. The NUL case gives its length of 3, since a plain literal would end
    // at the NUL.
    const Case cases[] = {
        {"ascii", "handle=13:render", "handle=13:render"},
        {"two, three and four bytes", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"},
        {"stray bytes", "ren\xff\xfe", "ren\\xff\\xfe"},
        {"cut sequence at the end", "a\xe2\x82", "a\\xe2\\x82"},
        {"cut sequence inside", "\xe2\x82z", "\\xe2\\x82z"},
        {"overlong slash", "\xc0\xaf", "\\xc0\\xaf"},
        {"overlong three bytes", "\xe0\x80\xaf", "\\xe0\\x80\\xaf"},
        {"surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
        {"beyond U+10FFFF", "\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
        {"lone continuation", "\x80", "\\x80"},
        {"nul kept: JSON escapes it", std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(JsonSafeText(c.text), c.safe);
        const std::string document = JsonDocument(Json{{"stage", JsonSafeText(c.text)}}, -1);
        // With exceptions off, bad JSON gives a discarded value instead of a throw, so the
        // assertion below can print the document.
        const Json parsed = Json::parse(document, nullptr, false);
        ASSERT_FALSE(parsed.is_discarded()) << document;
        EXPECT_EQ(parsed["stage"], c.safe);
    }
}

TEST(JsonDocument, StaysValidWhenAStringWasNotMadeSafe)
{
    // The raw 0xff skips JsonSafeText on purpose. Only validity is checked, not what the byte
    // turns into.
    const Json parsed = Json::parse(JsonDocument(Json{{"raw", "\xff"}}, 2), nullptr, false);
    EXPECT_FALSE(parsed.is_discarded());
}

} // namespace
} // namespace admtool
