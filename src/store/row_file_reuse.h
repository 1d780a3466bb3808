// Carrying an unchanged box's row file from the set on disk into a new set without writing its
// rows again: a hard link where the file system has them, a copy where it does not. Either way
// the file of the set on disk is only ever opened for reading.
#pragma once

#include <cstdint>
#include <string>

// What tells that a row file is still the one a box was read from or saved to: the same file
// (device and file id), the same size and the same last-write time. A file replaced or written
// since differs in one of them.
struct RowFileStamp {
    uint64_t device = 0;
    uint64_t fileId = 0;
    int64_t size = -1;
    int64_t modifiedNs = 0;
    bool operator==(const RowFileStamp&) const = default;
};

// The stamp of a file by path, or of an open descriptor; false when it cannot be read.
bool ReadRowFileStamp(const std::string& path, RowFileStamp* out);
bool ReadRowFileStamp(int fd, RowFileStamp* out);

// Makes `to` (which must not exist) hold the bytes of `from`: a hard link when `tryLink` is set
// and the link works, else a copy flushed to the disk. *linked tells which happened. False when
// neither worked; a partial copy is removed.
bool LinkOrCopyFile(const std::string& from, const std::string& to, bool tryLink, bool* linked);
