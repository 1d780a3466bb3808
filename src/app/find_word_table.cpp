/*
 * Keeps the index words as one sorted text plus offset arrays, and finds prefixes in it. The
 * builder interns each word and keeps each word and number pair once while numbers rise. Finish
 * sorts the words and lays out each word's numbers next to each other by counting sort. MarkPrefix
 * then binary searches for the first word not below the prefix and ORs the numbers of the run of
 * words that begin with it into the caller's bit set.
 */
#include "app/find_word_table.h"

#include <algorithm>
#include <numeric>

bool FindWordTable::MarkPrefix(std::string_view prefix, uint64_t* bits) const {
    const int count = iGetWordCount();
    int lo = 0, hi = count;
    while (lo < hi) {  // the first word not below the prefix
        const int mid = lo + (hi - lo) / 2;
        if (Word(mid) < prefix)
            lo = mid + 1;
        else
            hi = mid;
    }
    bool any = false;
    // Words are in byte order, so every word beginning with the prefix stands in one run starting
    // at lo; an empty table gives false.
    for (int i = lo; i < count && Word(i).starts_with(prefix); ++i) {
        any = true;
        for (uint32_t p = m_postStart[i]; p < m_postStart[i + 1]; ++p) {
            const uint16_t n = m_postings[p];
            bits[n >> 6] |= uint64_t{1} << (n & 63);
        }
    }
    return any;
}

std::size_t FindWordTable::MemoryBytes() const {
    return m_text.capacity() + (m_wordStart.capacity() + m_postStart.capacity()) * sizeof(uint32_t) +
           m_postings.capacity() * sizeof(uint16_t);
}

void FindWordTableBuilder::Add(std::string_view word, uint16_t number) {
    auto it = m_idOfWord.find(word);
    if (it == m_idOfWord.end()) {
        it = m_idOfWord.emplace(std::string(word), static_cast<uint32_t>(m_words.size())).first;
        m_words.push_back(it->first);
        m_lastNumberPlusOne.push_back(0);
    }
    const uint32_t id = it->second;
    // The number is stored plus one so that 0 can mean no number yet; this check catches a repeat
    // only because numbers arrive in ascending order.
    if (m_lastNumberPlusOne[id] == uint32_t{number} + 1) return;
    m_lastNumberPlusOne[id] = uint32_t{number} + 1;
    m_pairWord.push_back(id);
    m_pairNumber.push_back(number);
}

FindWordTable FindWordTableBuilder::Finish() {
    const std::size_t n = m_words.size();
    std::vector<uint32_t> order(n);
    std::iota(order.begin(), order.end(), 0u);
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return m_words[a] < m_words[b]; });
    std::vector<uint32_t> rank(n);
    FindWordTable table;
    std::size_t textBytes = 0;
    for (std::string_view w : m_words) textBytes += w.size();
    table.m_text.reserve(textBytes);
    table.m_wordStart.reserve(n + 1);
    for (std::size_t r = 0; r < n; ++r) {
        rank[order[r]] = static_cast<uint32_t>(r);
        table.m_wordStart.push_back(static_cast<uint32_t>(table.m_text.size()));
        table.m_text += m_words[order[r]];
    }
    table.m_wordStart.push_back(static_cast<uint32_t>(table.m_text.size()));
    // Counting sort by word; pairs come by ascending number, so each word's numbers stay sorted.
    table.m_postStart.assign(n + 1, 0);
    for (uint32_t id : m_pairWord) ++table.m_postStart[rank[id] + 1];
    std::partial_sum(table.m_postStart.begin(), table.m_postStart.end(), table.m_postStart.begin());
    // Example: pairs (b,3), (a,3), (b,7) give counts a:1 and b:2, starts [0,1,3] and postings
    // [3,3,7].
    std::vector<uint32_t> next(table.m_postStart.begin(), table.m_postStart.end() - 1);
    table.m_postings.resize(m_pairWord.size());
    for (std::size_t i = 0; i < m_pairWord.size(); ++i) table.m_postings[next[rank[m_pairWord[i]]]++] = m_pairNumber[i];
    return table;
}
