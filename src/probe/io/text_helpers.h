// Small text helpers shared by the parsers: GUIDs as text, searching, trimming, UTF-16 names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

// 36-character GUID text to the 16-byte little-endian GUID layout; false for any other form.
bool GuidFromText(std::string_view text, uint8_t out[16]);
// The reverse, upper-case hexadecimal digits.
std::string GuidToText(const uint8_t bytes[16]);

// Searches `pattern` in the next window + n bytes from the file's current position (or from 0
// with fromStart). Found: seeks to the match and returns its offset; not found: restores the
// position and returns -1; bad arguments: -2.
int64_t FindBytes(std::FILE* file, const uint8_t* pattern, int n, bool fromStart, int64_t window);

// Position of `needle` within the first n characters of `text` (n = 0: all of it), searching
// forward or from the end, with or without case; -1 when absent.
int FindText(std::string_view text, std::string_view needle, bool caseSensitive, bool fromEnd, std::size_t n);

// `text` with the first `oldText` replaced by `newText` (a copy when absent).
std::string ReplaceText(std::string_view text, std::string_view oldText, std::string_view newText);

// Removes blanks at both ends in place.
void TrimSpaces(std::string& text);
void TrimSpaces(char* text);

// Copies the non-zero bytes of n bytes of UTF-16LE text into out (zero-filled first, always
// terminated).
void NarrowWide(const uint8_t* bytes, std::size_t n, char* out, std::size_t outSize);

void ReverseBytes(uint8_t* bytes, std::size_t n);
