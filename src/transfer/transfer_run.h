// The copy and move run over the selected lines of the media list, without its window. Each
// selected file goes with its related files (by With-File Mode) as one set:
// - every file of the set that already exists at the destination, media or related, is replaced
//   only after the overwrite question named it ("Yes to all" covers the rest of the run);
// - across file systems (and for every copy) each file is copied into a temporary file in the
//   destination folder; only when every file of the set arrived complete do they take their
//   names, so a failure leaves no partial file and every old destination file as it was;
// - a move removes its sources only after the whole set arrived (synced to the disk across file
//   systems, where the sources go through the trash); a set that could not be completed keeps
//   all its sources. Within one file system the set is renamed, and put back when one rename
//   fails.
// Every file not done is reported with its reason. Questions and progress go through
// ITransferUi, called on the worker's thread.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

class CListDocument;
class IFileWriterFactory;
class ITrash;

enum class TransferMode : int { kMove = 0, kCopy = 1 };

// The overwrite question's answers, by the values the question window stores.
enum class OverwriteAnswer : int { kCancel = 0, kNo = 1, kYes = 2, kYesToAll = 3 };

inline constexpr const char* kMoveErrorText =
    "파일 이동중 에러가 발생하였습니다.\n이 에러를 무시하고 계속 진행하시겠습니까?";
inline constexpr const char* kCopyErrorText =
    "파일 복사중 에러가 발생하였습니다.\n이 에러를 무시하고 계속 진행하시겠습니까?";
inline constexpr const char* kFileErrorTitle = "파일처리 에러";
inline constexpr const char* kNoFreeSpaceText = "파일을 저장할 드라이브의 여유 용량이 부족합니다.";

// One selected line: its file, the stored name the destination takes, its size in bytes.
struct TransferItem {
    std::string sourcePath;
    std::string fileName;
    int64_t size = 0;
    int line = -1;
};

// The facts the overwrite question shows about a file.
struct FileFacts {
    int64_t size = 0;
    std::time_t modified = 0;
};

class ITransferUi {
public:
    virtual ~ITransferUi() = default;
    // The destination exists: replace it?
    virtual OverwriteAnswer AskOverwrite(const std::string& fileName, const FileFacts& existing,
                                         const FileFacts& incoming) = 0;
    // A file failed: go on with the next (true) or end the run (false).
    virtual bool AskContinueAfterError(TransferMode mode) = 0;
    // A new file begins (its stored name and size).
    virtual void OnFileStarted(const std::string& fileName, int64_t size) = 0;
    // Bytes of the whole run done (the current file's share included) and of the current file.
    virtual void OnProgress(int64_t runDone, int64_t fileDone, int64_t fileSize) = 0;
};

struct TransferOptions {
    TransferMode mode = TransferMode::kCopy;
    std::string destFolder;
    int withFileMode = 0;  // 1: the related files stay behind
    // Whether a move of a file into the destination folder is a rename; null asks SameFileSystem.
    std::function<bool(const std::string& source, const std::string& destination)> sameFileSystem;
};

// What became of one file of the run (a selected file or one of its related files).
enum class FileFate : int {
    kDone = 0,          // copied or moved
    kSkipped = 1,       // by an answer (or already in the destination folder)
    kFailed = 2,        // could not be written, read, or was gone
    kLeftAtSource = 3,  // a move that could not remove it: a copy stands at the destination or nothing moved
    kNotDone = 4,       // the run ended before it (cancel, or No after an error)
};
inline constexpr int kFileFates = 5;

struct FileReport {
    std::string path;  // the source file
    FileFate fate = FileFate::kFailed;
    std::string reason;  // one short English phrase, for the tool's lines and the debug log
};

struct TransferOutcome {
    enum class End { kFinished, kCancelled, kStopped };
    End end = End::kFinished;
    int filesDone = 0;     // selected files copied or moved (skipped and failed files not counted)
    int64_t bytesDone = 0;  // the bar's count: sizes of files finished, skipped or failed
    std::array<int, kFileFates> counts{};  // every file, related files included, by its fate
    std::vector<FileReport> reports;       // every file not done, in run order
    std::vector<int> movedLines;           // lines whose file left its place in a move
    int Count(FileFate fate) const { return counts[static_cast<int>(fate)]; }
    // True only when the run went to its end and every file was done.
    bool AllDone() const { return end == End::kFinished && reports.empty(); }
};

// The window's last text: the plain "completed" sentence when every file was done; otherwise a
// sentence that the run did not complete and, on a second line, how many files were
// copied/moved, skipped, failed, left at the source or not reached.
std::string TransferEndText(TransferMode mode, const TransferOutcome& outcome);

// The selected lines of the list, in list order, with their files' paths, names and sizes.
std::vector<TransferItem> CollectSelectedItems(const CListDocument& doc);

// After a run: removes exactly the lines whose files the run moved away; lines of files that
// stayed (skipped, failed, left at the source, or gone before the run) keep their place.
int RemoveMovedLines(CListDocument& doc, const TransferOutcome& outcome);

// The sum of the items' sizes.
int64_t llTotalBytes(const std::vector<TransferItem>& items);

// True when the two paths' file systems are one (a move between them is a rename). For a path
// that does not exist its folder is asked.
bool SameFileSystem(const std::string& a, const std::string& b);

// Bytes the destination must take: for a copy every item, for a move the items on another file
// system than the destination.
int64_t llNeededBytes(const std::vector<TransferItem>& items, TransferMode mode, const std::string& destFolder);

// The destination's free bytes; none when the folder cannot be asked.
using FreeSpaceQuery = std::function<std::optional<uint64_t>(const std::string& folder)>;
std::optional<uint64_t> FilesystemFreeSpace(const std::string& folder);

// The destination path of a file: the folder, a separator, the name (no doubled separator).
std::string DestinationPath(const std::string& folder, const std::string& fileName);

class CTransferRun {
public:
    // `writers` null means plain files, `trash` null the platform's trash (which takes the
    // sources of cross-file-system moves and their related files, as the shell's delete does).
    CTransferRun(TransferOptions options, std::vector<TransferItem> items, ITransferUi& ui,
                 const std::atomic<bool>& cancel, IFileWriterFactory* writers = nullptr, ITrash* trash = nullptr);

    TransferOutcome Run();

    // Whether files can be removed from a folder (a move's source folder); by default the system
    // is asked.
    void SetFolderWritable(std::function<bool(const std::string& folder)> writable) { m_folderWritable = std::move(writable); }

private:
    enum class Step { kNext, kStop };
    enum class SetResult { kDone, kFailed, kCancelled, kCrossDevice };
    struct Member;  // one file of a set
    Step RunItem(const TransferItem& item);
    Step Fail(const TransferItem& item);
    // The overwrite question for each file of the set already at the destination; kStop on Cancel.
    Step AskForSet(std::vector<Member>& set);
    // Renames the set within its file system; on a failure what went is put back (reported).
    SetResult RenameSet(std::vector<Member>& set);
    // Copies the set through temporary files that take their names only when all are complete.
    SetResult CopySet(std::vector<Member>& set, bool sync);
    // After a cross-file-system move: the sources into the trash. false when the media file stayed.
    bool RemoveSources(std::vector<Member>& set);
    // The destination files this run has written (renamed or copied into place): never replaced
    // by a later file of the same run.
    void MarkWritten(const std::string& path);
    bool WrittenByRun(const std::string& path) const;
    bool Cancelled() const { return m_cancel.load(std::memory_order_relaxed); }
    void Advance(int64_t bytes);
    void Report(const std::string& path, FileFate fate, std::string reason);
    void ReportSet(const std::vector<Member>& set, FileFate fate, const std::string& reason);

    TransferOptions m_options;
    std::vector<TransferItem> m_items;
    ITransferUi& m_ui;
    const std::atomic<bool>& m_cancel;
    IFileWriterFactory* m_writers;
    ITrash* m_trash;
    std::function<bool(const std::string& folder)> m_folderWritable;
    int m_answerState = 0;  // 2 after Yes to all: no more questions
    std::set<std::string> m_written;
    TransferOutcome m_outcome;
    bool m_stopped = false;
    std::size_t m_next = 0;  // the item the run is at
};
