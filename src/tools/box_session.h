// What every tovalux-box command shares: failure lines and exit codes, the store loaded from
// data/ with its pane order and a list document, and small path and printing helpers.
#pragma once

#include <atomic>
#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "app/list_document.h"
#include "app/user_prompt.h"
#include "index/index_sinks.h"
#include "index/progress_state.h"
#include "store/data_folder_lock.h"
#include "store/sect_info.h"

constexpr int kExitError = 1;
constexpr int kExitUsage = 2;
constexpr int kExitCancelled = 130;

// How long a changing command waits for another writer (the program, or another tovalux-box)
// to let go of data/.
constexpr std::chrono::seconds kLockWait{5};

extern const char* const kDataFolder;

// Reports a failed command: one line, and the exit code to return.
struct Failure {
    int code;
};
Failure Fail(const std::string& text, int code = kExitError);

std::string ListPath();
std::string CouldNotSave();

// The store with data/ loaded, the pane order and a list document over it.
class Session {
public:
    Session();
    // With the lock (for a command that changes something) a swap that an earlier save left half
    // done is finished first; without it nothing on disk changes.
    bool Load(const DataFolderLock* lock);
    bool Save(const DataFolderLock& lock);

    CSectInfo& store() { return m_store; }
    std::vector<int>& pane() { return m_pane; }
    CListDocument& document() { return m_document; }
    int FindBox(std::string_view name);
    // Shows the box in the list (and makes it the current box).
    void Show(int box) { m_document.ShowBox(box); }

private:
    CSectInfo m_store;
    std::vector<int> m_pane;
    CListDocument m_document{m_store};
};

// The box by name, or -1 with the failure line printed and its code in *failure.
int Require(Session& session, std::string_view name, Failure* failure);

std::string AbsoluteFolder(const std::string& folder);
bool ReadableFolder(const std::string& folder);
void PrintLine(const CListDocument& doc, int line, const std::vector<int>& columns);
int LiveRows(const CSectInfo& store, int box);

// Ctrl+C sets the flag while the scope lives, so a long run ends after the file it is in.
class InterruptScope {
public:
    explicit InterruptScope(std::atomic<int>& flag);
    ~InterruptScope();
    InterruptScope(const InterruptScope&) = delete;
    InterruptScope& operator=(const InterruptScope&) = delete;
};

// A one-line progress bar on standard error, redrawn at most every 50 ms; while the files are
// counted it shows the status line's count instead. Silent when standard error is no terminal.
class TerminalProgress : public CProgressState, public IndexStatusSink {
public:
    explicit TerminalProgress(bool enabled) : m_enabled(enabled) {}
    // Enabled when standard error is a terminal.
    static bool StderrIsTerminal();
    void OnProgress(int code, int64_t value, std::string_view text) override;
    void ShowStatus(const std::string& text) override;

private:
    void Redraw(bool always);
    void Draw();
    bool m_enabled;
    std::string m_status;
    std::chrono::steady_clock::time_point m_lastDraw{};
    unsigned m_spin = 0;
};

// Messages go to standard error; questions get the cautious answer.
class StderrPrompt : public IUserPrompt {
public:
    PromptAnswer Ask(std::string_view text, std::string_view title, PromptButtons buttons, PromptIcon) override;
};
