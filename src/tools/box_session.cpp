/*
 * Implements what tovalux-box commands share: failure lines, the Session over the store in
 * data/sectlist.ncm, path helpers, row counting, a Ctrl+C flag, a terminal progress bar and a
 * prompt that never waits for input. Session::Load reads the store, through the lock when one is
 * given, and then derives m_pane from it. Save writes m_pane back into the store before writing
 * the file, so pane changes reach disk only through Save.
 */
#include "tools/box_session.h"

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <system_error>

#if defined(_WIN32)
#include <io.h>
// Maps the names used by TerminalProgress::StderrIsTerminal onto their Windows forms.
#define isatty _isatty
#define STDERR_FILENO 2
#else
#include <unistd.h>
#endif

#include "app/export_list.h"
#include "app/format_text.h"
#include "platform/paths.h"
#include "store/box_pane_order.h"

namespace fs = std::filesystem;

const char* const kDataFolder = "data";

Failure Fail(const std::string& text, int code) {
    std::fprintf(stderr, "tovalux-box: %s\n", text.c_str());
    return Failure{code};
}

std::string ListPath() { return JoinPath(kDataFolder, "sectlist.ncm"); }

std::string CouldNotSave() { return "could not save " + std::string(kDataFolder) + kPathSeparator; }

// The store holds the default sects until Load replaces them.
Session::Session() { m_store.Init(CSectInfo::kDefaultSects); }

bool Session::Load(const DataFolderLock* lock) {
    // A negative result means the list could not be read; the store's state after that is whatever
    // iLoadSects left.
    const int loaded = lock ? m_store.iLoadSects(ListPath().c_str(), *lock) : m_store.iLoadSects(ListPath().c_str());
    if (loaded < 0) return false;
    m_pane = BoxesInPaneOrder(m_store);
    return true;
}

bool Session::Save(const DataFolderLock& lock) {
    StorePaneOrder(m_store, m_pane);
    // A store with no sects counts as saved without writing, so the file on disk keeps its
    // previous content.
    if (m_store.iGetSectCount() == 0) return true;
    return m_store.iSaveSects(ListPath().c_str(), 1, lock) >= 0;
}

int Session::FindBox(std::string_view name) { return FindBoxByName(m_store, m_pane, name); }

int Require(Session& session, std::string_view name, Failure* failure) {
    const int box = session.FindBox(name);
    // *failure is written only when the box is missing; callers test the returned index for -1.
    if (box < 0) *failure = Fail("no media box named '" + std::string(name) + "'");
    return box;
}

std::string AbsoluteFolder(const std::string& folder) {
    std::error_code ec;
    // lexically_normal drops "." and ".." parts; for example, "pre/./x/" becomes "<cwd>/pre/x"
    // after the loop trims the trailing separator. The size check leaves a root such as "/"
    // intact.
    fs::path path = fs::absolute(fs::path(folder), ec).lexically_normal();
    std::string text = path.string();
    while (text.size() > 1 && text.back() == kPathSeparator) text.pop_back();
    return text;
}

bool ReadableFolder(const std::string& folder) {
    std::error_code ec;
    // A folder counts as readable when a directory iterator opens on it; a plain file or a missing
    // path gives false.
    fs::directory_iterator it(fs::path(folder), ec);
    return !ec;
}

void PrintLine(const CListDocument& doc, int line, const std::vector<int>& columns) {
    std::string text;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (i) text += '\t';
        // One line per file, one field per column, whatever a name holds.
        AppendExportField(text, doc.GetItemText(line, columns[i]));
    }
    text += '\n';
    std::fwrite(text.data(), 1, text.size(), stdout);
}

int LiveRows(const CSectInfo& store, int box) {
    int live = 0;
    // Counts only the slots whose row passes IsLiveRow, not every slot of the box.
    for (int slot = 0; slot < store.iGetSlotCount(box); ++slot)
        if (IsLiveRow(*store.pGetRow(box, slot))) ++live;
    return live;
}

namespace {

// A file-level pointer, because the signal handler can reach only static data; a second
// InterruptScope replaces it, and either destructor clears it.
std::atomic<int>* g_stopFlag = nullptr;

extern "C" void OnInterrupt(int) {
    if (g_stopFlag) g_stopFlag->store(1);
}

}  // namespace

InterruptScope::InterruptScope(std::atomic<int>& flag) {
    g_stopFlag = &flag;
    std::signal(SIGINT, OnInterrupt);
}

InterruptScope::~InterruptScope() {
    // After the scope ends, Ctrl+C gets its default action again, ending the process.
    std::signal(SIGINT, SIG_DFL);
    g_stopFlag = nullptr;
}

bool TerminalProgress::StderrIsTerminal() { return isatty(STDERR_FILENO) != 0; }

void TerminalProgress::OnProgress(int code, int64_t value, std::string_view text) {
    // The base state is updated first, so Draw reads the new position and total.
    CProgressState::OnProgress(code, value, text);
    if (!m_enabled) return;
    if (code == kProgressClose) {
        // "\r" returns to column 0 and "\033[K" erases to the end of the line, leaving no bar
        // behind.
        std::fputs("\r\033[K", stderr);
        std::fflush(stderr);
        return;
    }
    // Only position updates are throttled; every other progress code redraws at once.
    Redraw(code != kProgressPosition);
}

void TerminalProgress::ShowStatus(const std::string& text) {
    m_status = text;
    // The status line is drawn only in busy mode while the progress is open, and it is throttled
    // like a position update.
    if (m_enabled && BusyMode() && !Closed()) Redraw(false);
}

void TerminalProgress::Redraw(bool always) {
    const auto now = std::chrono::steady_clock::now();
    // m_lastDraw starts at the clock's epoch, so the first throttled call always draws.
    if (!always && now - m_lastDraw < std::chrono::milliseconds(50)) return;
    m_lastDraw = now;
    Draw();
}

void TerminalProgress::Draw() {
    std::string bar = "[";
    if (BusyMode()) {
        static const char kSpin[] = "|/-\\";
        // The spinner steps through four characters, one per draw.
        bar += kSpin[m_spin++ % 4];
        bar += "] ";
        bar += m_status;
    } else {
        const auto filled = static_cast<std::size_t>(FilledBlocks());
        // The bar is 20 cells wide; FilledBlocks must lie in 0..20, because `20 - filled` is
        // unsigned.
        bar.append(filled, '#').append(20 - filled, '.').append("] ");
        bar += Percent() >= 100 ? std::string("100%") : PercentText();
        bar.append(" ").append(std::to_string(Position())).append("/").append(std::to_string(Total()));
    }
    std::fprintf(stderr, "\r\033[K%s %s", Caption().c_str(), bar.c_str());
    std::fflush(stderr);
}

PromptAnswer StderrPrompt::Ask(std::string_view text, std::string_view title, PromptButtons buttons, PromptIcon) {
    std::string line(text);
    // Line breaks become spaces, so each prompt prints as one line on standard error.
    for (char& c : line)
        if (c == '\n') c = ' ';
    std::fprintf(stderr, "tovalux-box: %.*s: %s\n", static_cast<int>(title.size()), title.data(), line.c_str());
    // A message with only an OK button is acknowledged; any other question is answered no.
    return buttons == PromptButtons::kOk ? PromptAnswer::kOk : PromptAnswer::kNo;
}
