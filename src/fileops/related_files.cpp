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
    std::string name;  // as found in the folder
    std::string tail;  // what follows the media file's base: ".smi", ".en.srt"
};

std::string_view LastExtension(std::string_view name) {
    const std::size_t point = name.rfind('.');
    return point == std::string_view::npos ? std::string_view() : name.substr(point + 1);
}

// True when `name` is `base` followed by a point and more, the base compared by the platform's
// file-name rule.
bool ExtendsBase(std::string_view name, std::string_view base) {
    return name.size() > base.size() && name[base.size()] == '.' && SamePath(name.substr(0, base.size()), base);
}

// Related names in the folder of the media file at `sourcePath`: names that start with its base
// and a point and whose last extension is not a media extension, such as movie.smi and
// movie.en.srt beside movie.avi. A name that another media file there has a longer claim on
// (movie.en.srt beside movie.en.avi) belongs to that file and is left out.
std::vector<RelatedName> ListRelated(std::string_view sourcePath) {
    std::vector<RelatedName> found;
    const std::string_view base = PathBase(sourcePath);
    const std::string_view baseName = base.substr(NameStart(base));
    const std::string folder = OpenableFolder(FolderOf(sourcePath));
    DebugLog(nullptr, "WildCardPath::%s.*", std::string(base).c_str());
    std::vector<std::string> longerBases;  // of other media files whose names extend the base
    std::error_code ec;
    fs::directory_iterator it{fs::path(folder), ec};
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::error_code typeError;
        if (!it->is_regular_file(typeError)) continue;
        std::string name = it->path().filename().string();
        if (!ExtendsBase(name, baseName)) continue;  // names without a point are passed over
        if (IsMediaExtension(LastExtension(name))) {
            const std::string_view otherBase = PathBase(name);
            if (otherBase.size() > baseName.size()) longerBases.emplace_back(otherBase);
            continue;
        }
        std::string tail = name.substr(baseName.size());
        found.push_back(RelatedName{std::move(name), std::move(tail)});
    }
    std::erase_if(found, [&](const RelatedName& related) {
        return std::any_of(longerBases.begin(), longerBases.end(),
                           [&](const std::string& other) { return ExtendsBase(related.name, other); });
    });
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

std::vector<RelatedTarget> RelatedTargets(std::string_view source, std::string_view target) {
    std::vector<RelatedTarget> targets;
    if (source.empty() || target.empty()) return targets;
    const std::string_view sourceFolder = FolderOf(source);
    const std::string_view targetFolder = FolderOf(target);
    const std::string_view targetBase = PathBase(target);
    const std::string_view targetBaseName = targetBase.substr(NameStart(targetBase));
    for (const RelatedName& related : ListRelated(source)) {
        std::string from = JoinPath(sourceFolder, related.name);
        if (SamePath(from, source)) continue;
        targets.push_back({std::move(from), JoinPath(targetFolder, std::string(targetBaseName) + related.tail)});
    }
    return targets;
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
        // The base is replaced and the rest kept: movie.en.srt becomes film.en.srt.
        const std::string to = JoinPath(targetFolder, std::string(targetBaseName) + related.tail);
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
                                    std::string(targetBase) + related.tail +
                                    "\n\n이 에러를 무시하고 계속하시겠습니까?",
                                "파일이름 변경", PromptButtons::kYesNo) != PromptAnswer::kYes)
                    return handled;
                break;
            case RelatedOp::kCopy:
                if (SamePath(from, to) || isMediaFile) break;
                if (PathExists(to)) break;
                handled += CopyFileOver(from, to) ? 1 : 0;
                break;
            case RelatedOp::kMove:
                if (SamePath(from, to) || isMediaFile) break;
                if (PathExists(to)) break;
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
