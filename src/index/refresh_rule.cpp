#include "index/refresh_rule.h"

#include <cstring>
#include <string>
#include <string_view>

#include "platform/paths.h"
#include "platform/file_status.h"
#include "probe/io/file_io.h"

namespace {

std::string_view Field(const char* field, std::size_t size) { return {field, strnlen(field, size)}; }

std::string_view RowFolder(const MediaRow& row) { return Field(row.sDirectory, sizeof row.sDirectory); }

std::string RowPath(const MediaRow& row) {
    return JoinPath(RowFolder(row), Field(row.sFileName, sizeof row.sFileName));
}

bool FolderIsThere(const MediaRow& row) {
    FileStatus folder;
    const std::string folderPath = OpenableFolder(RowFolder(row));
    return ReadFileStatus(folderPath.c_str(), &folder) == StatusResult::kFound && folder.directory;
}

}  // namespace

bool RowFileIsGone(const MediaRow& row) {
    const std::string path = RowPath(row);
    return ReadFileStatus(path.c_str(), nullptr) == StatusResult::kAbsent && FolderIsThere(row);
}

RefreshVerdict JudgeRowFile(const MediaRow& row) {
    const std::string path = RowPath(row);
    FileStatus status;
    switch (ReadFileStatus(path.c_str(), &status)) {
        // Absent: deleted when its folder is there, else the folder's drive or share is away.
        case StatusResult::kAbsent: return FolderIsThere(row) ? RefreshVerdict::kGone : RefreshVerdict::kUnreachable;
        case StatusResult::kFailed: return RefreshVerdict::kUnreachable;
        case StatusResult::kFound: break;
    }
    if (!status.regular || status.size <= 0) return RefreshVerdict::kGone;
    // The row keeps the low 32 bits of the time.
    const auto modified = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(status.modified)));
    if (modified == row.tModified && status.size == row.llFileSize) return RefreshVerdict::kUnchanged;
    return RefreshVerdict::kChanged;
}

RefreshVerdict JudgeFailedRebuild(const MediaRow& row) {
    const RefreshVerdict now = JudgeRowFile(row);
    if (now == RefreshVerdict::kGone || now == RefreshVerdict::kUnreachable) return now;
    const std::string path = RowPath(row);
    return InputFile(path.c_str(), OpenKind::kRegularOnly) ? RefreshVerdict::kGone : RefreshVerdict::kUnreachable;
}
