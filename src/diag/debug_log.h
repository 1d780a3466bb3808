// Diagnostic sink used by every subsystem. A call that names no log is silent; "stdout" prints;
// any other name is a file, written only when its folder already exists.
#pragma once

#include <ctime>
#include <string>

#if defined(__GNUC__)
#define TOVALUX_PRINTF(fmt, args) __attribute__((format(printf, fmt, args)))
#else
#define TOVALUX_PRINTF(fmt, args)
#endif

// Formats by printf rules (at most 4,095 characters) and appends one stamped line.
void DebugLog(const char* logName, const char* format, ...) TOVALUX_PRINTF(2, 3);

// As DebugLog with `prefix` written first; has no "stdout" case.
void DebugLogEx(const char* prefix, const char* logName, const char* format, ...) TOVALUX_PRINTF(3, 4);

// Resolves the log path and appends "stamp text\r\n"; 1 when written, 0 otherwise.
int WriteLogLine(const char* logName, const char* text, int stamped);

// The file a log name resolves to at time `now` (exposed for tests): a bare name lands in the
// fixed log folder; a name with a folder gets a "_ym" (or, under time_logs, "_ymdh") suffix.
std::string ResolveLogPath(const char* logName, std::time_t now);

// The fixed log folder, with a trailing separator: C:\debug_logs\ on Windows, ~/debug_logs/ elsewhere.
std::string DebugLogFolder();

// Moves a relative log name into the per-user log folder; returns the buffer, or nullptr when the
// name was left alone for being absolute or too short. `size` is the buffer's capacity.
char* RelocateLogName(char* nameBuffer, std::size_t size);

// Time text by a pattern: y year, m month, d day, h hour, M minute, s second, D two-letter
// weekday; other characters are copied. Local time.
std::string FormatTime(const char* pattern, std::time_t time);

// The stamp of a log line: "YYYY.MM.DD Ww hh:mm:ss" in local time.
std::string LogStamp(std::time_t time);
