/*
 * Makes server text fit on one log line, and turns a run of one identical warning into that
 * warning plus a count.
 */
#include "update/update_log_text.h"

#include <cstdio>

#include "diag/debug_log.h"

std::string EscapeForLog(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '\r') out += "\\r";
        else if (c == '\n') out += "\\n";
        else if (c == '\t') out += "\\t";
        else if (c < 0x20 || c == 0x7F) {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        } else {
            out += ch;
        }
    }
    return out;
}

// Counts only a line equal to the last one written. Flush keeps m_last, so a later repeat of that
// line is counted, not written again.
void RepeatedWarnings::Warn(const std::string& line) {
    if (line == m_last) {
        ++m_repeats;
        return;
    }
    Flush();
    m_last = line;
    DebugLog(m_log, "%s", line.c_str());
}

void RepeatedWarnings::Flush() {
    if (m_repeats > 0) DebugLog(m_log, "%s (repeated %ld more times)", m_last.c_str(), m_repeats);
    m_repeats = 0;
}
