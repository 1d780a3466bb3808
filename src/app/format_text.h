// Texts the list, the status line, the summaries and export show for sizes, durations, rates and
// paths. Every function is pure and locale-independent (the decimal point is always ".").
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// 0: ""; 2^40 and more: whole terabytes as "%3.1fTB"; negative: the low 32 bits as "%d Bytes";
// 2^30 and more: "%3.1fGB"; 2^20 and more: megabytes rounded up, "%dMB"; 1,024 and more:
// kilobytes rounded up, "%dKB"; otherwise "%d Bytes".
std::string FormatSize(int64_t bytes);

// Hours, minutes and seconds as "hh:mm:ss" (hours may take more than two digits).
std::string FormatDuration(int64_t seconds);

// The list's cell texts of single values; each is "" when the value is 0 or less.
std::string FormatSampleRate(int32_t hz);        // below 1000 "800hz", else kHz rounded up "45khz"
std::string FormatAudioBitrate(int32_t kbps);    // "128kbps"
std::string FormatPositive(int32_t value);       // "%d"
std::string FormatDurationCell(int32_t seconds); // FormatDuration
std::string FormatFileBitrate(int32_t kbps);     // below 1000 "%dkbps", else "%3.1fmbps"
std::string FormatFrameRate(int32_t rate100);    // the rate / 100 as "%5.2f" (" 9.99", "29.97")

// The decimal text with a comma before every group of three digits from the right.
std::string FormatThousands(int64_t value);

// Seconds from a duration text with at least two colons ("h:m:s"); 0 for anything else.
int64_t ParseDurationText(std::string_view text);

// The full path of a file shortened for the simple columns.
//
// Windows: more than two backslashes give the drive letter, ":/../", the file's folder name, "/",
// the name (C:\Music\Pop\Album\song.mp3 -> C:/../Album/song.mp3); otherwise the backslashes (one
// or two) become "/" (C:\Music\song.mp3 -> C:/Music/song.mp3).
//
// Elsewhere there is no drive letter; the path's first folder takes its place, since that is what
// tells one disk or area of the tree from another (/home, /media, /mnt): a path with more than
// two separators after the root shows "/first/../folder/name" (/home/me/Music/song.mp3 ->
// /home/../Music/song.mp3), a shorter one is shown as it is (/home/song.mp3, /song.mp3).
// `directory` is stored without a trailing separator ("" is the root).
std::string ShortenPath(std::string_view directory, std::string_view fileName);

// Reads a leading signed decimal integer the way the list's number sorts do: blanks skipped, an
// optional sign, digits up to the first other character; "" or no digits give 0; out-of-range
// values saturate.
int64_t ParseLeadingInteger(std::string_view text);

// Reads a leading floating-point number the same way ("45khz" gives 45, "1.5mbps" 1.5); 0 when
// the text does not start with a number.
double ParseLeadingDouble(std::string_view text);
