/*
 * Keeps the table of tovalux-box commands, which static BoxCommandRegistration objects fill before
 * main runs. It finds a command by name, builds the usage text in `order`, parses command
 * arguments and opens a command's context. A command parses its arguments with ParseArgs and stops
 * with Usage on a problem. Only then does it call BoxContext::Open, which takes the data folder
 * lock for a changing command and then loads the store.
 */
#include "tools/box_command.h"

#include <algorithm>
#include <cstdio>

#include "platform/paths.h"

namespace {

// A function-local static is built on first use, so registrations made by static objects in other
// files find the vector ready whatever order the files are initialized in.
std::vector<BoxCommand>& Commands() {
    static std::vector<BoxCommand> commands;
    return commands;
}

}  // namespace

// Each registration appends a copy; a name registered twice is stored twice, and FindBoxCommand
// returns the one earlier in the vector.
BoxCommandRegistration::BoxCommandRegistration(const BoxCommand& command) { Commands().push_back(command); }

// Linear search over the table; returns null when no name matches exactly.
const BoxCommand* FindBoxCommand(const std::string& name) {
    for (const BoxCommand& command : Commands())
        if (name == command.name) return &command;
    return nullptr;
}

std::string UsageText() {
    std::vector<BoxCommand> sorted = Commands();
    // Sorts a copy of the table; stable_sort keeps registration order among commands with equal
    // `order`.
    std::stable_sort(sorted.begin(), sorted.end(), [](const BoxCommand& a, const BoxCommand& b) { return a.order < b.order; });
    std::string text = "usage: tovalux-box COMMAND [ARGS]\n";
    for (const BoxCommand& command : sorted) text += command.usage;
    text +=
        "Works on data/ in the current folder. A command that changes it waits up to 5 seconds\n"
        "while another process (the program, another tovalux-box) is changing it.\n";
    return text;
}

int Usage(const std::string& problem) {
    std::fprintf(stderr, "tovalux-box: %s\n", problem.c_str());
    std::fputs(UsageText().c_str(), stderr);
    // Always returns kExitUsage, so a caller can return Usage(...) directly as its exit code.
    return kExitUsage;
}

// When `changes` is false nothing here sets m_lock, so Load gets a null lock and changes nothing
// on disk.
int BoxContext::Open(bool changes) {
    // A command that changes something holds the lock from before its load until its save is done.
    if (changes) {
        m_lock = LockDataFolder(kDataFolder, kLockWait);
        if (m_lock.status == DataLockStatus::kInUse)
            return Fail("the data folder " + std::string(kDataFolder) + kPathSeparator + " is in use by another process").code;
        if (m_lock.status == DataLockStatus::kFailed) return Fail("cannot lock the data folder: " + m_lock.error).code;
    }
    // Only a lock actually obtained is passed on; with it, Load may finish a half-done swap from
    // an earlier save.
    const DataFolderLock* lock = m_lock.lock ? &*m_lock.lock : nullptr;
    if (!m_session.Load(lock)) return Fail("cannot read " + ListPath()).code;
    return 0;
}

bool ParsedArgs::Has(const std::string& option) const {
    return std::any_of(options.begin(), options.end(), [&](const auto& o) { return o.first == option; });
}

// Returns the first match; both a flag and an absent option give "", so a caller checks Has first
// when that difference matters.
std::string ParsedArgs::Value(const std::string& option) const {
    for (const auto& o : options)
        if (o.first == option) return o.second;
    return {};
}

// Options may repeat and each stays in `options`. Only arguments longer than two characters that
// start with "--" count as options, so "-x" or a bare "--" becomes positional.
std::optional<ParsedArgs> ParseArgs(const std::vector<std::string>& args, const std::vector<std::string>& flags,
                                    const std::vector<std::string>& withValue, const std::string& command) {
    ParsedArgs parsed;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (std::find(flags.begin(), flags.end(), arg) != flags.end()) {
            parsed.options.emplace_back(arg, "");
        } else if (std::find(withValue.begin(), withValue.end(), arg) != withValue.end()) {
            if (i + 1 >= args.size()) {
                Usage("wrong arguments for '" + command + "'");
                return std::nullopt;
            }
            // The next argument is taken as the value even if it looks like an option; for
            // example, "--server --prefix" gives the server the value "--prefix".
            parsed.options.emplace_back(arg, args[++i]);
        } else if (arg.size() > 2 && arg.compare(0, 2, "--") == 0) {
            Usage("unknown option '" + arg + "'");
            return std::nullopt;
        } else {
            parsed.positional.push_back(arg);
        }
    }
    return parsed;
}
