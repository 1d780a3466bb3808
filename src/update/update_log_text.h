// Log lines about what a server sent: its texts cannot forge lines of their own, and a flood of
// identical warnings is counted instead of written one line per block.
#pragma once

#include <string>
#include <string_view>

// Control characters become "\r", "\n", "\t" or "\xNN"; everything else stays as it is.
std::string EscapeForLog(std::string_view text);

// Writes a warning the first time and counts identical ones that follow; the count is written
// ("... (repeated N more times)") when a different warning comes or on Flush.
class RepeatedWarnings {
public:
    explicit RepeatedWarnings(const char* logName) : m_log(logName) {}
    ~RepeatedWarnings() { Flush(); }
    RepeatedWarnings(const RepeatedWarnings&) = delete;
    RepeatedWarnings& operator=(const RepeatedWarnings&) = delete;

    void Warn(const std::string& line);
    void Flush();

private:
    const char* m_log;
    std::string m_last;
    long m_repeats = 0;
};
