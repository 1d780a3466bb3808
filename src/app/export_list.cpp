#include "app/export_list.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "app/list_document.h"
#include "app/user_prompt.h"
#include "diag/debug_log.h"
#include "platform/paths.h"
#include "store/sect_info.h"

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

std::string ExportTime(int32_t time) { return FormatTime("y-m-d h:M:s", static_cast<std::time_t>(time)); }

}  // namespace

std::string ExportLine(const MediaRow& row, int slot) {
    std::string line(row.sFileName, strnlen(row.sFileName, sizeof row.sFileName));
    line += '\t';
    for (int column = listcol::kType; column <= listcol::kFrameRate; ++column) {
        line += RowCellText(row, slot, column, false);
        line += '\t';
    }
    line += ExportTime(row.tCreated);
    line += '\t';
    line += ExportTime(row.tModified);
    line += '\t';
    line += PathCellFolder(PathCellText(row));
    line += "\r\n";
    return line;
}

std::string ExportFilePath(std::string_view folder, std::string_view boxName, int position) {
    char number[16];
    std::snprintf(number, sizeof number, "%03d", position);
    std::string name(boxName);
    name += number;
    name += ".xls";
    return JoinPath(folder, name);
}

bool IsExportableName(std::string_view boxName) {
    for (char c : boxName) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte < 32 || std::strchr("\\/:*?\"<>|", c) != nullptr) return false;
    }
    return true;
}

int ExportList(const CListDocument& doc, std::string_view folder, IUserPrompt* prompt, std::string* pathOut) {
    if (doc.iGetLineCount() == 0 || folder.empty()) return 0;
    const CSectInfo& store = doc.Store();
    const int box = store.iGetCurSect();
    const SectHeader* header = store.pGetSect(box);
    if (!header) return 0;

    const std::string_view boxName(header->sName, strnlen(header->sName, sizeof header->sName));
    std::string path;
    FilePtr file;
    // A name that cannot be a file name would fail on Windows and, with a separator, could name
    // a file outside the folder elsewhere; it goes straight to the fallback name.
    if (IsExportableName(boxName)) {
        path = ExportFilePath(folder, boxName, box);
        file.reset(std::fopen(path.c_str(), "wb"));
    }
    if (!file) {
        path = ExportFilePath(folder, kExportFallbackName, box);
        file.reset(std::fopen(path.c_str(), "wb"));
    }
    if (!file) {
        ShowWarning(prompt, "다음 파일을 쓰기위해 열지 못하였습니다.\n" + path, "파일쓰기 오류");
        return -1;
    }

    std::string text(kExportHeader);
    for (int line = 0; line < doc.iGetLineCount(); ++line) {
        const MediaRow* row = doc.pGetLineRow(line);
        if (!row) continue;  // a line whose slot names no row
        text += ExportLine(*row, doc.iGetLineSlot(line));
        // Written in pieces so a box of 65,535 lines never builds its whole file in memory.
        if (text.size() >= (1u << 16)) {
            std::fwrite(text.data(), 1, text.size(), file.get());
            text.clear();
        }
    }
    std::fwrite(text.data(), 1, text.size(), file.get());
    file.reset();
    if (pathOut) *pathOut = path;
    return 1;
}
