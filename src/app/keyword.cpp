/*
 * Cuts a text into space-separated words and counts the matches between two such word lists for
 * the search. CKeyWord's constructor rewrites separator bytes as spaces in m_text and records each
 * word as an offset and length into it, so GetToken and ReadNext hand out views that are valid
 * only while the CKeyWord lives. GetKeyCharClass decides where words end. MatchKeyWords compares
 * every search word with every item word through SameBytes.
 */
#include "app/keyword.h"

namespace {

// Folds only A to Z; bytes of 128 and up pass unchanged, so multi-byte characters compare exactly
// even when case is ignored.
char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameBytes(std::string_view a, std::string_view b, bool caseSensitive) {
    // Equal length is required first, so a prefix test must cut the longer side to the search
    // word's length before calling.
    if (a.size() != b.size()) return false;
    if (caseSensitive) return a == b;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    return true;
}

}  // namespace

KeyCharClass GetKeyCharClass(unsigned char byte) {
    if (byte >= '0' && byte <= '9') return KeyCharClass::kDigit;
    if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z')) return KeyCharClass::kLetter;
    // Byte 127 lands here too, so it joins a word rather than ending it.
    if (byte >= 127) return KeyCharClass::kOther;  // bytes of Korean and other multi-byte text
    return KeyCharClass::kSeparator;               // controls, space, punctuation, { | } ~
}

CKeyWord::CKeyWord(std::string_view text, int splitClasses) {
    // Only spaces are trimmed; an empty or all-space text leaves m_text and m_tokens empty, so
    // iGetCount is 0.
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return;
    text = text.substr(first, text.find_last_not_of(' ') - first + 1);
    if (text.size() > kMaxTextChars) {
        std::size_t cut = kMaxTextChars;
#if !defined(_WIN32)
        // Narrow text is UTF-8 here: do not keep the first bytes of a cut character.
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
#endif
        // For a three-byte character starting at byte 1021, bytes 1023 and 1022 are continuation
        // bytes, so cut falls back to 1021 and 1021 bytes are kept.
        text = text.substr(0, cut);
    }
    // Splitting adds at most one space between two bytes; half the length is only a capacity
    // guess, not a bound.
    m_text.reserve(text.size() + (splitClasses ? text.size() / 2 : 0));
    KeyCharClass previous = KeyCharClass::kSeparator;
    for (char c : text) {
        const KeyCharClass cls = GetKeyCharClass(static_cast<unsigned char>(c));
        if (cls == KeyCharClass::kSeparator) {
            m_text += ' ';
        } else {
            // Only the value 1 splits: "abc123" becomes "abc 123". A class change right after a
            // separator adds nothing, because the separator already wrote a space.
            if (splitClasses == 1 && previous != KeyCharClass::kSeparator && previous != cls) m_text += ' ';
            m_text += c;
        }
        previous = cls;
    }
    std::size_t pos = 0;
    // Runs of spaces give no empty words, since each scan starts at the next non-space; words past
    // the 128th are dropped.
    while (pos < m_text.size() && m_tokens.size() < kMaxTokens) {
        const std::size_t start = m_text.find_first_not_of(' ', pos);
        if (start == std::string::npos) break;
        std::size_t end = m_text.find(' ', start);
        if (end == std::string::npos) end = m_text.size();
        m_tokens.emplace_back(static_cast<uint32_t>(start), static_cast<uint32_t>(end - start));
        pos = end;
    }
}

std::string_view CKeyWord::GetToken(int index) const {
    if (index < 0 || index >= iGetCount()) return {};
    const auto& [offset, length] = m_tokens[static_cast<std::size_t>(index)];
    return std::string_view(m_text).substr(offset, length);
}

bool CKeyWord::ReadNext(std::string_view* token) {
    if (m_readPos >= m_tokens.size()) return false;
    // A null token still advances the position, so the word is skipped.
    if (token) *token = GetToken(static_cast<int>(m_readPos));
    ++m_readPos;
    return true;
}

int MatchKeyWords(const CKeyWord& itemWords, const CKeyWord& searchWords, int countAll, int caseSensitive,
                  int wholeWords) {
    if (itemWords.iGetCount() == 0 || searchWords.iGetCount() == 0) return 0;
    int matches = 0;
    for (int s = 0; s < searchWords.iGetCount(); ++s) {
        const std::string_view search = searchWords.GetToken(s);
        // The length is in bytes, so a single ASCII letter is skipped but a single multi-byte
        // character is not.
        if (search.size() < 2) continue;
        for (int i = 0; i < itemWords.iGetCount(); ++i) {
            const std::string_view item = itemWords.GetToken(i);
            if (item.size() < 2) continue;
            const bool match = wholeWords == 1 ? SameBytes(item, search, caseSensitive == 1)
                                               : item.size() >= search.size() &&
                                                     SameBytes(item.substr(0, search.size()), search, caseSensitive == 1);
            if (!match) continue;
            // Each matching pair counts: one search word "ab" against item words "abc" and "abd"
            // adds 2 when countAll is not 0.
            ++matches;
            if (countAll == 0) return matches;
        }
    }
    return matches;
}
