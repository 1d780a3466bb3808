// Sorted distinct words, each with the ascending list of numbers (slots or folders) that hold
// it: the searchable part of the find index. Built once from words given number by number.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class FindWordTable {
public:
    int iGetWordCount() const { return m_wordStart.empty() ? 0 : static_cast<int>(m_wordStart.size()) - 1; }
    std::string_view Word(int i) const {
        return std::string_view(m_text).substr(m_wordStart[i], m_wordStart[i + 1] - m_wordStart[i]);
    }
    // Sets, in `bits`, the bit of every number holding a word that begins with `prefix`. True
    // when any word begins with it.
    bool MarkPrefix(std::string_view prefix, uint64_t* bits) const;
    std::size_t MemoryBytes() const;

private:
    friend class FindWordTableBuilder;
    std::string m_text;               // the words back to back, in byte order
    std::vector<uint32_t> m_wordStart;  // word i is m_text[m_wordStart[i], m_wordStart[i + 1])
    std::vector<uint32_t> m_postStart;  // its numbers are m_postings[m_postStart[i], m_postStart[i + 1])
    std::vector<uint16_t> m_postings;
};

class FindWordTableBuilder {
public:
    // Room for about this many distinct words.
    void Reserve(std::size_t words) {
        m_idOfWord.reserve(words);
        m_words.reserve(words);
        m_lastNumberPlusOne.reserve(words);
    }
    // Numbers come in ascending order; a word given twice for one number is kept once.
    void Add(std::string_view word, uint16_t number);
    FindWordTable Finish();

private:
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_map<std::string, uint32_t, Hash, std::equal_to<>> m_idOfWord;
    std::vector<std::string_view> m_words;  // by id (views into the map's keys, which never move)
    std::vector<uint32_t> m_lastNumberPlusOne;  // by id, to keep a word once per number
    std::vector<uint32_t> m_pairWord;
    std::vector<uint16_t> m_pairNumber;
};
