// Where the update client puts files: the folder table chosen by the one-letter key of a file
// list entry, and the rule that keeps every path the server names inside its folder.
#pragma once

#include <string>
#include <string_view>

// The folders of the table. On Windows: the package's installation folder ("M"), Program Files
// ("P"), the system directory ("S"), the temporary folder ("T") and the desktop ("K"). On other
// systems "P" is the installation prefix, "M" the package's folder below it, "S" the prefix's
// library folder (where a package's shared components live), "T" the temporary folder and "K"
// the desktop.
struct UpdateFolderTable {
    std::string main;          // "M"
    std::string programFiles;  // "P"
    std::string system;        // "S"
    std::string temp;          // "T", without a trailing separator
    std::string desktop;       // "K"

    // The folder of a key, or null for an unknown key or an empty folder.
    const std::string* Find(char key) const;
};

// Makes a relative path from a server's text: backslashes and slashes both separate, empty and
// "." parts are dropped, and the platform separator joins the rest. Refused (false, with the
// reason) when the path would leave its folder or name another: an absolute path (leading
// separator), a ".." part, a drive letter or any other colon, a control character.
bool MakeContainedPath(std::string_view text, std::string* out, const char** whyRefused);

// folder + subfolder + name, each checked by MakeContainedPath; the name must not be empty.
bool BuildContainedPath(std::string_view folder, std::string_view subfolder, std::string_view name,
                        std::string* out, const char** whyRefused);

// True when a folder on the way from `base` to the file `path` (which lies below it) exists as a
// symbolic link: it could lead out of `base`, so the path is refused like a ".." part.
bool CrossesLink(std::string_view base, std::string_view path);

// The part of `path` before its last separator ("" when there is none).
std::string FolderOf(std::string_view path);
// The part after it.
std::string NameOf(std::string_view path);

// True when the name ends in `extension` (".exe"), compared without case.
bool HasExtension(std::string_view name, std::string_view extension);
