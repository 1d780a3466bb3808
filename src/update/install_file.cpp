/*
 * Writes update files so that each target holds either its old or its new contents. InstallCopy
 * streams the source into a sibling file made by CreateFreshFile, pushes it to disk with
 * CloseFlushed, swaps it in with ReplaceFile, and deletes the sibling on any failure. Around that
 * sit helpers for an update run: file timestamps, a write probe of a folder, an owner-only scratch
 * folder that ScopedFolder removes again, and, on Windows, self-registration of COM components and
 * ending the processes that run a file about to be replaced.
 */
#include "update/install_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>
#include <vector>

#include "diag/debug_log.h"
#include "platform/paths.h"
#include "update/update_paths.h"

#if defined(_WIN32)
#include <io.h>
#include <sys/utime.h>
#include <windows.h>
#include <objbase.h>
#include <tlhelp32.h>
#else
#include <unistd.h>
#include <utime.h>
#endif

namespace fs = std::filesystem;

std::FILE* CreateFreshFile(const std::string& path) {
    std::error_code ec;
    fs::remove(path, ec);  // removes a link itself, never its target
    // The x flag makes the open fail if the name exists again by the time it runs, so the file
    // returned is always one this call created.
    return std::fopen(path.c_str(), "wbx");
}

bool CloseFlushed(std::FILE* file) {
    if (!file) return false;
    // fflush hands the stdio buffer to the system before the descriptor is synced, since syncing
    // first would miss bytes still in the buffer. The file is closed even when either step failed,
    // so the handle is never left open.
    bool ok = std::fflush(file) == 0;
#if defined(_WIN32)
    ok = ok && _commit(_fileno(file)) == 0;
#else
    ok = ok && fsync(fileno(file)) == 0;
#endif
    return std::fclose(file) == 0 && ok;
}

bool ReplaceFile(const std::string& from, const std::string& to) {
    std::error_code ec;
    fs::rename(from, to, ec);
    return !ec;
}

bool InstallCopy(const std::string& from, const std::string& to) {
    std::FILE* in = std::fopen(from.c_str(), "rb");
    if (!in) return false;
    const std::string temp = to + ".bnu";
    std::FILE* out = CreateFreshFile(temp);
    if (!out) {
        std::fclose(in);
        return false;
    }
    std::vector<char> buffer(64 * 1024);
    bool ok = true;
    std::size_t n;
    // A short write ends the loop at once. fread returning 0 ends it both at end of file and on a
    // read error, which ferror then tells apart.
    while (ok && (n = std::fread(buffer.data(), 1, buffer.size(), in)) > 0)
        ok = std::fwrite(buffer.data(), 1, n, out) == n;
    ok = ok && !std::ferror(in);
    std::fclose(in);
    // Called even when copying failed, so the output handle is always closed; the rename below
    // only happens once the bytes are on disk.
    ok = CloseFlushed(out) && ok;
    if (ok) ok = ReplaceFile(temp, to);
    // Also covers a failed rename, so no ".bnu" file is left beside the target.
    if (!ok) {
        std::error_code ec;
        fs::remove(temp, ec);
    }
    return ok;
}

bool SetModifiedTime(const std::string& path, uint32_t time) {
#if defined(_WIN32)
    _utimbuf times{static_cast<time_t>(time), static_cast<time_t>(time)};
    return _utime(path.c_str(), &times) == 0;
#else
    utimbuf times{static_cast<time_t>(time), static_cast<time_t>(time)};
    return utime(path.c_str(), &times) == 0;
#endif
}

namespace {

std::string RandomName(const char* prefix) {
    static thread_local std::mt19937_64 generator{std::random_device{}()};
    char text[64];
    std::snprintf(text, sizeof text, "%s%016llx", prefix, static_cast<unsigned long long>(generator()));
    return text;
}

}  // namespace

bool IsFolderWritable(const std::string& folder) {
    if (folder.empty()) return false;
    // EEXIST only means the random name was already taken, so a fresh name is tried, up to 8
    // times. Any other error means the folder refuses new files.
    for (int attempt = 0; attempt < 8; ++attempt) {
        const std::string probe = JoinPath(folder, RandomName(".tovalux-write-"));
        std::FILE* f = std::fopen(probe.c_str(), "wbx");
        if (!f) {
            if (errno == EEXIST) continue;
            return false;
        }
        std::fclose(f);
        std::error_code ec;
        fs::remove(probe, ec);
        return true;
    }
    return false;
}

std::string MakePrivateFolder(const std::string& parent) {
    for (int attempt = 0; attempt < 16; ++attempt) {
        const std::string path = JoinPath(parent, RandomName("tovalux-update-"));
        std::error_code ec;
        // create_directory returns false for a name that already exists, so only a folder made by
        // this call is used. After 16 taken names the result is the empty string.
        if (!fs::create_directory(path, ec) || ec) continue;  // taken (or a link): another name
        // Replacing the mode with owner_all leaves group and others with no access, whatever the
        // umask gave the new folder.
        fs::permissions(path, fs::perms::owner_all, fs::perm_options::replace, ec);
        return path;
    }
    return {};
}

ScopedFolder::~ScopedFolder() {
    if (m_path.empty()) return;
    std::error_code ec;
    fs::remove_all(m_path, ec);
}

bool IsSelfRegisteringComponent(const std::string& path) {
    return HasExtension(path, ".ocx") || HasExtension(path, ".ax") || HasExtension(path, ".dll");
}

#if defined(_WIN32)

bool RegisterComponent(const std::string& path, const char* logName) {
    // CoUninitialize runs below only when this call succeeded, which keeps COM initialization
    // balanced on this thread.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    bool ok = false;
    if (HMODULE module = LoadLibraryA(path.c_str())) {
        using RegisterFn = HRESULT(__stdcall*)();
        auto reg = reinterpret_cast<RegisterFn>(reinterpret_cast<void*>(GetProcAddress(module, "DllRegisterServer")));
        // A library without the DllRegisterServer export counts as a failure, and the module is
        // unloaded either way.
        ok = reg && SUCCEEDED(reg());
        FreeLibrary(module);
    }
    if (SUCCEEDED(com)) CoUninitialize();
    if (!ok) DebugLog(logName, "Dist - Registration Failed:%s", path.c_str());
    return ok;
}

void EndRunningProgram(const std::string& path) {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return;
    PROCESSENTRY32 entry{};
    entry.dwSize = sizeof entry;
    const DWORD self = GetCurrentProcessId();
    // Walks a snapshot of all processes and skips this one, so the updater never ends itself;
    // processes that cannot be opened with these rights are skipped too.
    for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry)) {
        if (entry.th32ProcessID == self) continue;
        HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE | SYNCHRONIZE, FALSE,
                                     entry.th32ProcessID);
        if (!process) continue;
        char image[MAX_PATH * 2] = {};
        DWORD size = sizeof image;
        if (QueryFullProcessImageNameA(process, 0, image, &size) && SamePath(image, path)) {
            TerminateProcess(process, 0);
            // Waits up to 5 seconds for the process to exit, so its file is released before
            // replacement.
            WaitForSingleObject(process, 5000);
        }
        CloseHandle(process);
    }
    CloseHandle(snapshot);
}

#else

bool RegisterComponent(const std::string& path, const char* logName) {
    DebugLog(logName, "Dist - Registration skipped:%s", path.c_str());
    return true;
}

void EndRunningProgram(const std::string&) {}

#endif
