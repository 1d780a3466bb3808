/*
 * Decides, per stored row, whether a refresh keeps, re-probes or drops its line, from a fresh
 * status read of the row's file and its folder. MakeRefreshContext counts live rows per folder
 * once per box. The judges consult that count and a mount-point test only when the file is absent
 * and its folder is empty. JudgeFailedRebuild reruns JudgeRowFile, then tries to open the file to
 * tell a refused probe from an unreadable file.
 */
#include "index/refresh_rule.h"

#include <string>

#include "platform/file_status.h"
#include "platform/mount_point.h"
#include "probe/io/file_io.h"
#include "store/row_path.h"
#include "store/sect_info.h"

namespace {

// A file that is absent: gone when its folder is there, unless the folder is an empty mount
// folder (a drive that is away); unreachable when the folder itself is missing.
RefreshVerdict AbsentFileVerdict(const MediaRow& row, const RefreshContext& context) {
    const std::string folder = RowFolderPath(row);
    FileStatus status;
    // A folder that cannot be read, or is no directory, proves nothing about the file, so the line
    // is kept.
    if (ReadFileStatus(folder.c_str(), &status) != StatusResult::kFound || !status.directory)
        return RefreshVerdict::kUnreachable;
    if (!IsEmptyFolder(folder)) return RefreshVerdict::kGone;
    const bool mountPoint = context.isMountPoint ? context.isMountPoint(folder) : IsMountPoint(folder);
    // Example: an empty folder that is not a mount point but holds 3 live rows of the box is taken
    // as a drive gone away (unreachable). Holding 1 row, the file counts as gone.
    return (mountPoint || context.RowsIn(RowFolder(row)) >= 2) ? RefreshVerdict::kUnreachable : RefreshVerdict::kGone;
}

}  // namespace

int RefreshContext::RowsIn(std::string_view folder) const {
    const auto found = rowsInFolder.find(std::string(folder));
    return found == rowsInFolder.end() ? 0 : found->second;
}

RefreshContext MakeRefreshContext(const CSectInfo& store, int box) {
    RefreshContext context;
    const int slots = store.iGetSlotCount(box);
    for (int slot = 0; slot < slots; ++slot)
        if (const MediaRow* row = store.pGetRow(box, slot); row && IsLiveRow(*row))
            ++context.rowsInFolder[std::string(RowFolder(*row))];
    return context;
}

bool RowFileIsGone(const MediaRow& row, const RefreshContext& context) {
    const std::string path = RowFullPath(row);
    // A status read that fails, or finds the file, gives false here.
    return ReadFileStatus(path.c_str(), nullptr) == StatusResult::kAbsent &&
           AbsentFileVerdict(row, context) == RefreshVerdict::kGone;
}

RefreshVerdict JudgeRowFile(const MediaRow& row, const RefreshContext& context) {
    const std::string path = RowFullPath(row);
    FileStatus status;
    switch (ReadFileStatus(path.c_str(), &status)) {
        case StatusResult::kAbsent: return AbsentFileVerdict(row, context);
        case StatusResult::kFailed: return RefreshVerdict::kUnreachable;
        case StatusResult::kFound: break;
    }
    if (!status.regular || status.size <= 0) return RefreshVerdict::kGone;
    // The row keeps the low 32 bits of the time.
    const auto modified = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(status.modified)));
    if (modified == row.tModified && status.size == row.llFileSize) return RefreshVerdict::kUnchanged;
    return RefreshVerdict::kChanged;
}

RefreshVerdict JudgeFailedRebuild(const MediaRow& row, const RefreshContext& context) {
    const RefreshVerdict now = JudgeRowFile(row, context);
    if (now == RefreshVerdict::kGone || now == RefreshVerdict::kUnreachable) return now;
    const std::string path = RowFullPath(row);
    // If the file opens, the probe refused what it holds and the line goes. If it will not open,
    // the line is kept.
    return InputFile(path.c_str(), OpenKind::kRegularOnly) ? RefreshVerdict::kGone : RefreshVerdict::kUnreachable;
}
