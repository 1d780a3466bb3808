// A box filled to its last slot with rows that look like a real collection: a few hundred
// folders, names of several words, sizes, rates and times that differ from row to row. Shared by
// the list benchmarks.
#pragma once

#include <cstdio>
#include <cstring>
#include <memory>

#include "store/sect_info.h"

namespace bench_rows {

inline constexpr const char* kWords[] = {"Holiday", "Concert", "Movie", "Trailer", "Lecture", "\xEC\x98\x81\xED\x99\x94",
                                         "Album", "Live", "Episode", "Clip"};
inline constexpr const char* kTypes[] = {"mp3", "avi", "mkv", "m4v", "wmv"};

// Fills `box` of `store` with 65,535 rows; `seed` makes another collection.
inline void FillFullBox(CSectInfo& store, int box, uint32_t seed) {
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    for (int i = 0; i < CSectInfo::kMaxSlots; ++i) {
        auto row = std::make_unique<MediaRow>();
        std::memset(row.get(), 0, sizeof(MediaRow));
        std::snprintf(row->sFileName, sizeof row->sFileName, "%s_%s %05u %s.%s", kWords[next() % 10],
                      kWords[next() % 10], next() % 100000, (next() & 1) ? "HD" : "SD", kTypes[i % 5]);
        std::snprintf(row->sDirectory, sizeof row->sDirectory, "/media/disk%u/collection/%s %03u", next() % 4,
                      kWords[next() % 10], next() % 300);
        std::strcpy(row->sFileType, kTypes[i % 5]);
        std::strcpy(row->sAudioCodec, "MPEG-1 Layer 3");
        std::strcpy(row->sVideoCodec, "XVID");
        row->iSampleRate = (next() & 1) ? 44100 : 48000;
        row->iAudioBitrate = 64 + static_cast<int32_t>(next() % 256);
        row->iChannels = 2;
        row->iWidth = 640;
        row->iHeight = 480;
        row->iDuration = static_cast<int32_t>(next() % 10000);
        row->llFileSize = static_cast<int64_t>(next()) * 97;
        row->iFileBitrate = static_cast<int32_t>(next() % 5000);
        row->iFrameRate100 = 2997;
        row->iAddedOrder = static_cast<int32_t>(next() % 65535);
        row->tModified = static_cast<int32_t>(1000000000 + next() % 300000000);
        row->tCreated = static_cast<int32_t>(1000000000 + next() % 300000000);
        row->iMediaType = 6;
        store.iStoreRow(box, std::move(row), -1);
    }
}

}  // namespace bench_rows
