/*
 * Turns an IndexTally into one comma-separated sentence, in either the window's Korean wording or
 * the tool's English wording. Both wordings come from one table, so they name the same counts in
 * the same order. Each table row pairs a pointer to a count field with a format for each wording.
 * Text walks the rows, drops every zero count except the added one, and appends the box-full
 * advice last.
 */
#include "index/index_tally.h"

#include <cstdio>

#include "app/format_text.h"

namespace {

struct TallyPart {
    int IndexTally::*count;
    const char* window;  // %s: the count with thousands commas
    const char* tool;
};

// In the order a person reads them: what was added, then why the rest was not.
constexpr TallyPart kParts[] = {
    {&IndexTally::added, "%s개 추가", "%s file(s) added"},
    {&IndexTally::alreadyInBox, "이미 있음 %s개", "%s already in the box"},
    {&IndexTally::notMedia, "미디어 아님 %s개", "%s not recognised as media"},
    {&IndexTally::unreadable, "읽을 수 없음 %s개", "%s unreadable"},
    {&IndexTally::pathTooLong, "경로가 너무 김 %s개", "%s with a path too long"},
    {&IndexTally::boxFull, "박스가 가득 차서 빠짐 %s개", "%s left out because the box is full"},
};

constexpr const char* kBoxFullAdviceWindow = " (나머지는 새 미디어 박스에 추가하십시오)";
constexpr const char* kBoxFullAdviceTool = " (add the rest to a new box)";

std::string Text(const IndexTally& tally, bool window) {
    std::string text;
    for (const TallyPart& part : kParts) {
        const int count = tally.*part.count;
        // The added part is kept even at zero. Example: added 0 and notMedia 2, with all else 0,
        // gives "0 file(s) added, 2 not recognised as media".
        if (count <= 0 && part.count != &IndexTally::added) continue;
        char piece[160];
        std::snprintf(piece, sizeof piece, window ? part.window : part.tool, FormatThousands(count).c_str());
        if (!text.empty()) text += ", ";
        text += piece;
    }
    if (tally.boxFull > 0) text += window ? kBoxFullAdviceWindow : kBoxFullAdviceTool;
    return text;
}

}  // namespace

std::string IndexTallyText(const IndexTally& tally) { return Text(tally, true); }

std::string IndexTallyToolText(const IndexTally& tally) { return Text(tally, false); }
