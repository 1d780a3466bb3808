/*
 * Lists a folder tree with std::filesystem and hands each regular file whose name ends in a listed
 * extension to a callback. All calls share one FindFileRecord, which carries the running count and
 * the skip counters. WalkMediaFiles checks and trims the top folder and parses the extension
 * string once. Walk then recurses per subfolder with depth + 1, checking the stop flag between
 * entries. SplitPath and NameMatchesExtensions reuse the same separator and matching rule outside
 * the walk.
 */
#include "index/walk.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "diag/debug_log.h"
#include "platform/paths.h"

namespace fs = std::filesystem;

namespace {

// At most 128 entries are read; any further entries of a longer list are ignored.
constexpr std::size_t kMaxEntries = 128;
constexpr const char* kWalkLog = "debug.log";

// The extension entries, lower-cased once per walk; empty with `all` set for "*" or no list.
struct ExtensionList {
    bool all = false;
    std::vector<std::string> entries;
};

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

ExtensionList ParseExtensions(const char* extensions) {
    ExtensionList list;
    if (!extensions || extensions[0] == '*') {
        list.all = true;
        return list;
    }
    std::string_view rest = extensions;
    while (list.entries.size() < kMaxEntries) {
        const std::size_t cut = rest.find(';');
        const std::string_view entry = rest.substr(0, cut);
        // Example: "mp3;ogg;" yields mp3 and ogg, then stops at the empty piece after the last
        // ';'. "a;;b" yields only a.
        if (entry.empty()) break;  // the list ends at its first empty entry
        std::string lowered(entry);
        for (char& c : lowered) c = LowerAscii(c);
        list.entries.push_back(std::move(lowered));
        if (cut == std::string_view::npos) break;
        rest.remove_prefix(cut + 1);
    }
    return list;
}

bool EndsWithNoCase(std::string_view name, std::string_view lowerEnding) {
    if (name.size() < lowerEnding.size()) return false;
    const std::string_view tail = name.substr(name.size() - lowerEnding.size());
    for (std::size_t i = 0; i < tail.size(); ++i)
        if (LowerAscii(tail[i]) != lowerEnding[i]) return false;
    return true;
}

bool Matches(const ExtensionList& list, std::string_view name) {
    if (list.all) return true;
    for (const std::string& entry : list.entries)
        if (EndsWithNoCase(name, entry)) return true;
    return false;
}

// Only the value 1 stops the walk; a null flag never does.
bool Stopped(const std::atomic<int>* stop) { return stop && stop->load(std::memory_order_relaxed) == 1; }

// A name made only of dots ("." and ".." and the like) is never entered.
bool OnlyDots(std::string_view name) { return name.find_first_not_of('.') == std::string_view::npos; }

int Walk(const std::string& folder, const ExtensionList& list, int depth, int recurse, const std::atomic<int>* stop,
         const WalkCallback& callback, FindFileRecord& record) {
    // With kWalkMaxDepth at 64, a call at depth 63 is the deepest that lists its folder.
    if (depth + 1 > kWalkMaxDepth) return kWalkTooDeep;
    if (folder.size() > kMaxRowText) return kWalkTooLong;

    std::error_code ec;
    fs::directory_iterator it(fs::path(OpenableFolder(folder)), fs::directory_options::none, ec);
    if (ec) return kWalkNotFolder;
    // A failure while advancing ends this folder's listing without a count, and what was already
    // reported stands.
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) break;
        const fs::directory_entry& entry = *it;
        const std::string name = entry.path().filename().string();
        std::error_code typeError;
        // The entry itself, links not followed: a link to a folder is never entered.
        const fs::file_type ownType = entry.symlink_status(typeError).type();
        if (ownType == fs::file_type::directory) {
            if (Stopped(stop)) break;
            if (!recurse || OnlyDots(name)) continue;
            if (folder.size() + 1 + name.size() > kMaxRowText) {
                DebugLog(kWalkLog, "Path Too Long : %s%c%s", folder.c_str(), kPathSeparator, name.c_str());
                ++record.nTooLong;
                continue;
            }
            const std::string sub = folder + kPathSeparator + name;
            // Only an unlistable subfolder is counted. One refused for depth comes back as
            // kWalkTooDeep and is passed by without a count.
            if (Walk(sub, list, depth + 1, recurse, stop, callback, record) == kWalkNotFolder) {
                DebugLog(kWalkLog, "Folder Unreadable : %s", sub.c_str());
                ++record.nUnreadableFolders;
            }
            continue;
        }
        const bool match = Matches(list, name);
        if (Stopped(stop)) break;
        if (!match) continue;
        // Only regular files (or links to them) are media files; a device or pipe would hang the probe.
        const bool regular = ownType == fs::file_type::regular ||
                             (ownType == fs::file_type::symlink && entry.status(typeError).type() == fs::file_type::regular);
        if (!regular) continue;
        // The folder's length was checked on entry, so only the name's own length is checked here
        // against a row's field.
        if (name.size() > kMaxRowText) {
            DebugLog(kWalkLog, "Path Too Long : %s%c%s", folder.c_str(), kPathSeparator, name.c_str());
            ++record.nTooLong;
            continue;
        }
        // The same record is refilled for each file, so a callback that keeps the path must copy
        // sPath.
        record.sPath.clear();
        record.sPath.append(folder).append(1, kPathSeparator).append(name);
        // The file handed to a callback that returns 0 is not counted in nTotal.
        if (callback(record) == 0) break;
        ++record.nTotal;
    }
    // nTotal lives in the shared record, so this is the running count across every folder walked,
    // not this folder's own.
    return record.nTotal;
}

}  // namespace

bool NameMatchesExtensions(std::string_view name, const char* extensions) {
    return Matches(ParseExtensions(extensions), name);
}

int WalkMediaFiles(std::string_view folder, const char* extensions, int depth, int recurse,
                   const std::atomic<int>* stop, const WalkCallback& callback, FindFileRecord& record) {
    if (folder.empty()) return kWalkNoFolder;
    if (depth + 1 > kWalkMaxDepth) return kWalkTooDeep;
    std::string trimmed(folder);
    // "/media/" and "/media" walk the same folder; "/" is the root, kept as "".
    while (!trimmed.empty() && trimmed.back() == kPathSeparator) trimmed.pop_back();
    if (trimmed.size() > kMaxRowText) return kWalkTooLong;
    // Without a callback nothing is walked, and the count so far is returned.
    if (!callback) return record.nTotal;
    return Walk(trimmed, ParseExtensions(extensions), depth, recurse, stop, callback, record);
}

// Example: "/films/a.mp4" gives folder "/films" and name "a.mp4"; "a.mp4" has no separator and
// gives 0.
int SplitPath(std::string_view path, std::string* nameOut, std::string* folderOut) {
    const std::size_t cut = path.rfind(kPathSeparator);
#if defined(_WIN32)
    // "\name" would be relative to the current drive: not a full path.
    if (cut == std::string_view::npos || cut == 0) return 0;
#else
    if (cut == std::string_view::npos) return 0;
#endif
    if (folderOut) folderOut->assign(path.substr(0, cut));
    if (nameOut) nameOut->assign(path.substr(cut + 1));
    return 1;
}
