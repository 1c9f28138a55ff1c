#include "output/json_text.h"

#include <algorithm>

#include <fmt/format.h>

namespace admtool {
namespace {

// The length of the valid UTF-8 sequence at `at`, or 0 (RFC 3629: no
// overlong forms, no surrogates, nothing past U+10FFFF).
size_t Utf8Length(std::string_view text, size_t at)
{
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) {
        return 1;
    }
    size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;  // the second byte's range
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (at + length > text.size() || byte(at + 1) < low || byte(at + 1) > high) {
        return 0;
    }
    for (size_t i = 2; i < length; ++i) {
        if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) {
            return 0;
        }
    }
    return length;
}

// What a terminal acts on: C0 controls, DEL and (valid UTF-8 for U+0080 to U+009F) C1 controls.
bool IsControl(std::string_view text, size_t at, size_t length)
{
    const auto byte = static_cast<unsigned char>(text[at]);
    if (length == 1) {
        return byte < 0x20 || byte == 0x7f;
    }
    return length == 2 && byte == 0xc2 && static_cast<unsigned char>(text[at + 1]) <= 0x9f;
}

// Every byte of what cannot stand as it is spelled \xHH, and a backslash
// doubled, so that each spelling reads back as one text only.
std::string SpelledOut(std::string_view text, bool controls)
{
    std::string out;
    out.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        const size_t length = Utf8Length(text, at);
        const size_t taken = std::max<size_t>(length, 1);
        if (length == 0 || (controls && IsControl(text, at, length))) {
            for (size_t i = 0; i < taken; ++i) {
                out += fmt::format("\\x{:02x}", static_cast<unsigned char>(text[at + i]));
            }
        } else if (text[at] == '\\') {
            out += "\\\\";
        } else {
            out.append(text, at, length);
        }
        at += taken;
    }
    return out;
}

} // namespace

std::string JsonSafeText(std::string_view text) { return SpelledOut(text, false); }

std::string ShownText(std::string_view text) { return SpelledOut(text, true); }

Json JsonTextList(const std::vector<std::string> &texts)
{
    Json list = Json::array();
    for (const auto &text : texts) {
        list.push_back(JsonSafeText(text));
    }
    return list;
}

std::string JsonDocument(const Json &document, int indent)
{
    // Every string is made safe where it enters; replacing is the backstop
    // that keeps the output valid JSON whatever slips through.
    return document.dump(indent, ' ', false, Json::error_handler_t::replace) + "\n";
}

} // namespace admtool
