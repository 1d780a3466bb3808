// The status line's box summary: "N file(s), SIZE." for the list's lines and the current box's
// size, or the text asking for files when either is 0.
#pragma once

#include <string>

class CSectInfo;
class CListDocument;

std::string BoxSummaryText(const CSectInfo& store, int lineCount);
std::string BoxSummaryText(const CListDocument& document);
