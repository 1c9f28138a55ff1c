#include "log_line.h"

#include <cstdio>

namespace vemo_platform {

namespace {

char LevelLetter(int level)
{
    static const char kLetters[] = "DIWEF";  // levels 3..7
    return level >= 3 && level <= 7 ? kLetters[level - 3] : '?';
}

void AppendOneLine(std::string &line, const char *text)
{
    for (const char *p = text; *p != '\0'; ++p) {
        if (*p == '\n') {
            line += "\\n";
        } else if (*p == '\r') {
            line += "\\r";
        } else {
            line += *p;
        }
    }
}

} // namespace

std::string FormatLogLine(const LogLineFields &fields)
{
    struct tm local {};
    const time_t seconds = fields.wallTime.tv_sec;
    localtime_r(&seconds, &local);
    const long nsec = fields.wallTime.tv_nsec;
    const long ms = nsec >= 0 && nsec < 1000000000L ? nsec / 1000000L : 0;
    char head[128];
    const int headLength = std::snprintf(head, sizeof head, "%04d-%02d-%02d %02d:%02d:%02d.%03ld %d %d %c D%06X/",
                                         local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                                         local.tm_min, local.tm_sec, ms, static_cast<int>(fields.pid),
                                         static_cast<int>(fields.tid), LevelLetter(fields.level),
                                         fields.domain & 0xFFFFFFu);
    std::string line(head, headLength > 0 ? static_cast<size_t>(headLength) : 0);
    AppendOneLine(line, fields.tag != nullptr ? fields.tag : "");
    line += ": ";
    AppendOneLine(line, fields.message);
    line += '\n';
    return line;
}

} // namespace vemo_platform
