// The weekly update check the program runs at start, and the update run beneath it.
//
// How the program calls it, while its main window is being created (before the window shows):
//
//     UpdateRunSetup setup = DefaultUpdateRunSetup(QCoreApplication::applicationFilePath().toLocal8Bit().toStdString());
//     const WeeklyCheckOutcome out = RunWeeklyUpdateCheck(programRebirth, std::time(nullptr), setup, &owner, &prompt);
//     if (out.bWriteRebirth) write "program_rebirth" = out.tNewRebirth (settings);
//     if (out.bEndProgram) end the program now: the window does not open (the update module runs);
//     otherwise go on.
//
// `programRebirth` is the "program_rebirth" settings value (0 when missing). `owner` (see
// update_owner.h) receives the client's notices on the client's threads: a Qt owner posts them to
// its window (QMetaObject::invokeMethod with Qt::QueuedConnection) and handles pending events in
// DispatchPending (QCoreApplication::processEvents), which the check calls between its polls.
// `prompt` shows the two messages of the check: the reinstall message after result 0 and
// "Invalid Program Path!!" (PromptIcon::kStop). Both may be null. The call blocks for the whole
// check: the main package's check ends within FerrunLimits::listExchange (30 s) whatever the
// server does, the update module's download when it slows below FerrunLimits::minBytesPerSecond,
// and the whole run within UpdateRunSetup::wholeRun. The check writes "tzLastUpdate:%d,%d" and
// "iUpdatePack:%d" to "debug.log" itself.
#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>

#include "update/ferrun.h"
#include "update/update_paths.h"

class IUpdateOwner;
class IUserPrompt;

// Results of the update run.
inline constexpr int kUpdateModuleStarted = 1;  // the update module runs; the program ends
inline constexpr int kUpdateFailed = 0;         // the user is told to reinstall
inline constexpr int kUpdateInvalidPath = -1;   // the program is not where it is installed
inline constexpr int kUpdateNothingToDo = -2;   // every file is current
inline constexpr int kUpdateSkipped = -3;       // no server or key in this build, or the program's folder is not the user's to write
inline constexpr int kUpdateAvailable = 2;      // a check alone (UpdateRunSetup::checkOnly) found a file that differs

// Seconds after the last check before the next one.
inline constexpr int64_t kUpdateCheckInterval = 604800;

inline constexpr const char* kMainPackage = "tovalux_dx";
inline constexpr const char* kModulePackage = "frunmod";

struct UpdateRunSetup {
    std::string server;  // empty: the check is skipped
    int port = 0;
    // "P", "S", "T" and "K"; the run sets "M" for each package from "P".
    UpdateFolderTable folders;
    std::string programPath;  // the running program's full path
    // The key every package's signed list must verify with (all zeros: none; the check is skipped).
    UpdatePublicKey publicKey{};
    // Only find out whether an update is due: nothing is fetched, installed or started.
    bool checkOnly = false;
    FerrunLimits limits;
    // The whole run ends after this, whatever the server does.
    std::chrono::milliseconds wholeRun{std::chrono::minutes(15)};
    // Starts the update module with its command line; true when it started. Tests replace it.
    std::function<bool(const std::string& program, const std::string& commandLine)> startProgram;
};

// The build's server address and port, the platform's folders and the process launcher.
UpdateRunSetup DefaultUpdateRunSetup(const std::string& programPath);

// The build settings alone (address "" and port 0 when the build names no server, an all-zero
// key when it names none or one that is not 64 hex digits).
std::string UpdateServerAddress();
int UpdateServerPort();
UpdatePublicKey UpdateSigningKey();
// The installation prefix of this build ("P" off Windows).
std::string UpdateInstallPrefix();

// The package folders below "P": the main program's and the update module's.
std::string MainPackageFolder(const std::string& programFiles);
std::string ModulePackageFolder(const std::string& programFiles);
// Where the running program has to be for the update to be its own, and the module's program.
std::string ExpectedProgramPath(const std::string& programFiles);
std::string ModuleProgramPath(const std::string& programFiles);
// "1|0|server:port|tovalux_dx|program path".
std::string ModuleCommandLine(const std::string& server, int port, const std::string& programPath);

// Starts a program with one argument, not waiting for it; true when it started.
bool StartDetachedProgram(const std::string& program, const std::string& commandLine);

// The update run: asks the server about the main package; when a file of it differs, fetches
// and installs the update module and starts it. Returns one of the results above.
int iUpdatePack(const UpdateRunSetup& setup, IUpdateOwner* owner, IUserPrompt* prompt);

struct WeeklyCheckOutcome {
    bool bRan = false;           // the last check was more than seven days ago
    int iResult = 0;             // the update run's result, when it ran
    bool bWriteRebirth = false;  // store tNewRebirth as "program_rebirth"
    uint32_t tNewRebirth = 0;
    bool bEndProgram = false;    // result 1: the program ends before its window opens
};

// Runs the update run when more than seven days have passed since `programRebirth`; shows the
// reinstall message after result 0. A failed run stores the time too, so a server that fails
// (or holds the start up to the run's time limits) is tried again only a week later.
WeeklyCheckOutcome RunWeeklyUpdateCheck(uint32_t programRebirth, std::time_t now, const UpdateRunSetup& setup,
                                        IUpdateOwner* owner, IUserPrompt* prompt);
