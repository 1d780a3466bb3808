// Whether a folder is the top of a mounted file system, and whether a folder is empty: together
// they tell a drive that is away (its mount folder left behind, empty) from files deleted.
#pragma once

#include <string>

// True when the folder's file system differs from its parent's (a drive, share or bind mount
// sits there). False when either status cannot be read, and on Windows, where a drive that is
// away takes its folders with it.
bool IsMountPoint(const std::string& folder);

// True when the folder can be read and holds no entry besides "." and "..".
bool IsEmptyFolder(const std::string& folder);
