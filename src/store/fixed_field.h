// Text into the fixed character fields of the records (names, folders, kind and codec texts):
// cut, when it must be, on a whole character, so a field never ends in half a character.
#pragma once

#include <cstddef>
#include <string_view>

// How many bytes of `text` fit in `room` bytes without splitting a character: the whole text
// when it fits, else the longest start that ends on a character boundary (narrow text is UTF-8
// on Linux, the ANSI code page's double-byte characters on Windows).
std::size_t WholeCharLength(std::string_view text, std::size_t room);

// Copies text into a fixed field, cut on a whole character if need be, always NUL-terminated
// inside the field; the rest of the field is zeroed. Null text leaves the field empty.
void CopyIntoField(char* field, std::size_t fieldSize, const char* text);
void CopyIntoField(char* field, std::size_t fieldSize, std::string_view text);
