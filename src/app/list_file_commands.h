// The commands on the files behind the selected lines: delete lines with or without their files,
// rename a line's file together with its related files, and drop the lines of files that have
// gone. Questions and error messages go through the prompt; deleted files go to the trash.
#pragma once

#include <string>
#include <string_view>
#include <vector>

class CListDocument;
class IUserPrompt;
class ITrash;

// Deletes the selected lines (their rows are name-cleared in the current box). With withFiles 1
// the user is asked first: yes deletes the files into the trash too, no only the lines, cancel
// nothing. A file that cannot be deleted (in use, or the trash refuses it) is reported and its
// line stays, deselected. When lines went, the rows of the remaining lines are renumbered to
// their list positions. The number of lines deleted. `trash` null means the platform's trash.
// The window shows the box summary after.
int DeleteSelectedLines(CListDocument& doc, int withFiles, IUserPrompt* prompt, ITrash* trash = nullptr);

// Moves the files of the selected lines into the trash and deletes their lines, renumbering the
// remaining rows as DeleteSelectedLines does. A file the trash did not take (or that another
// program holds) stays, and so does its line, deselected; its path is added to *refused. The
// number of lines deleted. The window's delete and the tool's trash command share it.
int TrashSelectedFiles(CListDocument& doc, ITrash* trash, std::vector<std::string>* refused);

// In-place renaming is offered in normal mode, on the first selected line.
bool CanStartRename(const CListDocument& doc);

// The end of an in-place edit of column 0 of `line`: renames the file in its folder to `newName`,
// takes its related files along and stores the new name in the row. false refuses the edit (an
// empty name, a name that is not a plain file name or does not fit a row, or a failed rename;
// each is reported with its reason). A new extension that is not a media type is allowed with a warning.
bool RenameLineFile(CListDocument& doc, int line, std::string_view newName, IUserPrompt* prompt);

// Deletes, from the last line to the first, every line (or every selected line) whose file no
// longer exists in a folder that is there; a line whose folder is missing (a drive or share that
// is away) stays. The number of lines deleted.
int RemoveMissingLines(CListDocument& doc, int selectedOnly);
