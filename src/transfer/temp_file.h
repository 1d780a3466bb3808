// A new file written for the user is first a temporary file in the folder it is meant for, with a
// short name of its own (".tvx-XXXXXX.part", so a name near the file system's limit still fits),
// created exclusively and never through a link, so nothing already there is written through. It
// takes the final name only once complete; until then the old file of that name is untouched.
#pragma once

#include <functional>
#include <string>
#include <string_view>

// A freshly created, empty temporary file, open for writing.
struct TempFile {
    std::string path;
    int fd = -1;  // owned by whoever takes it
};

// Names tried for the temporary file (tests hand their own); null means random names.
using TempNameSource = std::function<std::string()>;

// Creates a temporary file in `folder`. false (with errno kept) when none could be created.
bool CreateTempFileIn(const std::string& folder, TempFile* out, const TempNameSource& names = {});

// True for a name the temporary files take (a leftover of an interrupted run).
bool IsTempFileName(std::string_view name);

enum class CommitResult { kDone, kTargetExists, kFailed };

// Gives the complete temporary file its final name. With `replace` an existing target is
// replaced in one step; without it an existing target is never replaced (kTargetExists). The
// temporary file stays where it was unless kDone.
CommitResult CommitTempFile(const std::string& temp, const std::string& target, bool replace);

// Renames a file without ever replacing another one (kTargetExists when one is there); with
// `replace`, replaces it. For moves inside one file system.
CommitResult RenameInto(const std::string& from, const std::string& to, bool replace);
