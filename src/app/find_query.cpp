/*
 * Cuts text into folded words and applies the find rule. ForEachFoldedWord walks the tokens
 * CKeyWord gives, drops those under two bytes and lowercases ASCII letters, and FoldedWords
 * collects them. MakeFindQuery sorts and dedups the typed words, and RowMatchesQuery checks one
 * row by cutting its words again on each call.
 */
#include "app/find_query.h"

#include <algorithm>
#include <cstring>

#include "app/keyword.h"

namespace {

std::string_view FieldText(const char* field, std::size_t size) { return {field, strnlen(field, size)}; }

}  // namespace

void ForEachFoldedWord(std::string_view text, const std::function<void(std::string_view word)>& visit) {
    const CKeyWord keywords(text, 0);
    std::string word;
    for (int i = 0; i < keywords.iGetCount(); ++i) {
        const std::string_view token = keywords.GetToken(i);
        // Tokens of one byte are skipped here, before folding, so a query can never hold one.
        if (token.size() < 2) continue;
        word.assign(token);
        // Only the bytes 'A' to 'Z' are changed; every other byte passes through as it is.
        for (char& c : word)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        // The view handed to visit points into the reused buffer, so it holds only until visit
        // returns.
        visit(word);
    }
}

std::vector<std::string> FoldedWords(std::string_view text) {
    std::vector<std::string> words;
    ForEachFoldedWord(text, [&words](std::string_view word) { words.emplace_back(word); });
    return words;
}

FindQuery MakeFindQuery(std::string_view text, bool inFolders) {
    FindQuery query;
    query.words = FoldedWords(text);
    // A word typed twice, or one that begins another typed word, asks nothing more.
    std::sort(query.words.begin(), query.words.end());
    // std::unique removes only neighbouring equal words, which the sort has brought together.
    query.words.erase(std::unique(query.words.begin(), query.words.end()), query.words.end());
    query.inFolders = inFolders;
    return query;
}

bool BeginsAnyWord(const std::vector<std::string>& words, std::string_view word) {
    return std::any_of(words.begin(), words.end(), [word](const std::string& w) { return w.starts_with(word); });
}

bool RowMatchesQuery(const MediaRow& row, const FindQuery& query) {
    if (query.IsEmpty() || !IsLiveRow(row)) return false;
    const std::vector<std::string> nameWords = FoldedWords(FieldText(row.sFileName, sizeof row.sFileName));
    std::vector<std::string> folderWords;
    // Folder words are cut only when the query asks for folders.
    if (query.inFolders) folderWords = FoldedWords(FieldText(row.sDirectory, sizeof row.sDirectory));
    // Example: name words {"summer","trip"} and query {"sum","tr"} match; adding "x" fails, since
    // all_of needs every word.
    return std::all_of(query.words.begin(), query.words.end(), [&](const std::string& word) {
        return BeginsAnyWord(nameWords, word) || (query.inFolders && BeginsAnyWord(folderWords, word));
    });
}
