// Unpacking the archives an update installs: ZIP (stored and deflated entries, through libzip)
// and cabinets (MSZIP, Quantum and LZX, through libmspack). Every file of the archive is written
// into one folder; members whose names would leave it are refused and logged, and the archive's
// counts and sizes are checked against limits before anything is written.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ArchiveLimits {
    uint32_t maxEntries = 16384;
    uint64_t maxEntryBytes = 1ull << 30;  // 1 GiB
    uint64_t maxTotalBytes = 2ull << 30;  // 2 GiB
};

struct UnpackResult {
    bool bOk = false;                // the archive was read and its accepted files written
    std::vector<std::string> files;  // written files, relative to the folder
    int iRefused = 0;                // members refused for their names
};

// `folder` must exist. Failures and refusals are logged to `logName`; the ZIP reader's own
// failures also as "ExceptErr[%s]" to "debug.log".
UnpackResult UnpackZip(const std::string& archive, const std::string& folder, const ArchiveLimits& limits,
                       const char* logName);
UnpackResult UnpackCab(const std::string& archive, const std::string& folder, const ArchiveLimits& limits,
                       const char* logName);

// The checks both readers make of each member before anything is written.
enum class MemberCheck {
    kTake,           // *path is the member's path inside the folder
    kSkip,           // the name would leave the folder: refused, logged and counted
    kRefuseArchive,  // the member or the running total is too large: the whole archive is refused
};
MemberCheck CheckArchiveMember(const std::string& name, uint64_t size, const ArchiveLimits& limits, uint64_t* total,
                               std::string* path, UnpackResult* result, const char* logName);
