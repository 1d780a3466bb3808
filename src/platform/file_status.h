// File facts by path: kind, size and times, 64-bit on every platform.
#pragma once

#include <cstdint>

// What one status call tells about a path (links followed). Sizes and times are 64-bit on every
// platform, so files over 2 GiB are seen as they are.
struct FileStatus {
    bool regular = false;    // a regular file: not a folder, device, pipe or socket
    bool directory = false;
    int64_t size = -1;       // bytes
    int64_t modified = 0;    // last-write time, seconds since 1970 UTC
    int64_t created = 0;     // the creation time on Windows; elsewhere the birth time where the file
                             // system records it, else the status change time
};

enum class StatusResult {
    kFound,   // the status was read
    kAbsent,  // nothing by that name, or a folder on the way is missing
    kFailed,  // the status could not be read for another reason (no permission, a link loop, I/O)
};

// `out` is filled only when the result is kFound.
StatusResult ReadFileStatus(const char* path, FileStatus* out);
// True for an existing regular file (or a link to one).
bool IsRegularFile(const char* path);

// By path, from the file system. All ones (-1) when the file cannot be examined.
int64_t FileSize64(const char* path);
// Seconds since 1970 UTC; all ones when the file cannot be examined or is empty.
int64_t FileModifiedTime(const char* path);
// The birth time where the file system records it, else the status change time.
int64_t FileCreatedTime(const char* path);

// Both times of a file's status, empty files included; false when the status cannot be read.
bool FileStatusTimes(const char* path, int64_t* modified, int64_t* created);
