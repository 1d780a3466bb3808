// Keyword texts for the search: a text cut into words at separators, and the count of matching
// word pairs between two such texts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Byte classes that decide where words end.
enum class KeyCharClass { kSeparator, kDigit, kLetter, kOther };
KeyCharClass GetKeyCharClass(unsigned char byte);

class CKeyWord {
public:
    static constexpr std::size_t kMaxTextChars = 1023;
    static constexpr std::size_t kMaxTokens = 128;

    // Trims spaces at both ends, keeps at most 1,023 bytes (never half a UTF-8 character outside
    // Windows), turns separators into spaces and cuts at spaces into at most 128 words. With
    // splitClasses 1 a word is also cut where letters, digits and other bytes meet.
    CKeyWord(std::string_view text, int splitClasses);

    int iGetCount() const { return static_cast<int>(m_tokens.size()); }
    // The i-th word, or "" for a bad index.
    std::string_view GetToken(int index) const;

    // Walks the words: true and the word while there is one more.
    void ResetRead() { m_readPos = 0; }
    bool ReadNext(std::string_view* token);

private:
    std::string m_text;  // the text after separators became spaces
    std::vector<std::pair<uint32_t, uint32_t>> m_tokens;  // offset and length in m_text
    std::size_t m_readPos = 0;
};

// The number of matching word pairs; 0 when either side has no word. Words shorter than two
// bytes are skipped on both sides. A pair matches when the item word begins with the search word
// (wholeWords 0) or equals it (wholeWords 1), without ASCII case unless caseSensitive is 1. With
// countAll 0 the count stops at the first match.
int MatchKeyWords(const CKeyWord& itemWords, const CKeyWord& searchWords, int countAll, int caseSensitive,
                  int wholeWords);
