// Replacing the box set of a data folder as one step. The new set is written into a sibling
// staging folder, which gets a mark file last; the live folder is renamed aside (the retired
// folder), the staging folder takes its name, and the entries of the old folder that are not
// part of the box set (a user's notes, sub-folders) are moved over into the new one. Whatever
// point a crash stops this at, the folders on disk tell which complete set is valid, and
// RecoverFolderSwap finishes or undoes the swap.
//
// A folder is only ever deleted when it carries the mark, and then only the set's own files in
// it: a folder that a person made, even under one of these names, is never deleted.
#pragma once

#include <cstdio>
#include <string>

std::string StagingFolderOf(const std::string& folder);  // "<folder>.tovalux-staging"
std::string RetiredFolderOf(const std::string& folder);  // "<folder>.tovalux-retired"
// Where a folder found under the staging or retired name that cannot be cleaned is moved to:
// "<folder>.tovalux-kept-N", the first N from 1 that is free.
std::string KeptFolderOf(const std::string& folder, int n);

// Row files are "ncrow" plus the box's number and ".ncm".
inline constexpr const char* kRowFilePrefix = "ncrow";
bool IsRowFileName(const std::string& name);

// The mark file that a save writes last into its staging folder: a complete box set made by the
// store. Its text carries an id new with every save.
inline constexpr const char* kSetMarkName = "tovalux-set.mark";

// True for the names of the box set's own files: the box list, the row files, the mark, and
// the ".tmp" files of interrupted single-file writes of these.
bool IsSetFileName(const std::string& name, const std::string& listName);

// The mark's text ("" when the folder carries no valid mark).
std::string ReadSetMark(const std::string& folder);
bool HasSetMark(const std::string& folder);
// Writes a mark with a fresh id and flushes it and the folder to the disk.
bool WriteSetMark(const std::string& folder);

// Deletes a set folder: the set's own files in it, then the folder when nothing else is left.
// True when the folder is gone.
bool RemoveSetFolder(const std::string& folder, const std::string& listName);
// Moves every entry of `from` that is not a set file into `to`, never over an entry of the
// same name. True when all went.
bool CarryOtherEntries(const std::string& from, const std::string& to, const std::string& listName);
// Makes the name free for a swap: a marked folder is removed as a set folder; what is left, or a
// folder without the mark, is renamed to the first free "kept" name. True when the name is free.
bool FreeSwapName(const std::string& path, const std::string& live, const std::string& listName);

// Renames a folder or file; fails rather than replace an existing `to`.
bool RenameNoReplace(const std::string& from, const std::string& to);

// Brings the folders back to one live folder. Only marked staging and retired folders count:
// - live missing, retired and staging there: the swap stopped between its two renames, after
//   the staging folder was complete; it is finished;
// - live missing, only the retired folder there: it is put back;
// - live and retired there: the swap finished; the other entries still in the retired folder
//   are carried over, then it is removed;
// - live and staging there: the staging folder is a save that never swapped; it is removed.
// False when a step of that failed (the caller reads whatever the live folder holds).
// Changes folders: call it only while holding the data folder's lock.
bool RecoverFolderSwap(const std::string& folder, const std::string& listName);

// The folder that holds the valid set, found without changing anything (for a load without the
// lock): the live folder, or while a swap is between its renames the staging or retired folder
// that RecoverFolderSwap would make live.
std::string FolderHoldingTheSet(const std::string& folder);

// The folder the swap works on: the folder itself, or the folder a link of that name points to
// (so the link stays a link and the swap happens beside its target). Works for dangling links.
std::string SwapTargetOf(const std::string& folder);

// Flushes a written stream to the disk; false on any write error.
bool FlushToDisk(std::FILE* file);
// Makes the folder's entries (new files, renames) durable; best effort where that has no meaning.
void SyncFolder(const std::string& folder);
// The folder holding `path` ("." for a bare name).
std::string ParentFolderOf(const std::string& path);
