/*
 * Formats a chat line as its UTF-8 log text and names the day file it goes to, both by the local
 * time of the line's timestamp.
 */
#include "chatlog/LogLine.h"

#include <cstdio>

#include "chatlog/LogField.h"

namespace zandrel {
namespace {

std::tm localTime(std::time_t at)
{
    std::tm local{};
    // localtime_r fills the caller's own struct rather than a shared static one, so it is safe on
    // the log's thread.
    localtime_r(&at, &local);
    return local;
}

}  // namespace

std::string FormatLogLine(const LogLine& line)
{
    const std::tm local = localTime(line.at);
    char time[16];
    // "HH:MM:SS" and a tab take nine characters, well within the 16-byte buffer.
    std::snprintf(time, sizeof time, "%02d:%02d:%02d\t", local.tm_hour, local.tm_min, local.tm_sec);
    std::string out = time;
    AppendLogField(out, line.name);
    out += '\t';
    if (line.gift)
        out += "[\xE7\xA4\xBC\xE7\x89\xA9] ";  // [礼物]
    AppendLogField(out, line.text);
    // A single line (count 1) adds nothing; a run of 12 adds " ×12".
    if (line.count > 1)
        out += " \xC3\x97" + std::to_string(line.count);  // " ×12", as the overlay shows it
    out += '\n';
    return out;
}

std::string LogFileName(int room, std::time_t at)
{
    const std::tm local = localTime(at);
    char name[64];
    // tm_year counts from 1900 and tm_mon from 0, hence the offsets.
    std::snprintf(name, sizeof name, "room-%d-%04d-%02d-%02d.txt", room, local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday);
    return name;
}

}  // namespace zandrel
