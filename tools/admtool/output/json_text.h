// JSON of admtool's output: strings from logs and file names may hold any
// bytes, and JSON strings are UTF-8.
#ifndef ADMTOOL_OUTPUT_JSON_TEXT_H
#define ADMTOOL_OUTPUT_JSON_TEXT_H

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace admtool {

using Json = nlohmann::ordered_json;

// `text` with each byte that is not part of valid UTF-8 written as the four
// characters \xHH (hex), so a stage name with stray bytes still reads back
// as itself, only spelled out.
std::string JsonSafeText(std::string_view text);

// Texts as a JSON array of strings, each made safe as above.
Json JsonTextList(const std::vector<std::string> &texts);

// The document as text: indented by `indent`, or on one line for -1.
std::string JsonDocument(const Json &document, int indent);

} // namespace admtool

#endif
