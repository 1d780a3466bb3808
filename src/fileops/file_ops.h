// Single-file operations the list commands and the related-file handling need, with the rules
// of the shell operations they stand for: a rename never replaces another file, while the silent
// copies and moves overwrite.
#pragma once

#include <string>

// True when something exists at the path (a file, a folder or a link).
bool PathExists(const std::string& path);

// Renames a file; false when it fails or when another file already has the new name. A rename
// that changes only the case of a name on a file system that ignores case is allowed.
bool RenameFile(const std::string& from, const std::string& to);

// Copies a file, replacing an existing target.
bool CopyFileOver(const std::string& from, const std::string& to);

// Moves a file, replacing an existing target; across file systems it copies and removes.
bool MoveFileOver(const std::string& from, const std::string& to);

// True when another program holds the file open so that it cannot be deleted (Windows sharing
// rules). Elsewhere an open file can always be deleted, so this is false.
bool IsFileInUse(const std::string& path);
