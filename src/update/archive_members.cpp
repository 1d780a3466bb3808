/*
 * Decides for one archive member whether it is written, skipped or ends the whole archive: a name
 * that cannot stay inside the folder is logged, counted and skipped, and an entry or running total
 * over its limit refuses the archive.
 */
#include "diag/debug_log.h"
#include "update/archive_unpack.h"
#include "update/update_log_text.h"
#include "update/update_paths.h"

MemberCheck CheckArchiveMember(const std::string& name, uint64_t size, const ArchiveLimits& limits, uint64_t* total,
                               std::string* path, UnpackResult* result, const char* logName) {
    const char* why = nullptr;
    if (!MakeContainedPath(name, path, &why) || path->empty()) {
        DebugLog(logName, "Dist - Refused Archive Entry(%s):%s", why ? why : "empty name", EscapeForLog(name).c_str());
        ++result->iRefused;
        return MemberCheck::kSkip;
    }
    *total += size;
    if (size > limits.maxEntryBytes || *total > limits.maxTotalBytes) {
        DebugLog(logName, "Dist - Archive Refused(Size):%llu %s", static_cast<unsigned long long>(size),
                 EscapeForLog(name).c_str());
        return MemberCheck::kRefuseArchive;
    }
    return MemberCheck::kTake;
}
