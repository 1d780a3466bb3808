#include "fileops/related_files.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "app/user_prompt.h"
#include "diag/debug_log.h"
#include "fileops/file_ops.h"
#include "fileops/trash.h"
#include "index/walk.h"
#include "platform/paths.h"

namespace fs = std::filesystem;

namespace {

std::size_t NameStart(std::string_view path) {
    const std::size_t separator = path.find_last_of(kPathSeparators);
    return separator == std::string_view::npos ? 0 : separator + 1;
}

std::string_view FolderOf(std::string_view path) {
    const std::size_t start = NameStart(path);
    if (start == 0) return {};
    return path.substr(0, start - 1);
}

struct RelatedName {
    std::string name;       // as found in the folder
    std::string extension;  // after the last point, without it
};

// Related names in the folder of `sourceBase`'s file whose name up to its last point is the
// base's name part.
std::vector<RelatedName> ListRelated(std::string_view sourcePath) {
    std::vector<RelatedName> found;
    const std::string_view base = PathBase(sourcePath);
    const std::string_view baseName = base.substr(NameStart(base));
    const std::string folder(FolderOf(sourcePath));
    DebugLog(nullptr, "WildCardPath::%s.*", std::string(base).c_str());
    std::error_code ec;
    fs::directory_iterator it(folder.empty() ? fs::path(std::string(1, kPathSeparator)) : fs::path(folder), ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::error_code typeError;
        if (!it->is_regular_file(typeError)) continue;
        const std::string name = it->path().filename().string();
        const std::size_t point = name.rfind('.');
        if (point == std::string::npos) continue;  // names without a point are passed over
        if (!SamePath(std::string_view(name).substr(0, point), baseName)) continue;
        std::string extension = name.substr(point + 1);
        if (IsMediaExtension(extension)) continue;
        found.push_back(RelatedName{name, std::move(extension)});
    }
    std::sort(found.begin(), found.end(), [](const RelatedName& a, const RelatedName& b) { return a.name < b.name; });
    return found;
}

}  // namespace

bool IsMediaExtension(std::string_view extension) {
    // An exact entry of the list, unlike the walk, which matches the ends of names.
    std::string_view rest = kMediaExtensions;
    while (!rest.empty()) {
        const std::size_t end = std::min(rest.find(';'), rest.size());
        if (end > 0 && EqualsNoCase(extension, rest.substr(0, end))) return true;
        rest.remove_prefix(std::min(end + 1, rest.size()));
    }
    return false;
}

std::string_view PathBase(std::string_view path) {
    const std::size_t point = path.rfind('.');
    if (point == std::string_view::npos || point < NameStart(path)) return path;
    return path.substr(0, point);
}

std::vector<std::string> FindRelatedFiles(std::string_view mediaPath) {
    std::vector<std::string> paths;
    if (mediaPath.empty()) return paths;
    const std::string_view folder = FolderOf(mediaPath);
    for (const RelatedName& related : ListRelated(mediaPath)) {
        std::string path = JoinPath(folder, related.name);
        if (!SamePath(path, mediaPath)) paths.push_back(std::move(path));
    }
    return paths;
}

int ProcessRelatedFiles(std::string_view source, std::string_view target, RelatedOp kind, int skip,
                        IUserPrompt* prompt, ITrash* trash) {
    if (skip == 1 || source.empty()) return 0;
    if (kind == RelatedOp::kDelete) target = source;
    if (target.empty()) return 0;
    const std::string_view sourceBase = PathBase(source);
    const std::string_view targetBase = PathBase(target);
    if (kind != RelatedOp::kDelete && SamePath(sourceBase, targetBase)) return 0;
    if (!trash) trash = &PlatformTrash();

    const std::string_view sourceFolder = FolderOf(source);
    const std::string_view targetFolder = FolderOf(target);
    const std::string_view targetBaseName = targetBase.substr(NameStart(targetBase));
    int handled = 0;
    for (const RelatedName& related : ListRelated(source)) {
        const std::string from = JoinPath(sourceFolder, related.name);
        const std::string to = JoinPath(targetFolder, std::string(targetBaseName) + "." + related.extension);
        const bool isMediaFile = SamePath(from, source);
        switch (kind) {
            case RelatedOp::kRename:
                if (SamePath(from, to)) break;
                if (RenameFile(from, to)) {
                    ++handled;
                    break;
                }
                if (AskQuestion(prompt,
                                "다음 파일을 변경하지 못하였습니다.\n\n원본파일: " + related.name + "\n대상파일: " +
                                    std::string(targetBase) + "." + related.extension +
                                    "\n\n이 에러를 무시하고 계속하시겠습니까?",
                                "파일이름 변경", PromptButtons::kYesNo) != PromptAnswer::kYes)
                    return handled;
                break;
            case RelatedOp::kCopy:
                if (SamePath(from, to) || isMediaFile) break;
                handled += CopyFileOver(from, to) ? 1 : 0;
                break;
            case RelatedOp::kMove:
                if (SamePath(from, to) || isMediaFile) break;
                handled += MoveFileOver(from, to) ? 1 : 0;
                break;
            case RelatedOp::kDelete:
                if (isMediaFile) break;
                handled += trash->MoveToTrash(from) ? 1 : 0;
                break;
        }
    }
    return handled;
}
