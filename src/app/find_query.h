// The word rule of finding across every box: the words of the typed text as the search window
// cuts them (Korean, Latin and digits; separators between), Latin letters without case, and a
// row matches when every word begins a word of its file name (or, when asked, of its folder).
// Words shorter than two bytes never match anything, so they are dropped from the start.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "store/media_row.h"

struct FindQuery {
    std::vector<std::string> words;  // folded, two bytes or more, each once
    bool inFolders = false;          // a word may also begin a word of the row's folder
    bool IsEmpty() const { return words.empty(); }
};

FindQuery MakeFindQuery(std::string_view text, bool inFolders);

// The words of a text as the index keeps them: cut by the search window's rule, ASCII letters
// folded to lower case, words shorter than two bytes left out.
std::vector<std::string> FoldedWords(std::string_view text);

// The same words one by one, each in a buffer reused for the next (no list is made).
void ForEachFoldedWord(std::string_view text, const std::function<void(std::string_view word)>& visit);

// Whether `word` begins one of `words` (all folded).
bool BeginsAnyWord(const std::vector<std::string>& words, std::string_view word);

// The rule itself, row by row: a live row whose name (or folder, with inFolders) holds, for
// every word of the query, a word that begins with it. An empty query matches nothing.
bool RowMatchesQuery(const MediaRow& row, const FindQuery& query);
