// The command table of tovalux-box. Each command lives in a file of its own (box_cmd_*.cpp) and
// registers itself with a static BoxCommandRegistration; the usage text lists them by `order`.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "store/data_folder_lock.h"
#include "tools/box_session.h"

// What a command gets once its arguments were checked: the loaded store, and the data folder's
// lock when the command changes something.
class BoxContext {
public:
    // Takes the lock (when `changes`) and loads data/. On failure the line is printed and the exit
    // code returned; 0 when the session is ready.
    int Open(bool changes);
    Session& session() { return m_session; }
    // Only after Open(true).
    const DataFolderLock& lock() const { return *m_lock.lock; }

private:
    DataLockAttempt m_lock;
    Session m_session;
};

struct BoxCommand {
    const char* name;
    int order;          // place in the usage text
    const char* usage;  // its usage lines, each ending in a line break
    // Checks the arguments (those after the command's name) first, so a mistyped command touches
    // nothing, then opens the context and runs.
    int (*run)(const std::vector<std::string>& args, BoxContext& context);
};

struct BoxCommandRegistration {
    explicit BoxCommandRegistration(const BoxCommand& command);
};

// Prints the problem and the usage text on standard error; returns the usage exit code.
int Usage(const std::string& problem);
// The usage text of every registered command.
std::string UsageText();
const BoxCommand* FindBoxCommand(const std::string& name);

// Splits arguments into positional ones and the options it knows; an unknown "--" option is
// reported. `withValue` options take the next argument. Returns false after printing usage.
struct ParsedArgs {
    std::vector<std::string> positional;
    std::vector<std::pair<std::string, std::string>> options;  // name, value ("" for flags)
    bool Has(const std::string& option) const;
    std::string Value(const std::string& option) const;
};
std::optional<ParsedArgs> ParseArgs(const std::vector<std::string>& args, const std::vector<std::string>& flags,
                                    const std::vector<std::string>& withValue, const std::string& command);
