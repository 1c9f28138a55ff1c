// Text from logs and file names into JSON and onto a terminal: valid UTF-8
// passes, every other byte is spelled out, a backslash doubled so that no
// two texts read alike, and the document is always valid JSON.
#include "output/json_text.h"

#include <gtest/gtest.h>

namespace admtool {
namespace {

// Each row is checked twice: the text JsonSafeText gives, and that text after a trip through
// JsonDocument and a parse. The second check shows that JSON's own escaping leaves the spelling as
// it was.
TEST(JsonSafeText, KeepsUtf8AndSpellsOutEveryOtherByte)
{
    struct Case {
        const char *name;
        std::string text;
        std::string safe;
    };
    // The refused sequences look like UTF-8 but are not: c0 af would be '/' in two bytes, ed a0 80
    // would be U+D800, and f4 90 80 80 would be U+110000. A bad sequence is spelled out byte by
    // byte, and the text after it is kept, as the z after e2 82 shows. The row with a NUL passes a
    // length, since a plain literal would end at the NUL.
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
        {"backslash doubled", "a\\xff", "a\\\\xff"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(JsonSafeText(c.text), c.safe);
        const std::string document = JsonDocument(Json{{"stage", JsonSafeText(c.text)}}, -1);
        // With exceptions off, a bad document gives a discarded value instead of a throw, so the
        // ASSERT below has to come before the lookup of "stage".
        const Json parsed = Json::parse(document, nullptr, false);
        ASSERT_FALSE(parsed.is_discarded()) << document;
        EXPECT_EQ(parsed["stage"], c.safe);
    }
}

// The byte ff becomes a backslash and xff. A text that already holds those four characters gets a
// second backslash, and without that the two would be equal.
TEST(JsonSafeText, NeverGivesTwoTextsTheSameSpelling)
{
    EXPECT_NE(JsonSafeText("a\xff"), JsonSafeText("a\\xff"));
}

// Stricter than JsonSafeText on control characters: a NUL, which that one keeps for JSON to
// escape, is spelled out here.
TEST(ShownText, SpellsOutWhatATerminalWouldObey)
{
    struct Case {
        const char *name;
        std::string text;
        std::string shown;
    };
    // The C1 literals are split before 31m because a hex escape takes every hex digit that
    // follows, so 3 and 1 would join \x9b.
    const Case cases[] = {
        {"plain", "handle=13:render", "handle=13:render"},
        {"utf-8 kept", "caf\xc3\xa9 \xe2\x82\xac", "caf\xc3\xa9 \xe2\x82\xac"},
        {"screen clear", "a\x1b[2Jb", "a\\x1b[2Jb"},
        {"clipboard write", "\x1b]52;c;aGk=\x07", "\\x1b]52;c;aGk=\\x07"},
        {"carriage return and tab", "a\rb\tc", "a\\x0db\\x09c"},
        {"nul", std::string("a\0b", 3), "a\\x00b"},
        {"delete", "a\x7f", "a\\x7f"},
        {"C1 control as UTF-8", "a\xc2\x9b" "31m", "a\\xc2\\x9b" "31m"},
        {"stray byte", "a\xff", "a\\xff"},
        {"backslash doubled", "a\\xff", "a\\\\xff"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ShownText(c.text), c.shown);
    }
}

// The byte goes in without JsonSafeText on purpose. Only the document's validity is checked, not
// what the byte turns into.
TEST(JsonDocument, StaysValidWhenAStringWasNotMadeSafe)
{
    const Json parsed = Json::parse(JsonDocument(Json{{"raw", "\xff"}}, 2), nullptr, false);
    EXPECT_FALSE(parsed.is_discarded());
}

} // namespace
} // namespace admtool
