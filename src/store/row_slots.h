// The slots of one box: rows held in fixed blocks of kBlockRows, so a row never moves once stored,
// a full box of 65,535 rows costs a few hundred allocations, and the row files are read and
// written straight from and into the blocks.
#pragma once

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "store/media_row.h"

class RowSlots {
public:
    static constexpr int kBlockRows = 128;
    static constexpr int kMaxRows = 65535;

    int size() const { return m_size; }
    MediaRow& operator[](int slot) { return m_blocks[Block(slot)][Offset(slot)]; }
    const MediaRow& operator[](int slot) const { return m_blocks[Block(slot)][Offset(slot)]; }

    void push_back(const MediaRow& row) {
        Reserve(m_size + 1);
        (*this)[m_size++] = row;
    }
    // Empties the slots but keeps the blocks for the rows to come.
    void Reset() { m_size = 0; }
    void clear() {
        m_blocks.clear();
        m_blocks.shrink_to_fit();
        m_size = 0;
    }
    // Appends up to `count` whole records read from the stream; a partial record at its end is
    // not counted. How many were appended.
    int AppendFrom(std::FILE* file, int count) {
        const int start = m_size;
        while (count > 0) {
            const int offset = Offset(m_size);
            const int want = std::min(count, kBlockRows - offset);
            Reserve(m_size + want);
            const auto got = static_cast<int>(std::fread(&m_blocks[Block(m_size)][offset], sizeof(MediaRow), static_cast<std::size_t>(want), file));
            m_size += got;
            count -= got;
            if (got < want) break;
        }
        return m_size - start;
    }
    // Writes every row, block by block. How many were written.
    int WriteTo(std::FILE* file) const {
        int written = 0;
        for (int slot = 0; slot < m_size; slot += kBlockRows) {
            const int n = std::min(kBlockRows, m_size - slot);
            written += static_cast<int>(std::fwrite(&m_blocks[Block(slot)][0], sizeof(MediaRow), static_cast<std::size_t>(n), file));
        }
        return written;
    }

private:
    static std::size_t Block(int slot) { return static_cast<std::size_t>(slot / kBlockRows); }
    static int Offset(int slot) { return slot % kBlockRows; }
    void Reserve(int rows) {
        // The block table never moves, so rows already shown can be read while the indexing
        // worker appends more.
        if (m_blocks.capacity() == 0) m_blocks.reserve((kMaxRows + kBlockRows - 1) / kBlockRows);
        while (static_cast<int>(m_blocks.size()) * kBlockRows < rows)
            m_blocks.push_back(std::make_unique_for_overwrite<MediaRow[]>(kBlockRows));
    }

    std::vector<std::unique_ptr<MediaRow[]>> m_blocks;
    int m_size = 0;
};
