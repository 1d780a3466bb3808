/*
 * Runs the update check for the main package and, when that check stops at kStateUpdating, fetches
 * the update module and starts it. iUpdatePack returns early without a server, a key or a writable
 * program folder. Otherwise it opens one client per package through Open, which points "M" at that
 * package's folder, and waits on each client with AwaitState under one deadline. The platform
 * sections supply the package paths, the default setup and the detached launcher.
 * RunWeeklyUpdateCheck decides from the stored time whether to run at all, and what the caller
 * should store and do afterwards.
 */
#include "update/update_run.h"

#include <algorithm>
#include <filesystem>
#include <thread>

#include "app/user_prompt.h"
#include "diag/debug_log.h"
#include "platform/paths.h"
#include "update/install_file.h"
#include "update/update_frame.h"
#include "update/update_owner.h"

#if defined(_WIN32)
#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>
#else
#include <QStandardPaths>
#include <spawn.h>
extern char** environ;
#endif

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kLog = "debug.log";

// Lets the owner handle pending events before each sleep, so the window of the waiting thread
// stays responsive while it polls.
void Pause(IUpdateOwner* owner, int ms) {
    if (owner) owner->DispatchPending();
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Configures and connects one client; false when it is not connected.
bool Open(CFerrun& client, const UpdateRunSetup& setup, IUpdateOwner* owner, const std::string& mainFolder) {
    client.SetLimits(setup.limits);
    client.SetOwner(owner);
    // iSetSize must return exactly 1; any other value ends the setup before a connection is tried.
    if (client.iSetSize(kUpdateSendBlock, kUpdateRecvBlock, kUpdateSendSlots, kUpdateRecvSlots) != 1) return false;
    UpdateFolderTable folders = setup.folders;
    folders.main = mainFolder;  // made only when a file is written into it
    client.SetFolders(folders);
    client.SetPublicKey(setup.publicKey);
    return client.iConnect(setup.server.c_str(), setup.port, 0) == 1 && client.bIsConnected();
}

// Polls every 10 ms until the client's state reaches `wanted`; false when it fails first (a
// negative state, or the connection gone with the worker done) or the deadline passes.
bool AwaitState(const CFerrun& client, int wanted, Clock::time_point deadline, IUpdateOwner* owner,
                const char* lateText) {
    for (;;) {
        const int state = client.iGetState();
        // Failure is checked before success, so a failed client never counts as having reached the
        // wanted state.
        if (client.bFailed() || state < 0) return false;
        if (state >= wanted) return true;
        // The worker sets its last state before it ends, so a state read after the end is final.
        if (!client.bIsConnected() && client.bWorkerEnded()) return !client.bFailed() && client.iGetState() >= wanted;
        // The deadline is checked after the state, so a state reached right at the deadline still
        // counts.
        if (Clock::now() > deadline) {
            DebugLog(kLog, "%s", lateText);
            return false;
        }
        Pause(owner, 10);
    }
}

}  // namespace

#if defined(_WIN32)

std::string MainPackageFolder(const std::string& programFiles) {
    return JoinPath(programFiles, "Orvento\\Tovalux\\darazuda");
}
std::string ModulePackageFolder(const std::string& programFiles) {
    return JoinPath(programFiles, "Orvento\\tovalux\\system");
}
std::string ExpectedProgramPath(const std::string& programFiles) {
    return JoinPath(MainPackageFolder(programFiles), "tovalux_dx.exe");
}
std::string ModuleProgramPath(const std::string& programFiles) {
    return JoinPath(programFiles, "Orvento\\tovalux\\system\\frunmod.exe");
}

namespace {
std::string SpecialFolder(int csidl, const char* fallback) {
    char path[MAX_PATH] = {};
    // When the shell call fails, the fallback is used; the desktop's fallback is an empty string.
    return SHGetSpecialFolderPathA(nullptr, path, csidl, FALSE) ? std::string(path) : std::string(fallback);
}
}  // namespace

UpdateRunSetup DefaultUpdateRunSetup(const std::string& programPath) {
    UpdateRunSetup s;
    s.server = UpdateServerAddress();
    s.port = UpdateServerPort();
    s.publicKey = UpdateSigningKey();
    s.programPath = programPath;
    s.folders.programFiles = SpecialFolder(CSIDL_PROGRAM_FILES, "C:\\Program Files");
    char path[MAX_PATH] = {};
    s.folders.system = GetSystemDirectoryA(path, MAX_PATH) ? std::string(path) : std::string("C:\\Windows\\System");
    const DWORD n = GetTempPathA(MAX_PATH, path);
    // GetTempPathA returns the length written, or a larger size when the buffer is too small, so
    // only 0 < n < MAX_PATH is used. The loop below strips trailing backslashes but stops at three
    // characters: "C:\" stays a root, while "C:\Users\x\Temp\" becomes "C:\Users\x\Temp".
    s.folders.temp = n > 0 && n < MAX_PATH ? std::string(path, n) : std::string("C:\\temp");
    while (s.folders.temp.size() > 3 && s.folders.temp.back() == '\\') s.folders.temp.pop_back();
    s.folders.desktop = SpecialFolder(CSIDL_DESKTOP, "");
    s.startProgram = StartDetachedProgram;
    return s;
}

bool StartDetachedProgram(const std::string& program, const std::string& commandLine) {
    const auto r = reinterpret_cast<INT_PTR>(
        ShellExecuteA(nullptr, "open", program.c_str(), commandLine.c_str(), nullptr, SW_SHOWNORMAL));
    // ShellExecuteA reports success with a value above 32; smaller values are error codes.
    return r > 32;
}

#else

// Off Windows "P" is the installation prefix: the program is prefix/bin/tovalux, and the update
// module, a program the user does not start, lives in prefix/libexec/tovalux.
std::string MainPackageFolder(const std::string& programFiles) { return programFiles; }
std::string ModulePackageFolder(const std::string& programFiles) { return JoinPath(programFiles, "libexec/tovalux"); }
std::string ExpectedProgramPath(const std::string& programFiles) { return JoinPath(programFiles, "bin/tovalux"); }
std::string ModuleProgramPath(const std::string& programFiles) {
    return JoinPath(ModulePackageFolder(programFiles), "frunmod");
}

UpdateRunSetup DefaultUpdateRunSetup(const std::string& programPath) {
    UpdateRunSetup s;
    s.server = UpdateServerAddress();
    s.port = UpdateServerPort();
    s.publicKey = UpdateSigningKey();
    s.programPath = programPath;
    s.folders.programFiles = UpdateInstallPrefix();
    s.folders.system = JoinPath(UpdateInstallPrefix(), "lib");
    std::error_code ec;
    s.folders.temp = std::filesystem::temp_directory_path(ec).string();
    // The fallback covers both an error and an empty result. The loop below drops trailing slashes
    // but keeps a lone "/".
    if (ec || s.folders.temp.empty()) s.folders.temp = "/tmp";
    while (s.folders.temp.size() > 1 && s.folders.temp.back() == '/') s.folders.temp.pop_back();
    s.folders.desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation).toLocal8Bit().toStdString();
    s.startProgram = StartDetachedProgram;
    return s;
}

bool StartDetachedProgram(const std::string& program, const std::string& commandLine) {
    // A file arrives without the right to run it; the update module's signed file gets it here.
    std::error_code ec;
    // Execute rights are added for owner, group and others. A failure to add them is not reported
    // here; only the spawn result decides the return value.
    std::filesystem::permissions(program,
                                 std::filesystem::perms::owner_exec | std::filesystem::perms::group_exec |
                                     std::filesystem::perms::others_exec,
                                 std::filesystem::perm_options::add, ec);
    std::string path = program, arg = commandLine;
    // argv holds the program path as argv[0] and the whole command line as one argument, ending in
    // the null entry posix_spawn requires. Copies are used because argv needs non-const pointers.
    char* argv[] = {path.data(), arg.data(), nullptr};
    pid_t pid;
    return posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ) == 0;
}

#endif

std::string ModuleCommandLine(const std::string& server, int port, const std::string& programPath) {
    char text[1024];
    // The field after the leading 1 is always 0. For server "srv" and port 8000, the text begins
    // "1|0|srv:8000|". snprintf cuts any text past 1023 characters.
    std::snprintf(text, sizeof text, "1|%d|%s:%d|%s|%s", 0, server.c_str(), port, kMainPackage, programPath.c_str());
    return text;
}

int iUpdatePack(const UpdateRunSetup& setup, IUpdateOwner* owner, IUserPrompt* prompt) {
    if (setup.server.empty() || setup.port <= 0 || setup.port > 65535) {
        DebugLog(kLog, "Update check skipped: this build names no update server");
        return kUpdateSkipped;
    }
    // An all-zero key means the build names none, and no signed list could verify with it, so
    // nothing is attempted.
    if (std::all_of(setup.publicKey.begin(), setup.publicKey.end(), [](uint8_t b) { return b == 0; })) {
        DebugLog(kLog, "Update check skipped: this build names no update signing key, so no update could be installed");
        return kUpdateSkipped;
    }
    // Files installed by the system's package manager are that manager's to replace.
    const std::string programFolder = FolderOf(setup.programPath);
    if (!IsFolderWritable(programFolder)) {
        DebugLog(kLog, "Update check skipped: %s is not writable by this user (the package manager owns these files); nothing installed",
                 programFolder.c_str());
        return kUpdateSkipped;
    }
    // One deadline covers both packages, so time spent on the main package is taken from the
    // module's wait.
    const auto deadline = Clock::now() + setup.wholeRun;
    const std::string& programFiles = setup.folders.programFiles;

    CFerrun main;
    if (!Open(main, setup, owner, MainPackageFolder(programFiles))) return kUpdateFailed;
    // The program path is compared only after the main client has connected. A mismatch shows the
    // stop prompt when a prompt is given.
    if (!SamePath(setup.programPath, ExpectedProgramPath(programFiles))) {
        if (prompt) prompt->Ask("Invalid Program Path!!", "Tovalux Media Indexer", PromptButtons::kOk, PromptIcon::kStop);
        return kUpdateInvalidPath;
    }
    if (main.iStartUpdate(kMainPackage, 0) <= 0) return kUpdateFailed;
    if (!AwaitState(main, CFerrun::kStateUpdating, deadline, owner, "Update check ended: no answer within the time limit"))
        return kUpdateFailed;
    // A state already past kStateUpdating gives kUpdateNothingToDo. Otherwise the main client is
    // stopped before the module client is opened.
    if (main.iGetState() > CFerrun::kStateUpdating) return kUpdateNothingToDo;
    main.Stop();
    if (setup.checkOnly) return kUpdateAvailable;

    CFerrun module;
    if (!Open(module, setup, owner, ModulePackageFolder(programFiles))) return kUpdateFailed;
    if (module.iStartUpdate(kModulePackage, 1) <= 0) return kUpdateFailed;
    // The module client has to reach kStateComplete, not just kStateUpdating, before its program
    // is started.
    if (!AwaitState(module, CFerrun::kStateComplete, deadline, owner,
                    "Update check ended: the update module did not arrive within the time limit"))
        return kUpdateFailed;
    const std::string program = ModuleProgramPath(programFiles);
    const std::string commandLine = ModuleCommandLine(setup.server, setup.port, setup.programPath);
    // A setup without startProgram counts as a failed start.
    if (!setup.startProgram || !setup.startProgram(program, commandLine)) {
        DebugLog(kLog, "Update module did not start: %s", program.c_str());
        return kUpdateFailed;
    }
    return kUpdateModuleStarted;
}

WeeklyCheckOutcome RunWeeklyUpdateCheck(uint32_t programRebirth, std::time_t now, const UpdateRunSetup& setup,
                                        IUpdateOwner* owner, IUserPrompt* prompt) {
    WeeklyCheckOutcome out;
    const int64_t now64 = static_cast<int64_t>(now);
    // The time is logged as its low and high 32-bit halves, each printed as a signed int.
    DebugLog(kLog, "tzLastUpdate:%d,%d", static_cast<int>(static_cast<uint32_t>(now64)),
             static_cast<int>(static_cast<uint32_t>(static_cast<uint64_t>(now64) >> 32)));
    // With programRebirth 1,000,000, a now of 1,604,800 returns without running, while 1,604,801
    // runs. A stored 0 makes any time past 604,800 run.
    if (now64 - static_cast<int64_t>(programRebirth) <= kUpdateCheckInterval) return out;
    out.bRan = true;
    out.iResult = iUpdatePack(setup, owner, prompt);
    DebugLog(kLog, "iUpdatePack:%d", out.iResult);
    // Results 1, -2 and 0 store now as the new rebirth. Results -1, -3 and 2 leave it, so the next
    // call runs again. Only the low 32 bits of now are kept.
    if (out.iResult == kUpdateModuleStarted || out.iResult == kUpdateNothingToDo || out.iResult == kUpdateFailed) {
        out.bWriteRebirth = true;
        out.tNewRebirth = static_cast<uint32_t>(now64);
    }
    out.bEndProgram = out.iResult == kUpdateModuleStarted;
    // Only result 0 shows the warning, and the prompt is passed on even when null.
    if (out.iResult == kUpdateFailed)
        ShowWarning(prompt,
                    "프로그램 업데이트가 정상적으로 완료 되지 않았습니다.\n실행중 문제가 발생할 수 있습니다.\n"
                    "프로그램을 다시 설치하시기를 권장드립니다.",
                    "토발룩스 미디어 인덱서");
    return out;
}
