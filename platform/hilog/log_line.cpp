/*
 * Builds one log line in a caller's buffer: local time, process and thread ids, level and domain,
 * then tag and message. Line breaks in the last two are escaped, so a statement takes exactly one
 * line. The result is measured by the returned length and has no NUL at its end.
 */
#include "log_line.h"

#include <cstdio>

namespace vemo_platform {

namespace {

char LevelLetter(int level)
{
    static const char kLetters[] = "DIWEF";  // levels 3..7
    return level >= 3 && level <= 7 ? kLetters[level - 3] : '?';
}

// Appends at most `limit` bytes of `text` with line breaks escaped; the
// buffer has room for all of them escaped.
size_t AppendOneLine(char *out, const char *text, size_t limit)
{
    size_t used = 0;
    // The limit counts bytes read, not written: a line break takes one from it but adds two to the
    // output.
    for (size_t i = 0; i < limit && text[i] != '\0'; ++i) {
        if (text[i] == '\n' || text[i] == '\r') {
            out[used++] = '\\';
            out[used++] = text[i] == '\n' ? 'n' : 'r';
        } else {
            out[used++] = text[i];
        }
    }
    return used;
}

} // namespace

size_t FormatLogLine(const LogLineFields &fields, char (&line)[kLogLineBytes])
{
    struct tm local {};
    const time_t seconds = fields.wallTime.tv_sec;
    localtime_r(&seconds, &local);
    const long nsec = fields.wallTime.tv_nsec;
    const long ms = nsec >= 0 && nsec < 1000000000L ? nsec / 1000000L : 0;
    // The mask keeps the domain to six digits: 0xD001234 prints as D001234.
    const int headLength = std::snprintf(line, kLogLineHeadBytes, "%04d-%02d-%02d %02d:%02d:%02d.%03ld %d %d %c D%06X/",
                                         local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                                         local.tm_min, local.tm_sec, ms, static_cast<int>(fields.pid),
                                         static_cast<int>(fields.tid), LevelLetter(fields.level),
                                         fields.domain & 0xFFFFFFu);
    size_t used = headLength < 0 ? 0 : static_cast<size_t>(headLength);
    // snprintf reports the uncut length; a cut head holds one byte less than its limit, and the
    // tag then overwrites the NUL.
    if (used >= kLogLineHeadBytes) {
        used = kLogLineHeadBytes - 1;
    }
    used += AppendOneLine(line + used, fields.tag != nullptr ? fields.tag : "", kLogLineTagBytes);
    line[used++] = ':';
    line[used++] = ' ';
    used += AppendOneLine(line + used, fields.message, kLogLineMessageBytes);
    line[used++] = '\n';
    return used;
}

} // namespace vemo_platform
