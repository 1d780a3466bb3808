// What the window shows of found lines: the status text, the count of each box for the box pane,
// and the name cell that says which box a line was found in.
#pragma once

#include <string>
#include <vector>

class CListDocument;

inline constexpr const char* kFindPlaceholder = "모든 미디어 박스에서 찾기 (Ctrl+F)";
inline constexpr const char* kFindInFoldersLabel = "폴더 이름 포함";
inline constexpr const char* kShowInBoxText = "박스에서 보기\tCtrl+Enter";

// "N개의 파일을 찾았습니다. (미디어 박스 K개)": the found lines and the boxes they are in, from
// the count of each box.
std::string FoundSummaryText(const std::vector<int>& countOfBox);
// The found lines of each box, by store position (as many as the store has positions).
std::vector<int> FoundCountOfBox(const CListDocument& doc);
// The name cell of a found line: its box's name in brackets, then the cell as the box shows it.
std::string FoundNameText(const CListDocument& doc, int line);
