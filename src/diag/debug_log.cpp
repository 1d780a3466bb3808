/*
 * Formats diagnostic text, stamps it with local time and appends it to a log file resolved from a
 * name. DebugLog and DebugLogEx build the text through EntryText and pass it to WriteLogLine.
 * WriteLogLine stamps the text with LogStamp, finds the file with ResolveLogPath and appends the
 * line. ResolveLogPath puts bare names in DebugLogFolder and adds a time suffix to names with
 * folders, so those files roll over each month or each hour. FormatTime supplies all time text.
 */
#include "diag/debug_log.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/paths.h"

namespace {

constexpr std::size_t kMaxText = 4095;
constexpr const char* kWeekdays[7] = {"Su", "Mo", "Tu", "We", "Th", "Fr", "Sa"};

std::tm LocalTime(std::time_t t) {
    std::tm out{};
#if defined(_WIN32)
    localtime_s(&out, &t);
#else
    localtime_r(&t, &out);
#endif
    return out;
}

// Drops at most one trailing line feed, and only from text longer than longerThan. With 1, a lone
// "\n" is kept; with 2, "a\n" is kept.
void TrimOneLineFeed(std::string& text, std::size_t longerThan) {
    if (text.size() > longerThan && text.back() == '\n') text.pop_back();
}

void FormatInto(std::string& text, const char* format, va_list args) {
    // vsnprintf cuts output longer than the buffer; the resize then caps prefix plus formatted
    // text at kMaxText characters.
    char buffer[kMaxText + 1] = {};
    std::vsnprintf(buffer, sizeof buffer, format, args);
    text += buffer;
    if (text.size() > kMaxText) text.resize(kMaxText);
}

bool HasSeparator(std::string_view name) {
    return name.find_first_of(kPathSeparators) != std::string_view::npos;
}

}  // namespace

std::string FormatTime(const char* pattern, std::time_t time) {
    std::string out;
    if (!pattern) return out;
    const std::tm tm = LocalTime(time);
    char num[16];
    for (const char* p = pattern; *p; ++p) {
        switch (*p) {
            case 'y': std::snprintf(num, sizeof num, "%04d", tm.tm_year + 1900); out += num; break;
            case 'm': std::snprintf(num, sizeof num, "%02d", tm.tm_mon + 1); out += num; break;
            case 'd': std::snprintf(num, sizeof num, "%02d", tm.tm_mday); out += num; break;
            case 'h': std::snprintf(num, sizeof num, "%02d", tm.tm_hour); out += num; break;
            case 'M': std::snprintf(num, sizeof num, "%02d", tm.tm_min); out += num; break;
            case 's': std::snprintf(num, sizeof num, "%02d", tm.tm_sec); out += num; break;
            // tm_wday runs from 0 (Sunday) to 6; the modulo keeps the index within the seven
            // names.
            case 'D': out += kWeekdays[tm.tm_wday % 7]; break;
            default: out += *p; break;
        }
    }
    return out;
}

std::string LogStamp(std::time_t time) { return FormatTime("y.m.d D h:M:s", time); }

std::string DebugLogFolder() {
#if defined(_WIN32)
    return "C:\\debug_logs\\";
#else
    const char* home = std::getenv("HOME");
    if (!home || !*home) return {};
    std::string folder = home;
    // HOME is not empty here, so back() has a character; /home/u becomes /home/u/debug_logs/.
    if (folder.back() != '/') folder += '/';
    return folder + "debug_logs/";
#endif
}

std::string ResolveLogPath(const char* logName, std::time_t now) {
    if (!logName || !*logName) return {};
    const std::string_view name = logName;
    if (!HasSeparator(name)) {
        const std::string folder = DebugLogFolder();
        if (folder.empty()) return {};
        return folder + logName;
    }
    const std::size_t lastSep = name.find_last_of(kPathSeparators);
    const std::size_t dot = name.rfind('.');
    // A point that starts the name, or none in the name part, leaves the path as it is.
    if (dot == std::string_view::npos || dot <= lastSep + 1) return std::string(name);
    std::string timeLogs = std::string(1, kPathSeparator) + "time_logs" + kPathSeparator;
    // The backslash form is checked too, so a Windows-style time_logs folder gets hourly files on
    // any platform.
    const bool hourly = name.find(timeLogs) != std::string_view::npos ||
                        name.find("\\time_logs\\") != std::string_view::npos;
    // Inserts the suffix before the last point: /x/app.log becomes /x/app_YYYYMM.log, or under
    // /time_logs/ it becomes app_YYYYMMDDHH.log.
    std::string out(name.substr(0, dot));
    out += '_';
    out += FormatTime(hourly ? "ymdh" : "ym", now);
    out += name.substr(dot);
    return out;
}

int WriteLogLine(const char* logName, const char* text, int stamped) {
    // Zero for stamped, or an empty text or name, returns 0 before any time or path work.
    if (!stamped || !text || !*text || !logName || !*logName) return 0;
    const std::time_t now = std::time(nullptr);
    std::string body = text;
    TrimOneLineFeed(body, 1);
    // The file is opened in binary mode, so the CR LF ending is written as is on every platform.
    const std::string line = LogStamp(now) + " " + body + "\r\n";
    const std::string path = ResolveLogPath(logName, now);
    if (path.empty()) return 0;
    // "ab" never creates folders: a missing log folder silently drops the line.
    std::FILE* file = std::fopen(path.c_str(), "ab");
    if (!file) return 0;
    const bool ok = std::fwrite(line.data(), 1, line.size(), file) == line.size();
    std::fclose(file);
    return ok ? 1 : 0;
}

namespace {

// The steps both entries share: prefix and formatted text, cut, one trailing line feed dropped.
std::string EntryText(const char* prefix, const char* format, va_list args) {
    std::string text = prefix ? prefix : "";
    FormatInto(text, format, args);
    TrimOneLineFeed(text, 2);
    return text;
}

}  // namespace

void DebugLog(const char* logName, const char* format, ...) {
    if (!logName || !*logName || !format) return;
    va_list args;
    va_start(args, format);
    const std::string text = EntryText(nullptr, format, args);
    va_end(args);
    if (text.empty()) return;
    // The name "stdout" prints the text with a newline, with no stamp and no file.
    if (std::strcmp(logName, "stdout") == 0) {
        std::printf("%s\n", text.c_str());
        return;
    }
    WriteLogLine(logName, text.c_str(), 1);
}

void DebugLogEx(const char* prefix, const char* logName, const char* format, ...) {
    if (!logName || !*logName || !format) return;
    va_list args;
    va_start(args, format);
    const std::string text = EntryText(prefix, format, args);
    va_end(args);
    if (!text.empty()) WriteLogLine(logName, text.c_str(), 1);
}

char* RelocateLogName(char* nameBuffer, std::size_t size) {
    if (!nameBuffer) return nullptr;
    const std::size_t len = std::strlen(nameBuffer);
    // Refuses names shorter than two characters, names with a drive colon and names with a leading
    // slash; names holding any separator are refused next.
    if (len < 2 || nameBuffer[1] == ':' || nameBuffer[0] == '/') return nullptr;
    if (HasSeparator(nameBuffer)) return nullptr;
    // Off Windows the per-user log folder is the same fixed folder as for every other log.
    const std::string target = DebugLogFolder() + nameBuffer;
    // When there is no log folder, or the path plus its zero byte exceeds size, the buffer is left
    // unchanged.
    if (DebugLogFolder().empty() || target.size() + 1 > size) return nullptr;
    std::memcpy(nameBuffer, target.c_str(), target.size() + 1);
    return nameBuffer;
}
