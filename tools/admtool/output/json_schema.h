// The version of every JSON document admtool prints: it changes only when a
// name or a meaning does, never when a field is added.
#ifndef ADMTOOL_OUTPUT_JSON_SCHEMA_H
#define ADMTOOL_OUTPUT_JSON_SCHEMA_H

namespace admtool {

constexpr int kJsonSchema = 1;

} // namespace admtool

#endif
