// Narrow text for showing. File names are bytes: a name that is not valid in the narrow encoding
// (CP949 from an archive made on Korean Windows, on a UTF-8 system) would turn into replacement
// characters, and two different names could look the same. Here each such byte is shown as
// "\xNN" instead, so the name stays readable and distinct.
#pragma once

#include <string>
#include <string_view>

// UTF-8 text passes unchanged; in other text every byte that does not belong to a valid UTF-8
// sequence, and every backslash (so a typed "\xFF" stays apart), becomes "\xNN" in capitals. On
// Windows, where the narrow encoding is the ANSI code page, the text passes unchanged.
std::string VisibleNarrowText(std::string_view text);

// For one name or list cell: as VisibleNarrowText, and control characters (a tab, a line break)
// too become "\xNN", so "tab<TAB>name.mkv" is told apart from "tabname.mkv" on the screen.
std::string VisibleName(std::string_view text);

// The way back from a shown text that had escapes: each "\xNN" becomes its byte again (a name
// edited in place keeps the bytes it showed escaped). Other text passes unchanged.
std::string NarrowFromVisible(std::string_view shown);

// True when the text is valid UTF-8 (no overlong forms, no surrogates, at most U+10FFFF).
bool IsValidUtf8(std::string_view text);
