// tovalux-box: works on the media boxes in ./data from the command line, with the same store,
// indexing engine and list document as the window.
//
//   tovalux-box list
//   tovalux-box new NAME
//   tovalux-box index NAME FOLDER [--no-recurse]
//   tovalux-box add NAME FILE...
//   tovalux-box refresh NAME
//   tovalux-box show NAME [--simple] [--sort folder|created|modified|added]
//   tovalux-box search NAME WORD...
//   tovalux-box export NAME FOLDER
//   tovalux-box rename NAME NEWNAME
//   tovalux-box delete NAME
//
// A command that fails prints one line on standard error, exits non-zero and leaves data/ as it
// was. Commands that change a box take the data folder's lock before they load and save the
// whole store at their end; while another process holds the lock they wait a few seconds, then
// give up. Commands that only read take no lock.

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#if defined(_WIN32)
#include <io.h>
#define isatty _isatty
#define STDERR_FILENO 2
#else
#include <unistd.h>
#endif

#include "app/export_list.h"
#include "app/format_text.h"
#include "app/list_document.h"
#include "app/search_list.h"
#include "app/user_prompt.h"
#include "index/index_engine.h"
#include "index/list_document_sink.h"
#include "index/progress_state.h"
#include "index/walk.h"
#include "platform/paths.h"
#include "store/box_pane_order.h"
#include "store/data_folder_lock.h"
#include "store/sect_info.h"

namespace fs = std::filesystem;

namespace {

constexpr int kExitError = 1;
constexpr int kExitUsage = 2;
constexpr int kExitCancelled = 130;

// How long a changing command waits for another writer (the program, or another tovalux-box)
// to let go of data/.
constexpr std::chrono::seconds kLockWait{5};

const char* const kUsage =
    "usage: tovalux-box COMMAND [ARGS]\n"
    "  list                                   the boxes in pane order: order, name, files, size\n"
    "  new NAME                               make an empty box\n"
    "  index NAME FOLDER [--no-recurse]       index the media files under FOLDER into the box\n"
    "  add NAME FILE...                       index the given files into the box\n"
    "  refresh NAME                           drop missing files, re-probe changed ones\n"
    "  show NAME [--simple] [--sort folder|created|modified|added]\n"
    "                                         the box's list, one tab-separated line per file\n"
    "  search NAME WORD...                    the lines whose file name matches a word\n"
    "  export NAME FOLDER                     write the box's list as an .xls file into FOLDER\n"
    "  rename NAME NEWNAME                    rename a box\n"
    "  delete NAME                            delete a box (never the last one)\n"
    "Works on data/ in the current folder. A command that changes it waits up to 5 seconds\n"
    "while another process (the program, another tovalux-box) is changing it.\n";

// Reports a failed command: one line, and the exit code to return.
struct Failure {
    int code;
};

Failure Fail(const std::string& text, int code = kExitError) {
    std::fprintf(stderr, "tovalux-box: %s\n", text.c_str());
    return Failure{code};
}

std::atomic<int>* g_stopFlag = nullptr;

extern "C" void OnInterrupt(int) {
    if (g_stopFlag) g_stopFlag->store(1);
}

// A one-line progress bar on standard error, redrawn at most every 50 ms; while the files are
// counted it shows the status line's count instead. Silent when standard error is no terminal.
class TerminalProgress : public CProgressState, public IndexStatusSink {
public:
    explicit TerminalProgress(bool enabled) : m_enabled(enabled) {}
    void OnProgress(int code, int64_t value, std::string_view text) override {
        CProgressState::OnProgress(code, value, text);
        if (!m_enabled) return;
        if (code == kProgressClose) {
            std::fputs("\r\033[K", stderr);
            std::fflush(stderr);
            return;
        }
        Redraw(code != kProgressPosition);
    }
    void ShowStatus(const std::string& text) override {
        m_status = text;
        if (m_enabled && BusyMode() && !Closed()) Redraw(false);
    }

private:
    void Redraw(bool always) {
        const auto now = std::chrono::steady_clock::now();
        if (!always && now - m_lastDraw < std::chrono::milliseconds(50)) return;
        m_lastDraw = now;
        Draw();
    }
    void Draw() {
        std::string bar = "[";
        if (BusyMode()) {
            static const char kSpin[] = "|/-\\";
            bar += kSpin[m_spin++ % 4];
            bar += "] ";
            bar += m_status;
        } else {
            const auto filled = static_cast<std::size_t>(FilledBlocks());
            bar.append(filled, '#').append(20 - filled, '.').append("] ");
            bar += Percent() >= 100 ? std::string("100%") : PercentText();
            bar.append(" ").append(std::to_string(Position())).append("/").append(std::to_string(Total()));
        }
        std::fprintf(stderr, "\r\033[K%s %s", Caption().c_str(), bar.c_str());
        std::fflush(stderr);
    }
    bool m_enabled;
    std::string m_status;
    std::chrono::steady_clock::time_point m_lastDraw{};
    unsigned m_spin = 0;
};

// Messages the export shows go to standard error; questions get the cautious answer.
class StderrPrompt : public IUserPrompt {
public:
    PromptAnswer Ask(std::string_view text, std::string_view title, PromptButtons buttons, PromptIcon) override {
        std::string line(text);
        for (char& c : line)
            if (c == '\n') c = ' ';
        std::fprintf(stderr, "tovalux-box: %.*s: %s\n", static_cast<int>(title.size()), title.data(), line.c_str());
        return buttons == PromptButtons::kOk ? PromptAnswer::kOk : PromptAnswer::kNo;
    }
};

const char* const kDataFolder = "data";

std::string ListPath() { return JoinPath(kDataFolder, "sectlist.ncm"); }

std::string CouldNotSave() { return "could not save " + std::string(kDataFolder) + kPathSeparator; }

// The store with data/ loaded, the pane order and a list document over it.
class Session {
public:
    Session() { m_store.Init(CSectInfo::kDefaultSects); }

    // With the lock (for a command that changes something) a swap that an earlier save left half
    // done is finished first; without it nothing on disk changes.
    bool Load(const DataFolderLock* lock) {
        const int loaded = lock ? m_store.iLoadSects(ListPath().c_str(), *lock) : m_store.iLoadSects(ListPath().c_str());
        if (loaded < 0) return false;
        m_pane = BoxesInPaneOrder(m_store);
        return true;
    }
    bool Save(const DataFolderLock& lock) {
        StorePaneOrder(m_store, m_pane);
        if (m_store.iGetSectCount() == 0) return true;
        return m_store.iSaveSects(ListPath().c_str(), 1, lock) >= 0;
    }

    CSectInfo& store() { return m_store; }
    std::vector<int>& pane() { return m_pane; }
    CListDocument& document() { return m_document; }
    int FindBox(std::string_view name) { return FindBoxByName(m_store, m_pane, name); }
    // Shows the box in the list (and makes it the current box).
    void Show(int box) { m_document.ShowBox(box); }

private:
    CSectInfo m_store;
    std::vector<int> m_pane;
    CListDocument m_document{m_store};
};

int Require(Session& session, std::string_view name, Failure* failure) {
    const int box = session.FindBox(name);
    if (box < 0) *failure = Fail("no media box named '" + std::string(name) + "'");
    return box;
}

Failure CheckNewName(Session& session, std::string_view name) {
    if (name.empty()) return Fail("a box name cannot be empty", kExitUsage);
    if (name.size() > static_cast<std::size_t>(CSectInfo::kMaxNameChars))
        return Fail("a box name holds at most 255 bytes", kExitUsage);
    if (session.FindBox(name) >= 0) return Fail("a media box named '" + std::string(name) + "' already exists");
    return Failure{0};
}

std::string AbsoluteFolder(const std::string& folder) {
    std::error_code ec;
    fs::path path = fs::absolute(fs::path(folder), ec).lexically_normal();
    std::string text = path.string();
    while (text.size() > 1 && text.back() == kPathSeparator) text.pop_back();
    return text;
}

bool ReadableFolder(const std::string& folder) {
    std::error_code ec;
    fs::directory_iterator it(fs::path(folder), ec);
    return !ec;
}

void PrintLine(const CListDocument& doc, int line, const std::vector<int>& columns) {
    std::string text;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (i) text += '\t';
        text += doc.GetItemText(line, columns[i]);
    }
    text += '\n';
    std::fwrite(text.data(), 1, text.size(), stdout);
}

int LiveRows(const CSectInfo& store, int box) {
    int live = 0;
    for (int slot = 0; slot < store.iGetSlotCount(box); ++slot)
        if (IsLiveRow(*store.pGetRow(box, slot))) ++live;
    return live;
}

// ---- commands ----

int CmdList(Session& session) {
    for (std::size_t line = 0; line < session.pane().size(); ++line) {
        const int box = session.pane()[line];
        const SectHeader* header = session.store().pGetSect(box);
        const int64_t size = session.store().llGetSectSize(box, 0);
        std::printf("%zu\t%s\t%d\t%s\n", line, header->sName, LiveRows(session.store(), box), FormatSize(size).c_str());
    }
    return 0;
}

int CmdNew(Session& session, const DataFolderLock& lock, const std::string& name) {
    if (Failure f = CheckNewName(session, name); f.code) return f.code;
    const int box = session.store().iAddSect();
    if (box < 0) return Fail("the store already holds " + std::to_string(CSectInfo::kDefaultSects) + " media boxes").code;
    session.store().SetSectName(name.c_str(), box);
    session.pane().push_back(box);
    if (!session.Save(lock)) return Fail(CouldNotSave()).code;
    return 0;
}

int RunIndexMode(Session& session, const DataFolderLock& lock, int box, IndexRunBlock& block) {
    session.Show(box);
    const int before = session.document().iGetLineCount();
    TerminalProgress progress(isatty(STDERR_FILENO) != 0);
    CListDocumentSink list(session.document());
    CIndexEngine engine(session.store(), list, progress);
    g_stopFlag = &block.iStop;
    std::signal(SIGINT, OnInterrupt);
    engine.RunIndexing(block, progress);
    std::signal(SIGINT, SIG_DFL);
    g_stopFlag = nullptr;
    const bool cancelled = block.iStop.load() != 0;

    // Rows already added stay, as with Cancel in the window.
    if (!session.Save(lock)) return Fail(CouldNotSave()).code;
    const int after = session.document().iGetLineCount();
    if (block.iMode == kIndexRefresh)
        std::printf("%d file(s) dropped; %s\n", before - after, engine.BoxSummaryText().c_str());
    else
        std::printf("%d file(s) added; %s\n", after - before, engine.BoxSummaryText().c_str());
    if (cancelled) return Fail("cancelled", kExitCancelled).code;
    return 0;
}

int CmdIndex(Session& session, const DataFolderLock& lock, const std::string& name, const std::string& folderArg, bool recurse) {
    Failure failure{0};
    const int box = Require(session, name, &failure);
    if (box < 0) return failure.code;
    const std::string folder = AbsoluteFolder(folderArg);
    if (!ReadableFolder(folder)) return Fail("cannot read folder '" + folderArg + "'").code;
    if (folder.size() > kMaxRowText) return Fail("folder path longer than a row holds (259 bytes): '" + folderArg + "'").code;
    IndexRunBlock block;
    block.iMode = kIndexFolder;
    block.sFolder = folder;
    block.iRecurse = recurse ? 1 : 0;
    return RunIndexMode(session, lock, box, block);
}

int CmdAdd(Session& session, const DataFolderLock& lock, const std::string& name, const std::vector<std::string>& files) {
    Failure failure{0};
    const int box = Require(session, name, &failure);
    if (box < 0) return failure.code;
    IndexRunBlock block;
    block.iMode = kIndexDrop;
    for (const std::string& file : files) {
        std::error_code ec;
        if (!fs::exists(fs::path(file), ec)) return Fail("no such file '" + file + "'").code;
        block.droppedPaths.push_back(AbsoluteFolder(file));
    }
    return RunIndexMode(session, lock, box, block);
}

int CmdRefresh(Session& session, const DataFolderLock& lock, const std::string& name) {
    Failure failure{0};
    const int box = Require(session, name, &failure);
    if (box < 0) return failure.code;
    IndexRunBlock block;
    block.iMode = kIndexRefresh;
    return RunIndexMode(session, lock, box, block);
}

int CmdShow(Session& session, const std::string& name, bool simple, const std::string& sort) {
    Failure failure{0};
    const int box = Require(session, name, &failure);
    if (box < 0) return failure.code;
    session.Show(box);
    CListDocument& doc = session.document();
    // The simple columns show the shortened path in column 0, as the window does in that mode.
    // Only this listing changes: show never saves.
    if (simple && !doc.IsSimpleMode()) doc.ApplyColumnMode(true);
    if (sort == "folder") doc.SortByMenu(MenuSort::kFolderName);
    else if (sort == "created") doc.SortByMenu(MenuSort::kCreated);
    else if (sort == "modified") doc.SortByMenu(MenuSort::kModified);
    else if (sort == "added") doc.SortByMenu(MenuSort::kAddedOrder);
    const std::vector<int> columns = CListDocument::VisibleColumns(doc.IsSimpleMode());
    for (int line = 0; line < doc.iGetLineCount(); ++line) PrintLine(doc, line, columns);
    return 0;
}

int CmdSearch(Session& session, const std::string& name, const std::string& words) {
    Failure failure{0};
    const int box = Require(session, name, &failure);
    if (box < 0) return failure.code;
    session.Show(box);
    CListDocument& doc = session.document();
    RunSearch(doc, words);
    const std::vector<int> columns = CListDocument::VisibleColumns(doc.IsSimpleMode());
    for (int line = 0; line < doc.iGetLineCount(); ++line)
        if (doc.IsSelected(line)) PrintLine(doc, line, columns);
    return 0;
}

int CmdExport(Session& session, const std::string& name, const std::string& folderArg) {
    Failure failure{0};
    const int box = Require(session, name, &failure);
    if (box < 0) return failure.code;
    const std::string folder = AbsoluteFolder(folderArg);
    std::error_code ec;
    if (!fs::is_directory(fs::path(folder), ec)) return Fail("no such folder '" + folderArg + "'").code;
    session.Show(box);
    if (session.document().iGetLineCount() == 0) return Fail("media box '" + name + "' holds no files to export").code;
    StderrPrompt prompt;
    std::string path;
    const int result = ExportList(session.document(), folder, &prompt, &path);
    if (result != 1) return Fail("could not write the export file into '" + folderArg + "'").code;
    std::printf("%s\n", path.c_str());
    return 0;
}

int CmdRename(Session& session, const DataFolderLock& lock, const std::string& name, const std::string& newName) {
    Failure failure{0};
    const int box = Require(session, name, &failure);
    if (box < 0) return failure.code;
    if (newName == name) return 0;
    if (Failure f = CheckNewName(session, newName); f.code) return f.code;
    session.store().SetSectName(newName.c_str(), box);
    if (!session.Save(lock)) return Fail(CouldNotSave()).code;
    return 0;
}

int CmdDelete(Session& session, const DataFolderLock& lock, const std::string& name) {
    Failure failure{0};
    const int box = Require(session, name, &failure);
    if (box < 0) return failure.code;
    // As in the box pane: one box always remains.
    if (session.pane().size() <= 1) return Fail("the last media box cannot be deleted").code;
    session.store().iDeleteSect(box);
    std::erase(session.pane(), box);
    if (!session.Save(lock)) return Fail(CouldNotSave()).code;
    return 0;
}

int Usage(const std::string& problem) {
    std::fprintf(stderr, "tovalux-box: %s\n", problem.c_str());
    std::fputs(kUsage, stderr);
    return kExitUsage;
}

int Dispatch(const std::vector<std::string>& args) {
    if (args.empty()) return Usage("no command given");
    const std::string& command = args[0];
    if (command == "--help" || command == "-h" || command == "help") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    const std::size_t n = args.size();
    auto wrongArguments = [&]() { return Usage("wrong arguments for '" + command + "'"); };

    // Arguments are checked before data/ is read, so a mistyped command touches nothing.
    bool recurse = true, simple = false;
    std::string sort;
    std::vector<std::string> positional;
    if (command == "index" || command == "show") {
        for (std::size_t i = 1; i < n; ++i) {
            if (command == "index" && args[i] == "--no-recurse") recurse = false;
            else if (command == "show" && args[i] == "--simple") simple = true;
            else if (command == "show" && args[i] == "--sort") {
                if (i + 1 >= n) return wrongArguments();
                sort = args[++i];
                if (sort != "folder" && sort != "created" && sort != "modified" && sort != "added")
                    return Usage("unknown sort '" + sort + "' (folder, created, modified or added)");
            } else if (args[i].size() > 2 && args[i].compare(0, 2, "--") == 0) return Usage("unknown option '" + args[i] + "'");
            else positional.push_back(args[i]);
        }
    } else {
        positional.assign(args.begin() + 1, args.end());
    }
    const std::size_t p = positional.size();
    if (command == "list") { if (p != 0) return wrongArguments(); }
    else if (command == "new" || command == "refresh" || command == "delete" || command == "show") { if (p != 1) return wrongArguments(); }
    else if (command == "index" || command == "export" || command == "rename") { if (p != 2) return wrongArguments(); }
    else if (command == "add" || command == "search") { if (p < 2) return wrongArguments(); }
    else return Usage("unknown command '" + command + "'");

    // A command that changes something holds the lock from before its load until its save is done.
    const bool changes = command == "new" || command == "index" || command == "add" || command == "refresh" ||
                         command == "rename" || command == "delete";
    DataLockAttempt locking;
    if (changes) {
        locking = LockDataFolder(kDataFolder, kLockWait);
        if (locking.status == DataLockStatus::kInUse)
            return Fail("the data folder " + std::string(kDataFolder) + kPathSeparator + " is in use by another process").code;
        if (locking.status == DataLockStatus::kFailed) return Fail("cannot lock the data folder: " + locking.error).code;
    }
    const DataFolderLock* lock = locking.lock ? &*locking.lock : nullptr;

    Session session;
    if (!session.Load(lock)) return Fail("cannot read " + ListPath()).code;

    if (command == "list") return CmdList(session);
    if (command == "show") return CmdShow(session, positional[0], simple, sort);
    if (command == "search") {
        std::string words;
        for (std::size_t i = 1; i < p; ++i) words += (i > 1 ? " " : "") + positional[i];
        return CmdSearch(session, positional[0], words);
    }
    if (command == "export") return CmdExport(session, positional[0], positional[1]);
    if (command == "new") return CmdNew(session, *lock, positional[0]);
    if (command == "index") return CmdIndex(session, *lock, positional[0], positional[1], recurse);
    if (command == "add") return CmdAdd(session, *lock, positional[0], {positional.begin() + 1, positional.end()});
    if (command == "refresh") return CmdRefresh(session, *lock, positional[0]);
    if (command == "rename") return CmdRename(session, *lock, positional[0], positional[1]);
    return CmdDelete(session, *lock, positional[0]);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    const int code = Dispatch(args);
    std::fflush(stdout);
    return code;
}
