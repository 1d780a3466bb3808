#include "app/list_file_commands.h"

#include <cstring>
#include <string>
#include <vector>

#include "app/list_document.h"
#include "app/user_prompt.h"
#include "fileops/file_ops.h"
#include "fileops/related_files.h"
#include "fileops/trash.h"
#include "index/refresh_rule.h"
#include "platform/paths.h"
#include "probe/media_probe.h"
#include "store/row_path.h"
#include "store/sect_info.h"

namespace {

constexpr const char* kRenameTitle = "파일이름 변경";

std::string_view NameExtension(std::string_view name) {
    const std::size_t point = name.rfind('.');
    return point == std::string_view::npos ? std::string_view() : name.substr(point + 1);
}

// Why a new name cannot be taken: it must be a name the row can hold and that stays inside the
// line's folder. Empty when it can.
std::string NameRefusal(std::string_view name) {
    if (name.empty()) return "새 이름이 비어 있습니다.";
    if (name.find_first_of(kPathSeparators) != std::string_view::npos)
        return std::string("이름에 폴더 구분 문자(") + kPathSeparators + ")는 쓸 수 없습니다.";
    if (name.size() >= sizeof(MediaRow{}.sFileName))
        return "이름이 너무 깁니다. (" + std::to_string(sizeof(MediaRow{}.sFileName) - 1) + "바이트까지)";
    if (name == "." || name == ".." || name.find('\0') != std::string_view::npos) return "쓸 수 없는 이름입니다.";
    return {};
}

}  // namespace

namespace {

// Deletes the selected lines, with their files into the trash when `trash` is given; lines whose
// files stayed are deselected and kept, their paths in *refused.
int DeleteLines(CListDocument& doc, ITrash* trash, std::vector<std::string>* refused) {
    std::vector<int> doomed;
    for (int line = doc.iGetNextSelected(-1); line >= 0; line = doc.iGetNextSelected(line)) {
        const MediaRow* row = doc.pGetLineRow(line);
        if (!row || !IsLiveRow(*row)) break;
        if (trash) {
            const std::string path = RowFullPath(*row);
            if (IsFileInUse(path) || !trash->MoveToTrash(path)) {
                if (refused) refused->push_back(path);
                doc.SetSelected(line, false);
                continue;
            }
        }
        doomed.push_back(line);
    }
    if (doomed.empty()) return 0;
    doc.DeleteLines(doomed);
    doc.RenumberAddedOrder();
    return static_cast<int>(doomed.size());
}

}  // namespace

int TrashSelectedFiles(CListDocument& doc, ITrash* trash, std::vector<std::string>* refused) {
    return DeleteLines(doc, trash ? trash : &PlatformTrash(), refused);
}

int DeleteSelectedLines(CListDocument& doc, int withFiles, IUserPrompt* prompt, ITrash* trash) {
    bool deleteFiles = false;
    if (withFiles == 1) {
        const PromptAnswer answer = AskQuestion(prompt, "선택된 항목의 파일도 함께 삭제하시겠습니까?", "파일삭제 확인",
                                                PromptButtons::kYesNoCancel);
        if (answer == PromptAnswer::kCancel) return 0;
        deleteFiles = answer == PromptAnswer::kYes;
    }
    if (!deleteFiles) return DeleteLines(doc, nullptr, nullptr);
    std::vector<std::string> refused;
    const int deleted = TrashSelectedFiles(doc, trash, &refused);
    for (const std::string& path : refused) {
        const std::size_t separator = path.find_last_of(kPathSeparators);
        ShowWarning(prompt, "다음 파일을 삭제하지 못하였습니다.\n\n" + path.substr(separator == std::string::npos ? 0 : separator + 1),
                    "파일삭제 에러");
    }
    return deleted;
}

bool CanStartRename(const CListDocument& doc) { return !doc.IsSimpleMode() && doc.iGetNextSelected(-1) >= 0; }

bool RenameLineFile(CListDocument& doc, int line, std::string_view newName, IUserPrompt* prompt) {
    MediaRow* row = doc.pGetLineRow(line);
    if (!row || !IsLiveRow(*row)) return false;
    if (const std::string refusal = NameRefusal(newName); !refusal.empty()) {
        // The old name stays; the user learns why the new one was not taken.
        ShowWarning(prompt, "파일이름을 변경하지 못하였습니다.\n\n" + refusal, kRenameTitle);
        return false;
    }

    const std::string oldPath = RowFullPath(*row);
    const std::string newPath = RowSiblingPath(*row, newName);
    if (!RenameFile(oldPath, newPath)) {
        ShowWarning(prompt, "파일이름을 변경하지 못하였습니다.", kRenameTitle);
        return false;
    }

    const std::string_view oldName = RowFileName(*row);
    if (!EqualsNoCase(NameExtension(oldName), NameExtension(newName)) &&
        getExtIndex(std::string(newName).c_str()) < 0)
        ShowWarning(prompt, "미디어 타입이 아닌 파일명으로 변경되었습니다.", kRenameTitle);

    // A rename always takes the related files along, whatever the copy settings say.
    ProcessRelatedFiles(oldPath, newPath, RelatedOp::kRename, 0, prompt);

    std::memset(row->sFileName, 0, sizeof row->sFileName);
    std::memcpy(row->sFileName, newName.data(), newName.size());
    doc.NotifyLinesChanged(line, line);
    return true;
}

int RemoveMissingLines(CListDocument& doc, int selectedOnly) {
    if (doc.iGetLineCount() == 0) return 0;
    if (selectedOnly == 1 && doc.iGetSelectedCount() == 0) return 0;
    std::vector<int> doomed;
    const RefreshContext context = MakeRefreshContext(doc.Store(), doc.Store().iGetCurSect());
    for (int line = doc.iGetLineCount() - 1; line >= 0; --line) {
        if (selectedOnly == 1 && !doc.IsSelected(line)) continue;
        const MediaRow* row = doc.pGetLineRow(line);
        if (!row || !IsLiveRow(*row)) continue;
        // Only files known to be gone: a drive or share that is away must not cost its lines.
        if (RowFileIsGone(*row, context)) doomed.push_back(line);
    }
    doc.DeleteLines(doomed);
    return static_cast<int>(doomed.size());
}
