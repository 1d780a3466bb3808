/*
 * Formats the file lines of the overwrite question from a date in local time with a one-syllable
 * weekday, and a size text.
 */
#include "transfer/overwrite_text.h"

#include "app/format_text.h"
#include "diag/debug_log.h"

std::string KoreanFileTime(std::time_t time) {
    static constexpr const char* kWeekdays[7] = {"일", "월", "화", "수", "목", "금", "토"};
    std::tm local{};
#if defined(_WIN32)
    localtime_s(&local, &time);
#else
    localtime_r(&time, &local);
#endif
    // An out-of-range weekday falls back to index 0 instead of reading past the table.
    const int weekday = local.tm_wday >= 0 && local.tm_wday < 7 ? local.tm_wday : 0;
    return FormatTime("y년 m월 d일 ", time) + kWeekdays[weekday] + FormatTime(", h시 M분 s초", time);
}

std::string OverwriteFileLine(int64_t size, std::time_t modified) {
    return FormatSize(size) + ". " + KoreanFileTime(modified) + " 수정됨";
}
