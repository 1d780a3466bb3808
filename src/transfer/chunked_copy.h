// The copy of one file in 64 KiB chunks, with progress after every chunk and a cancel checked
// between chunks. The bytes go to a temporary file in the destination's folder (see temp_file.h),
// which takes the destination's name only once every byte is written, flushed and its size
// checked: a cancel, a write error or a full disk leaves no partial file and an existing
// destination untouched.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

class IFileWriterFactory;

inline constexpr std::size_t kCopyChunkSize = 65536;

enum CopyResult : int {
    kCopyDone = 1,
    kCopyCancelled = 0,
    kCopyPathMissing = -1,
    kCopySourceNotOpened = -2,
    kCopyDestNotCreated = -3,
    kCopyReadWriteFailed = -4,
};

class IChunkProgress {
public:
    virtual ~IChunkProgress() = default;
    // After every chunk: bytes of this file copied so far and its size. False stops the copy as
    // a cancel does.
    virtual bool OnChunk(int64_t copied, int64_t size) = 0;
};

// Asks the system to put the file's data on the disk; false when it could not. A move calls it
// before its original goes, so a crash right after cannot leave a destination that never reached
// the disk.
bool SyncFileToDisk(const std::string& path);

// Copies `source` into a new temporary file in the folder of `destination` and leaves it there,
// complete (and, with `sync`, on the disk), for the caller to commit (CommitTempFile) or remove:
// *tempOut gets its path on kCopyDone. On any other result nothing is left behind; *errorOut (when
// given) gets the system's error number of a failed read or write where one is known, else 0.
int iCopyToTempFile(const std::string& source, const std::string& destination, const std::atomic<bool>& cancel,
                    IChunkProgress* progress, IFileWriterFactory* writers, bool sync, std::string* tempOut,
                    int* errorOut = nullptr);

// Removes a temporary file that will not be committed.
void RemoveTempFile(const std::string& path);

// Copies `source` to `destination`, replacing it. A CopyResult. `writers` null means plain files.
int iCopyFileChunked(const std::string& source, const std::string& destination, const std::atomic<bool>& cancel,
                     IChunkProgress* progress, IFileWriterFactory* writers = nullptr);
