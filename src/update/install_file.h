// Putting received files in place so that an interrupted update leaves the old file or the new
// one, never half of one: every file is written beside its target, flushed to the disk and
// renamed over the target in one step.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// Opens a new, empty file for binary writing. Whatever stood at the path is removed first and
// the file is created exclusively, so a link planted there is never followed. Null on failure.
std::FILE* CreateFreshFile(const std::string& path);

// Flushes the file to the disk and closes it; false when the flush or the close failed.
bool CloseFlushed(std::FILE* file);

// Renames `from` over `to` in one step (replacing `to`); false when it fails.
bool ReplaceFile(const std::string& from, const std::string& to);

// Copies `from` into a new file beside `to` (`to` + ".bnu") and renames it over `to`. false,
// with the temporary file removed, when any step fails.
bool InstallCopy(const std::string& from, const std::string& to);

// Sets the file's modification time (seconds since 1970 UTC).
bool SetModifiedTime(const std::string& path, uint32_t time);

// True when the user can create files in the folder (tried, not guessed from permission bits).
bool IsFolderWritable(const std::string& folder);

// A new folder of this process's own under `parent`, readable only by the user; "" on failure.
std::string MakePrivateFolder(const std::string& parent);

// Removes a folder with everything in it when it goes out of scope.
class ScopedFolder {
public:
    explicit ScopedFolder(std::string path) : m_path(std::move(path)) {}
    ~ScopedFolder();
    ScopedFolder(const ScopedFolder&) = delete;
    ScopedFolder& operator=(const ScopedFolder&) = delete;
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

// Components (".ocx", ".ax", ".dll") register themselves on Windows.
bool IsSelfRegisteringComponent(const std::string& path);

// Windows: loads the component and calls its DllRegisterServer; true when that succeeded.
// Elsewhere there is no component registry: the line "Dist - Registration skipped:%s" is logged
// and the result is true.
bool RegisterComponent(const std::string& path, const char* logName);

// Windows: ends every running process started from this program file, so the file can be
// replaced. Elsewhere a running program's file can be replaced by a rename, so nothing is done.
void EndRunningProgram(const std::string& path);
