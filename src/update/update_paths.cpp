/*
 * Maps the one-letter folder keys of a file list to folders, and turns server-given subfolder and
 * name text into relative paths that stay below those folders, refusing any that would climb out.
 * CrossesLink then checks the folders already on disk for symbolic links along such a path. The
 * remaining helpers split a path at its last separator or test its extension.
 */
#include "update/update_paths.h"

#include <filesystem>

#include "platform/paths.h"

const std::string* UpdateFolderTable::Find(char key) const {
    const std::string* folder = nullptr;
    switch (key) {
        case 'M': folder = &main; break;
        case 'P': folder = &programFiles; break;
        case 'S': folder = &system; break;
        case 'T': folder = &temp; break;
        case 'K': folder = &desktop; break;
        default: return nullptr;
    }
    // An empty table entry gives null just as an unknown key does, so a folder the setup left
    // empty cannot be chosen.
    return folder->empty() ? nullptr : folder;
}

bool MakeContainedPath(std::string_view text, std::string* out, const char** whyRefused) {
    out->clear();
    const char* why = nullptr;
    if (!text.empty() && (text.front() == '\\' || text.front() == '/')) why = "absolute path";
    std::size_t start = 0;
    // The <= lets the text after the last separator be read as a part too. "a\./b" gives "a",
    // skips ".", then gives "b", joined as "a", separator, "b". Empty text reads one empty part,
    // skips it and returns true with an empty path.
    while (!why && start <= text.size()) {
        std::size_t end = text.find_first_of("\\/", start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view part = text.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            why = "parent folder";
            break;
        }
        for (char c : part) {
            if (c == ':') why = "drive or stream name";
            if (static_cast<unsigned char>(c) < 0x20) why = "control character";
        }
        if (why) break;
        if (!out->empty()) *out += kPathSeparator;
        out->append(part);
    }
    // A refused text leaves out empty, never partly built.
    if (why) {
        out->clear();
        if (whyRefused) *whyRefused = why;
        return false;
    }
    return true;
}

bool BuildContainedPath(std::string_view folder, std::string_view subfolder, std::string_view name,
                        std::string* out, const char** whyRefused) {
    out->clear();
    std::string sub, leaf;
    // Both texts are checked before the folder, so a bad text is reported ahead of "no folder". A
    // name such as "." cleans to empty and is refused below.
    if (!MakeContainedPath(subfolder, &sub, whyRefused) || !MakeContainedPath(name, &leaf, whyRefused)) return false;
    if (leaf.empty()) {
        if (whyRefused) *whyRefused = "empty name";
        return false;
    }
    if (folder.empty()) {
        if (whyRefused) *whyRefused = "no folder";
        return false;
    }
    *out = sub.empty() ? JoinPath(folder, leaf) : JoinPath(JoinPath(folder, sub), leaf);
    return true;
}

bool CrossesLink(std::string_view base, std::string_view path) {
    // Only a path that starts with base and goes beyond it is walked; any other path counts as
    // crossing no link. With '/' as separator, base "/p" and path "/p/a/b/f" examine the folders a
    // and a/b below base; base itself and the file are not examined.
    if (path.size() <= base.size() || path.substr(0, base.size()) != base) return false;
    std::string folder(base);
    std::size_t at = base.size();
    for (;;) {
        while (at < path.size() && path[at] == kPathSeparator) ++at;
        const std::size_t next = path.find(kPathSeparator, at);
        if (next == std::string_view::npos) return false;  // the rest is the file itself
        folder = JoinPath(folder, path.substr(at, next - at));
        std::error_code ec;
        // symlink_status does not follow a link, so a linked folder is seen as the link itself
        // rather than as its target.
        const auto status = std::filesystem::symlink_status(folder, ec);
        if (std::filesystem::is_symlink(status)) return true;
        // Nothing below a missing folder exists yet, so no link can be on the rest of the way.
        if (status.type() == std::filesystem::file_type::not_found) return false;
        at = next + 1;
    }
}

std::string FolderOf(std::string_view path) {
    const std::size_t sep = path.find_last_of(kPathSeparators);
    return sep == std::string_view::npos ? std::string() : std::string(path.substr(0, sep));
}

std::string NameOf(std::string_view path) {
    const std::size_t sep = path.find_last_of(kPathSeparators);
    return std::string(sep == std::string_view::npos ? path : path.substr(sep + 1));
}

bool HasExtension(std::string_view name, std::string_view extension) {
    // For "SETUP.EXE" and ".exe" the last four characters are compared without case. A name
    // shorter than the extension gives false.
    return name.size() >= extension.size() && EqualsNoCase(name.substr(name.size() - extension.size()), extension);
}
