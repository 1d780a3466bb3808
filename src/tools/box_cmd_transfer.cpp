// Commands that change a user's files: copy, move and trash the files of a box, on the same
// engine as the window's copy/move run and its delete. Each file that was not done is named on
// standard error with the reason, and the exit status is then 1.
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "app/list_file_commands.h"
#include "fileops/trash.h"
#include "platform/paths.h"
#include "store/media_row.h"
#include "store/row_path.h"
#include "tools/box_command.h"
#include "transfer/transfer_run.h"

namespace fs = std::filesystem;

namespace {

// Selects the lines of the files named (by the name `show` prints, or the full path); none named
// selects every line. False, with the line printed, when a name matches no file of the box, or a
// bare name matches files in several folders (which one was meant is for the user to say).
bool SelectFiles(CListDocument& doc, const std::string& boxName, const std::vector<std::string>& files) {
    // With no names given, every line is selected. SetSelected runs only at the end, so a refused
    // name leaves no partial selection from this call.
    if (files.empty()) {
        doc.SelectAll();
        return true;
    }
    std::vector<int> chosen;
    for (const std::string& file : files) {
        // A name matches a live line by exact file name or, once made absolute, by the same full
        // path. Only name matches are counted: with a.jpg in both /x and /y, "a.jpg" finds two
        // lines and is refused as bare. "/x/a.jpg" has a slash, so it is not bare, and it matches
        // one line by path.
        const std::string full = AbsoluteFolder(file);
        const bool bare = file.find('/') == std::string::npos;
        std::vector<int> lines;
        int byName = 0;
        for (int line = 0; line < doc.iGetLineCount(); ++line) {
            const MediaRow* row = doc.pGetLineRow(line);
            // Lines without a live row are skipped and never match.
            if (!row || !IsLiveRow(*row)) continue;
            const bool nameMatches = file == row->sFileName;
            if (nameMatches || SamePath(full, RowFullPath(*row))) lines.push_back(line);
            if (nameMatches) ++byName;
        }
        if (lines.empty()) {
            Fail("no file '" + file + "' in media box '" + boxName + "'");
            return false;
        }
        if (bare && byName > 1) {
            Fail("'" + file + "' names " + std::to_string(byName) + " files in media box '" + boxName +
                 "'; give the full path of the one meant");
            return false;
        }
        // Lines from every name are gathered; two names for one file add its line twice.
        chosen.insert(chosen.end(), lines.begin(), lines.end());
    }
    for (int line : chosen) doc.SetSelected(line, true);
    return true;
}

// No window to ask: an existing destination file is replaced only with --overwrite, a failed
// file never ends the run, and Ctrl+C cancels it after the current chunk.
class ToolTransferUi final : public ITransferUi {
public:
    // Answers for a run with no one to ask. With --overwrite the answer is yes to all; otherwise
    // each existing destination is refused. Every error lets the run go on, and Poll runs at each
    // file start and progress report.
    ToolTransferUi(bool overwrite, std::atomic<int>& interrupt, std::atomic<bool>& cancel)
        : m_overwrite(overwrite), m_interrupt(interrupt), m_cancel(cancel) {}
    OverwriteAnswer AskOverwrite(const std::string&, const FileFacts&, const FileFacts&) override {
        return m_overwrite ? OverwriteAnswer::kYesToAll : OverwriteAnswer::kNo;
    }
    bool AskContinueAfterError(TransferMode) override { return true; }
    void OnFileStarted(const std::string&, int64_t) override { Poll(); }
    void OnProgress(int64_t, int64_t, int64_t) override { Poll(); }

private:
    // Copies a raised interrupt counter into the cancel flag the run was given. The flag is never
    // lowered here, so one interrupt cancels the rest of the run from its next check on.
    void Poll() {
        if (m_interrupt.load() != 0) m_cancel.store(true);
    }
    bool m_overwrite;
    std::atomic<int>& m_interrupt;
    std::atomic<bool>& m_cancel;
};

// Any fate not listed here, kDone among them, reads as done.
const char* FateWord(FileFate fate) {
    switch (fate) {
        case FileFate::kSkipped: return "skipped";
        case FileFate::kFailed: return "failed";
        case FileFate::kLeftAtSource: return "left at the source";
        case FileFate::kNotDone: return "not done";
        default: return "done";
    }
}

// Shared by copy and move, which take NAME DEST and then optional file names. The destination must
// be an existing directory, and an error while checking counts as missing. SelectFiles prints its
// own failure, so the command returns kExitError at once.
int RunTransfer(const std::vector<std::string>& args, BoxContext& context, TransferMode mode) {
    const char* command = mode == TransferMode::kMove ? "move" : "copy";
    const auto parsed = ParseArgs(args, {"--overwrite", "--no-related"}, {}, command);
    if (!parsed) return kExitUsage;
    if (parsed->positional.size() < 2) return Usage(std::string("wrong arguments for '") + command + "'");
    // A move changes the box; a copy only reads it.
    if (int code = context.Open(mode == TransferMode::kMove)) return code;
    Session& session = context.session();
    const std::string& name = parsed->positional[0];
    const std::string& destArg = parsed->positional[1];
    Failure failure{0};
    const int box = Require(session, name, &failure);
    if (box < 0) return failure.code;
    const std::string dest = AbsoluteFolder(destArg);
    std::error_code ec;
    if (!fs::is_directory(fs::path(dest), ec)) return Fail("no such folder '" + destArg + "'").code;
    session.Show(box);
    CListDocument& doc = session.document();
    if (!SelectFiles(doc, name, {parsed->positional.begin() + 2, parsed->positional.end()})) return kExitError;

    std::atomic<int> interrupt{0};
    std::atomic<bool> cancel{false};
    ToolTransferUi ui(parsed->Has("--overwrite"), interrupt, cancel);
    // The third field is 1 with --no-related and 0 without it; the last field is left at its
    // default.
    TransferOptions options{mode, dest, parsed->Has("--no-related") ? 1 : 0, {}};
    TransferOutcome outcome;
    {
        InterruptScope scope(interrupt);
        outcome = CTransferRun(options, CollectSelectedItems(doc), ui, cancel).Run();
    }
    // Each report goes to standard error as "tovalux-box: path: fate: reason", one line per
    // reported file.
    for (const FileReport& report : outcome.reports)
        std::fprintf(stderr, "tovalux-box: %s: %s: %s\n", report.path.c_str(), FateWord(report.fate), report.reason.c_str());
    // Only a move changes the box, and only when RemoveMovedLines took lines out. The save comes
    // last in the condition, so a copy, or a move with nothing removed, leaves the store on disk
    // untouched.
    if (mode == TransferMode::kMove && RemoveMovedLines(doc, outcome) > 0 && !session.Save(context.lock()))
        return Fail(CouldNotSave()).code;
    // The done count prints even for a cancelled run. In the exit status a cancel comes before
    // reports; otherwise any report gives kExitError.
    std::printf("%d file(s) %s\n", outcome.Count(FileFate::kDone), mode == TransferMode::kMove ? "moved" : "copied");
    if (outcome.end == TransferOutcome::End::kCancelled) return Fail("cancelled", kExitCancelled).code;
    return outcome.reports.empty() ? 0 : kExitError;
}

int RunCopy(const std::vector<std::string>& args, BoxContext& context) {
    return RunTransfer(args, context, TransferMode::kCopy);
}

int RunMove(const std::vector<std::string>& args, BoxContext& context) {
    return RunTransfer(args, context, TransferMode::kMove);
}

// Unlike copy and move, at least one file must be named, so SelectFiles never selects every line
// here. TrashSelectedFiles returns how many files it trashed and fills `refused` with the paths it
// did not trash.
int RunTrash(const std::vector<std::string>& args, BoxContext& context) {
    if (args.size() < 2) return Usage("wrong arguments for 'trash'");
    if (int code = context.Open(true)) return code;
    Session& session = context.session();
    Failure failure{0};
    const int box = Require(session, args[0], &failure);
    if (box < 0) return failure.code;
    session.Show(box);
    CListDocument& doc = session.document();
    if (!SelectFiles(doc, args[0], {args.begin() + 1, args.end()})) return kExitError;
    std::vector<std::string> refused;
    const int trashed = TrashSelectedFiles(doc, nullptr, &refused);
    for (const std::string& path : refused) {
        std::error_code gone;
        // symlink_status does not follow a link, so a symlink whose target is gone still counts as
        // there. An error while checking counts as gone.
        const bool there = fs::exists(fs::symlink_status(fs::path(path), gone));
        std::fprintf(stderr, "tovalux-box: %s: %s\n", path.c_str(),
                     there ? "left in place: the trash did not take it" : "not trashed: the file is gone");
    }
    // The store is saved only when at least one file left the box.
    if (trashed > 0 && !session.Save(context.lock())) return Fail(CouldNotSave()).code;
    std::printf("%d file(s) moved to the trash\n", trashed);
    return refused.empty() ? 0 : kExitError;
}

const BoxCommandRegistration kCopy({"copy", 84,
                                    "  copy NAME DEST [FILE...] [--overwrite] [--no-related]\n"
                                    "                                         copy the files (all, or those named) with their\n"
                                    "                                         related files into DEST; an existing file is\n"
                                    "                                         kept unless --overwrite\n",
                                    RunCopy});
const BoxCommandRegistration kMove({"move", 85,
                                    "  move NAME DEST [FILE...] [--overwrite] [--no-related]\n"
                                    "                                         move them likewise; moved files leave the box\n",
                                    RunMove});
const BoxCommandRegistration kTrash({"trash", 86,
                                     "  trash NAME FILE...                     move the files to the trash; they leave the box\n",
                                     RunTrash});

}  // namespace
