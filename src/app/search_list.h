// The keyword search over the media list and the search dialog's steps.
#pragma once

#include <string>
#include <string_view>

class CListDocument;

inline constexpr const char* kSearchingText = "파일을 검색중입니다...";

// Selects and focuses every line whose row's file name matches one of the text's words (prefix,
// without case, words of two bytes or more); other lines keep their state, so a search adds to
// the selection. The number of lines this search selected; 0 when the text has no word.
int SearchList(CListDocument& doc, std::string_view text);

// The search button: SearchList, then the selected lines are sorted to the top when any was
// found. The dialog's status text "N개의 파일을 찾았습니다.(합계:M)" (M: lines now selected).
std::string RunSearch(CListDocument& doc, std::string_view text, int* found = nullptr);

// The reset button: every selected line loses its selected and focused state. The dialog's
// status text (a single space); the window shows the box summary too.
std::string ResetSearch(CListDocument& doc);
