// Replacing a folder's whole content as one step: the new content is written into a sibling
// folder ("<folder>.new"), the live folder is renamed aside ("<folder>.old"), the new one takes
// its name and the old one is removed. Whatever point a crash stops this at, the folders left on
// disk tell which complete set is valid, and RecoverFolderSwap finishes or undoes the swap.
#pragma once

#include <cstdio>
#include <string>

std::string StagingFolderOf(const std::string& folder);  // "<folder>.new"
std::string RetiredFolderOf(const std::string& folder);  // "<folder>.old"

// Brings the three folders back to one live folder:
// - live and staging both there: the staging folder is an unfinished save; it is removed;
// - live missing, retired and staging there: the swap stopped between its two renames, after
//   the staging folder was complete; it is finished;
// - live and retired there: the swap finished but the old folder was not removed yet;
// - only retired there: the old folder is put back.
// False when a step of that failed (the caller reads whatever the live folder holds).
bool RecoverFolderSwap(const std::string& folder);

// The folder the swap works on: the folder itself, or the folder a link of that name points to
// (so the link stays a link and the swap happens beside its target). Works for dangling links.
std::string SwapTargetOf(const std::string& folder);

// Flushes a written stream to the disk; false on any write error.
bool FlushToDisk(std::FILE* file);
// Makes the folder's entries (new files, renames) durable; best effort where that has no meaning.
void SyncFolder(const std::string& folder);
// The folder holding `path` ("." for a bare name).
std::string ParentFolderOf(const std::string& path);
