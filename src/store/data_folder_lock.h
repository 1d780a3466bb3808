// One writer at a time on a data folder. Whoever may change the box files holds an exclusive
// advisory lock on the lock file beside the data folder ("data.tovalux-lock" for "data"; flock on
// Linux, LockFileEx on Windows). The system drops the lock when the holding process ends, however
// it ends, so a crash never leaves the folder locked.
//
// The lock is the proof a change needs: CSectInfo::iSaveSects and the recovering iLoadSects take
// a DataFolderLock, and one can only be had from LockDataFolder. Reading needs no lock: a save
// replaces the box set as one step, and a load without the lock changes nothing on disk.
//
// A writer takes the lock before it loads and keeps it until its save is done: a load, a change
// and a save made without it would replace the set another writer saved in between.
//
// Use in the program, which holds the lock as long as it runs:
//
//     DataLockAttempt attempt = LockDataFolder("data", std::chrono::seconds(0));
//     switch (attempt.status) {
//     case DataLockStatus::kHeld:
//         // Keep *attempt.lock alive (moved into a member of the main window) until the program
//         // ends; pass it to iLoadSects and iSaveSects.
//     case DataLockStatus::kInUse:
//         // Another process holds it (a second program, or a tovalux-box command that changes
//         // something): tell the user the data is in use; leave data/ alone.
//     case DataLockStatus::kFailed:
//         // The lock file could not be made or locked; attempt.error says why.
//     }
#pragma once

#include <chrono>
#include <optional>
#include <string>

class DataFolderLock;

enum class DataLockStatus {
    kHeld,    // the lock is taken; DataLockAttempt::lock holds it
    kInUse,   // another holder kept it for the whole wait
    kFailed,  // the lock file could not be opened or locked (DataLockAttempt::error)
};

struct DataLockAttempt;

// Takes the lock of `dataFolder` (a folder, or a link to one; it need not exist yet, but the
// folder it is in must). Free: taken at once. Held elsewhere: tried again until `wait` has
// passed, then kInUse. Two attempts in one process also exclude each other.
DataLockAttempt LockDataFolder(const std::string& dataFolder, std::chrono::milliseconds wait);

// The lock file of a data folder: beside the folder a save swaps (the link's target for a link),
// so it lives on while the folder itself is renamed aside and replaced.
std::string LockFileOf(const std::string& dataFolder);

class DataFolderLock {
public:
    DataFolderLock(DataFolderLock&& other) noexcept;
    DataFolderLock& operator=(DataFolderLock&& other) noexcept;
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;
    ~DataFolderLock();  // releases the lock

    // True when this lock covers `dataFolder` (by the folder a save there would swap). A lock
    // that was moved from covers nothing.
    bool Guards(const std::string& dataFolder) const;
    const std::string& LockFile() const { return m_lockFile; }

private:
    friend DataLockAttempt LockDataFolder(const std::string& dataFolder, std::chrono::milliseconds wait);
#if defined(_WIN32)
    using Handle = void*;  // a HANDLE
    static constexpr Handle kNoHandle = nullptr;
#else
    using Handle = int;  // a file descriptor
    static constexpr Handle kNoHandle = -1;
#endif
    DataFolderLock(Handle handle, std::string guarded, std::string lockFile);
    void Release();

    Handle m_handle = kNoHandle;
    std::string m_guarded;  // the swapped folder, absolute
    std::string m_lockFile;
};

struct DataLockAttempt {
    DataLockStatus status = DataLockStatus::kFailed;
    std::optional<DataFolderLock> lock;  // set exactly when status is kHeld
    std::string error;                   // for kFailed: the lock file and the system's reason
};
