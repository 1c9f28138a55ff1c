// JSON and text of admtool's output: strings from logs and file names may
// hold any bytes, JSON strings are UTF-8, and a terminal obeys the control
// bytes it is shown.
#ifndef ADMTOOL_OUTPUT_JSON_TEXT_H
#define ADMTOOL_OUTPUT_JSON_TEXT_H

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace admtool {

using Json = nlohmann::ordered_json;

// `text` with each byte that is not part of valid UTF-8 written as the four
// characters \xHH (hex) and each backslash doubled, so a stage name with
// stray bytes still reads back as itself, only spelled out, and no two
// names are spelled alike.
std::string JsonSafeText(std::string_view text);

// The same, with control bytes (C0, DEL, C1) spelled out too: how the
// table, the live rows and standard error show text from a log.
std::string ShownText(std::string_view text);

// Texts as a JSON array of strings, each made safe as above.
Json JsonTextList(const std::vector<std::string> &texts);

// The document as text: indented by `indent`, or on one line for -1.
std::string JsonDocument(const Json &document, int indent);

} // namespace admtool

#endif
