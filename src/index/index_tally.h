// What became of every file a folder or drop run met: added, or left out and why. The window's
// status line and the box tool print the same counts from this one rule.
#pragma once

#include <string>

struct IndexTally {
    int added = 0;
    int alreadyInBox = 0;
    int notMedia = 0;     // the probe did not recognise it, or no media extension (drops)
    int unreadable = 0;   // a file or folder that could not be opened or listed
    int pathTooLong = 0;  // a name or folder longer than a row's field holds
    int boxFull = 0;      // left out: the box holds as many files as a box can

    int LeftOut() const { return alreadyInBox + notMedia + unreadable + pathTooLong + boxFull; }
};

// The window's words: "N개 추가, 미디어 아님 N개, ..." naming only the counts above 0 besides
// the added one, and, when the box filled up, that the rest wants a new box.
std::string IndexTallyText(const IndexTally& tally);
// The tool's words for the same counts: "N file(s) added, N not recognised as media, ...".
std::string IndexTallyToolText(const IndexTally& tally);
