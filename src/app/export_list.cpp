#include "app/export_list.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "app/list_document.h"
#include "app/user_prompt.h"
#include "diag/debug_log.h"
#include "platform/paths.h"
#include "store/row_path.h"
#include "store/sect_info.h"
#include "transfer/temp_file.h"

#if defined(_WIN32)
#include <io.h>
#define fdopen _fdopen
#else
#include <unistd.h>
#endif

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

bool WriteText(std::FILE* file, std::string_view text) {
    return text.empty() || std::fwrite(text.data(), 1, text.size(), file) == text.size();
}

void ShowWriteError(IUserPrompt* prompt, const std::string& path) {
    ShowWarning(prompt, "다음 파일을 쓰기위해 열지 못하였습니다.\n" + path, "파일쓰기 오류");
}

void CloseFd(int fd) {
#if defined(_WIN32)
    _close(fd);
#else
    ::close(fd);
#endif
}

std::string ExportTime(int32_t time) { return FormatTime("y-m-d h:M:s", static_cast<std::time_t>(time)); }

}  // namespace

void AppendExportField(std::string& line, std::string_view field) {
    // A tab or line break inside a field would shift the columns or split the record in two.
    for (char c : field) line += (c == '\t' || c == '\r' || c == '\n') ? ' ' : c;
}

std::string ExportLine(const MediaRow& row, int slot) {
    std::string line;
    AppendExportField(line, RowFileName(row));
    line += '\t';
    for (int column = listcol::kType; column <= listcol::kFrameRate; ++column) {
        AppendExportField(line, RowCellText(row, slot, column, false));
        line += '\t';
    }
    line += ExportTime(row.tCreated);
    line += '\t';
    line += ExportTime(row.tModified);
    line += '\t';
    AppendExportField(line, RowFolder(row));
    line += kPathSeparator;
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

namespace {

bool IsFileNameChar(char c) { return static_cast<unsigned char>(c) >= 32 && std::strchr("\\/:*?\"<>|", c) == nullptr; }

}  // namespace

bool IsExportableName(std::string_view boxName) {
    for (char c : boxName)
        if (!IsFileNameChar(c)) return false;
    return true;
}

std::string ExportableName(std::string_view boxName) {
    std::string name(boxName);
    for (char& c : name)
        if (!IsFileNameChar(c)) c = '_';
    return name;
}

int ExportList(const CListDocument& doc, std::string_view folder, IUserPrompt* prompt, std::string* pathOut) {
    if (doc.iGetLineCount() == 0 || folder.empty()) return 0;
    const CSectInfo& store = doc.Store();
    const int box = store.iGetCurSect();
    const SectHeader* header = store.pGetSect(box);
    if (!header) return 0;

    const std::string_view boxName(header->sName, strnlen(header->sName, sizeof header->sName));
    // Characters that cannot be in a file name (a separator would name a file outside the
    // folder) are replaced; the fallback name serves a name the system still refuses.
    const std::string fallbackPath = ExportFilePath(folder, kExportFallbackName, box);
    const std::string path = ExportFilePath(folder, ExportableName(boxName), box);
    // The list is written under a temporary name and takes its name only when complete: a failed
    // export leaves an older export of that name as it was.
    TempFile temp;
    if (!CreateTempFileIn(std::string(folder), &temp)) {
        ShowWriteError(prompt, fallbackPath);
        return -1;
    }
    FilePtr file(fdopen(temp.fd, "wb"));
    if (!file) {
        CloseFd(temp.fd);
        std::remove(temp.path.c_str());
        ShowWriteError(prompt, path);
        return -1;
    }

    // Every write and the close are checked: a full disk must not leave a cut list behind that
    // looks like a finished one.
    bool written = WriteText(file.get(), kExportHeader);
    std::string text;
    for (int line = 0; written && line < doc.iGetLineCount(); ++line) {
        const MediaRow* row = doc.pGetLineRow(line);
        if (!row || !IsLiveRow(*row)) continue;  // a line whose slot names no row, or a deleted one
        text += ExportLine(*row, doc.iGetLineSlot(line));
        // Written in pieces so a box of 65,535 lines never builds its whole file in memory.
        if (text.size() >= (1u << 16)) {
            written = WriteText(file.get(), text);
            text.clear();
        }
    }
    written = written && WriteText(file.get(), text);
    const bool closed = std::fclose(file.release()) == 0;
    std::string exportedPath = path;
    bool named = written && closed && CommitTempFile(temp.path, path, true) == CommitResult::kDone;
    // A box name the file system refuses (too long for it, say) falls back to the other name.
    if (written && closed && !named && path != fallbackPath) {
        named = CommitTempFile(temp.path, fallbackPath, true) == CommitResult::kDone;
        if (named) exportedPath = fallbackPath;
    }
    if (!named) {
        std::remove(temp.path.c_str());
        ShowWriteError(prompt, path);
        return -1;
    }
    if (pathOut) *pathOut = exportedPath;
    return 1;
}
