// The weekly update check end to end: the main package's check against the test update server,
// the update module fetched, installed and started, and the results the program acts on.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "app/recording_prompt.h"
#include "update/file_helpers.h"
#include "update/log_capture.h"
#include "update/recording_owner.h"
#include "update/update_run.h"
#include "update/update_test_server.h"

using namespace update_testing;
using namespace testing_support;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// The served files and the local program all carry this time, so only the size of the served copy
// decides whether the 'U' rule finds an update due.
constexpr uint32_t kListedTime = 1600000000;
constexpr std::time_t kNow = 1700000000;
// Expected text of the prompt shown when the server answers with an error message.
constexpr const char* kReinstall =
    "프로그램 업데이트가 정상적으로 완료 되지 않았습니다.\n실행중 문제가 발생할 수 있습니다.\n"
    "프로그램을 다시 설치하시기를 권장드립니다.";

// One call the run made to start a program, recorded instead of starting a process.
struct Started {
    std::string program;
    std::string commandLine;
};

class UpdateRunTest : public ::testing::Test {
protected:
    // The server signs package lists with the secret key and the client checks them with the
    // public one, so each test gets its own key pair. The program sits at the place
    // ExpectedProgramPath gives for the pf folder. The module package serves one 'U' file for the
    // main folder key, with the same time as the program.
    void SetUp() override {
        ASSERT_TRUE(MakeUpdateKeyPair(&publicKey, &secretKey));
        server.SetSigningKey(secretKey);
        for (const char* f : {"pf/bin", "sys", "tmp", "desk", "pkg-main", "pkg-module"})
            fs::create_directories(root.path() / f);
        program = root.file("pf/bin/tovalux");
        WriteFile(program, "program v1");
        ASSERT_TRUE(SetTime(program, kListedTime));
        WriteFile(root.file("pkg-module/frunmod"), "update module");
        ASSERT_TRUE(SetTime(root.file("pkg-module/frunmod"), kListedTime));
        server.AddPackage(kModulePackage, root.file("pkg-module"), {{'U', 'M', "", "frunmod", "frunmod"}});
    }

    // The main package lists the program; its served copy says `content`.
    void MainPackage(const std::string& content) {
        WriteFile(root.file("pkg-main/tovalux"), content);
        // Same time as the local program: "program v1" matches it in size and needs nothing, while
        // a longer text differs in size and makes an update due.
        ASSERT_TRUE(SetTime(root.file("pkg-main/tovalux"), kListedTime));
        server.AddPackage(kMainPackage, root.file("pkg-main"), {{'U', 'M', "bin", "tovalux", "tovalux"}});
    }

    // Limits are cut to seconds or less and pauses to zero so that failing cases end quickly.
    // startProgram records the call and reports success, so no process is ever started.
    UpdateRunSetup MakeSetup() {
        UpdateRunSetup s;
        s.server = "127.0.0.1";
        s.port = server.port();
        s.folders.programFiles = root.file("pf");
        s.folders.system = root.file("sys");
        s.folders.temp = root.file("tmp");
        s.folders.desktop = root.file("desk");
        s.programPath = program;
        s.publicKey = publicKey;
        s.limits.socket.connect = 1000ms;
        s.limits.socket.send = 1000ms;
        s.limits.socket.receiveIdle = 2000ms;
        s.limits.socket.threadStop = 2000ms;
        s.limits.socket.settle = 0ms;
        s.limits.stopPause = 0ms;
        s.limits.workerStop = 2000ms;
        s.wholeRun = 10s;
        s.startProgram = [this](const std::string& p, const std::string& c) {
            started.push_back({p, c});
            return true;
        };
        return s;
    }

    // By default the last check lies eight days before kNow, beyond the seven-day interval, so the
    // check runs.
    WeeklyCheckOutcome Check(const UpdateRunSetup& setup, uint32_t lastCheck = kNow - 8 * 86400) {
        return RunWeeklyUpdateCheck(lastCheck, kNow, setup, &owner, &prompt);
    }

    LogCapture log;
    TempDir root;
    UpdateTestServer server;
    RecordingOwner owner;
    list_test::RecordingPrompt prompt;
    std::string program;
    std::vector<Started> started;
    UpdatePublicKey publicKey{};
    UpdateSecretKey secretKey{};
};

// Six days is within the interval, so nothing connects and no update is tried.
TEST_F(UpdateRunTest, CheckWithinSevenDaysTouchesNoNetwork) {
    MainPackage("program v2, larger");
    const WeeklyCheckOutcome out = Check(MakeSetup(), kNow - 6 * 86400);
    EXPECT_FALSE(out.bRan);
    EXPECT_FALSE(out.bWriteRebirth);
    EXPECT_FALSE(out.bEndProgram);
    EXPECT_EQ(server.Connections(), 0);
    EXPECT_TRUE(log.Has("tzLastUpdate:1700000000,0"));
    EXPECT_FALSE(log.Has("iUpdatePack"));
}

// The main package matches, so the module package is never asked for and no prompt appears. The
// current time is still stored.
TEST_F(UpdateRunTest, NothingToUpdateStoresTheTimeSilently) {
    MainPackage("program v1");
    const WeeklyCheckOutcome out = Check(MakeSetup());
    EXPECT_TRUE(out.bRan);
    EXPECT_EQ(out.iResult, kUpdateNothingToDo);
    EXPECT_TRUE(out.bWriteRebirth);
    EXPECT_EQ(out.tNewRebirth, static_cast<uint32_t>(kNow));
    EXPECT_FALSE(out.bEndProgram);
    EXPECT_TRUE(prompt.shown.empty());
    EXPECT_EQ(server.PackagesAsked(), (std::vector<std::string>{kMainPackage}));
    EXPECT_TRUE(started.empty());
    EXPECT_TRUE(log.Has("iUpdatePack:-2"));
}

// A size difference in the main package makes the run fetch the module package, install it under
// pf/libexec and start it. The program is then asked to end.
TEST_F(UpdateRunTest, ChangedProgramFetchesAndStartsTheUpdateModule) {
    MainPackage("program v2, larger");
    const UpdateRunSetup setup = MakeSetup();
    const WeeklyCheckOutcome out = Check(setup);
    EXPECT_EQ(out.iResult, kUpdateModuleStarted);
    EXPECT_TRUE(out.bWriteRebirth);
    EXPECT_TRUE(out.bEndProgram);
    EXPECT_TRUE(prompt.shown.empty());
    EXPECT_EQ(server.PackagesAsked(), (std::vector<std::string>{kMainPackage, kModulePackage}));
    // The main package is only compared; the program itself is left to the update module.
    EXPECT_EQ(Text(program), "program v1");
    const std::string module = root.file("pf/libexec/tovalux/frunmod");
    EXPECT_EQ(Text(module), "update module");
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].program, module);
    // The command line is pipe-separated and carries the server address with its port and the path
    // of the program to update.
    EXPECT_EQ(started[0].commandLine, "1|0|127.0.0.1:" + std::to_string(server.port()) + "|tovalux_dx|" + program);
    EXPECT_TRUE(log.Has("iUpdatePack:1"));
}

// A module that cannot be started makes the run fail while the program keeps running.
TEST_F(UpdateRunTest, ModuleThatDoesNotStartIsAFailure) {
    MainPackage("program v2, larger");
    UpdateRunSetup setup = MakeSetup();
    setup.startProgram = [](const std::string&, const std::string&) { return false; };
    const WeeklyCheckOutcome out = Check(setup);
    EXPECT_EQ(out.iResult, kUpdateFailed);
    EXPECT_FALSE(out.bEndProgram);
    // A failed run is tried again a week later, not at every start.
    EXPECT_TRUE(out.bWriteRebirth);
    EXPECT_EQ(out.tNewRebirth, static_cast<uint32_t>(kNow));
}

// The server's error number 5 reaches the owner negated as -5, alongside the reinstall prompt with
// an exclamation icon.
TEST_F(UpdateRunTest, ServerErrorShowsTheReinstallMessage) {
    MainPackage("program v1");
    server.SetFault(ServerFault::kErrorMessage, "5");
    const WeeklyCheckOutcome out = Check(MakeSetup());
    EXPECT_EQ(out.iResult, kUpdateFailed);
    EXPECT_TRUE(out.bWriteRebirth);
    EXPECT_FALSE(out.bEndProgram);
    ASSERT_EQ(prompt.shown.size(), 1u);
    EXPECT_EQ(prompt.shown[0].text, kReinstall);
    EXPECT_EQ(prompt.shown[0].title, "토발룩스 미디어 인덱서");
    EXPECT_EQ(prompt.shown[0].icon, PromptIcon::kExclamation);
    EXPECT_TRUE(owner.Saw({kUpdateErrorNotice, kUpdateErrorCode, -5}));
}

// These call iUpdatePack directly, past the weekly gate. The idle receive limit drops to 200ms so
// that a silent server ends the run well inside 3 seconds.
TEST_F(UpdateRunTest, ServerFailuresEndTheRunWithResultZero) {
    struct Case {
        const char* what;
        ServerFault fault;
    } cases[] = {
        {"closes after the list", ServerFault::kCloseAfterList},
        {"closes during the module", ServerFault::kCloseMidFile},
        {"never answers", ServerFault::kStall},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Package and fault are set again on each pass, since the fixture's one server serves
        // every case.
        MainPackage("program v2, larger");
        server.SetFault(c.fault);
        UpdateRunSetup setup = MakeSetup();
        setup.limits.socket.receiveIdle = 200ms;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(iUpdatePack(setup, &owner, &prompt), kUpdateFailed);
        EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
        EXPECT_TRUE(started.empty());
    }
}

// The idle limit stays at 2 seconds here, so only the 300ms whole-run limit can end a stalling
// server.
TEST_F(UpdateRunTest, WholeRunTimeLimitEndsAServerThatKeepsTheConnectionAlive) {
    MainPackage("program v1");
    server.SetFault(ServerFault::kStall);
    UpdateRunSetup setup = MakeSetup();
    setup.wholeRun = 300ms;
    EXPECT_EQ(iUpdatePack(setup, &owner, &prompt), kUpdateFailed);
    EXPECT_TRUE(log.Has("Update check ended: no answer within the time limit"));
}

TEST_F(UpdateRunTest, UnreachableServerIsAFailure) {
    UpdateRunSetup setup = MakeSetup();
    {
        // The listener closes at the end of this block, leaving a port nothing listens on, so the
        // connection fails.
        LoopbackListener closed;
        setup.port = closed.port();
    }
    EXPECT_EQ(iUpdatePack(setup, &owner, &prompt), kUpdateFailed);
}

// A program path other than the expected one is refused before any package is asked for. A
// stop-icon prompt is shown and no time is stored.
TEST_F(UpdateRunTest, ProgramOutsideItsInstalledPlaceIsInvalid) {
    MainPackage("program v2, larger");
    UpdateRunSetup setup = MakeSetup();
    setup.programPath = root.file("pf/bin/tovalux-copy");
    const WeeklyCheckOutcome out = Check(setup);
    EXPECT_EQ(out.iResult, kUpdateInvalidPath);
    EXPECT_FALSE(out.bWriteRebirth);
    ASSERT_EQ(prompt.shown.size(), 1u);
    EXPECT_EQ(prompt.shown[0].text, "Invalid Program Path!!");
    EXPECT_EQ(prompt.shown[0].title, "Tovalux Media Indexer");
    EXPECT_EQ(prompt.shown[0].icon, PromptIcon::kStop);
    EXPECT_TRUE(server.PackagesAsked().empty());
}

// With no server named, the check is skipped without a prompt and without storing a time.
TEST_F(UpdateRunTest, BuildWithoutAServerSkipsTheCheck) {
    UpdateRunSetup setup = MakeSetup();
    setup.server.clear();
    const WeeklyCheckOutcome out = Check(setup);
    EXPECT_EQ(out.iResult, kUpdateSkipped);
    EXPECT_FALSE(out.bWriteRebirth);
    EXPECT_TRUE(prompt.shown.empty());
    EXPECT_EQ(server.Connections(), 0);
    EXPECT_TRUE(log.Has("Update check skipped: this build names no update server"));
}

TEST_F(UpdateRunTest, ProgramFolderTheUserCannotWriteIsLeftToThePackageManager) {
    // Nobody, not even root, can create files in /proc.
    UpdateRunSetup setup = MakeSetup();
    // A program folder the user cannot write ends the check as skipped before any connection.
    setup.programPath = "/proc/tovalux";
    const WeeklyCheckOutcome out = Check(setup);
    EXPECT_EQ(out.iResult, kUpdateSkipped);
    EXPECT_TRUE(prompt.shown.empty());
    EXPECT_EQ(server.Connections(), 0);
    EXPECT_TRUE(log.Has("Update check skipped: /proc is not writable by this user"));
}

// Each case must end within 3 seconds with a failed result and a stored time, leaving the old
// program in place and nothing started. listExchange is cut to 500ms to bound the list exchange.
TEST_F(UpdateRunTest, HostileServersEndTheStartWithinTheirBoundsAndStartNothing) {
    struct Case {
        const char* what;
        ServerFault fault;
        SigningFault signing;
        bool moduleArrives;  // installed once, whole, before the fault was seen
    } cases[] = {
        {"trickle", ServerFault::kTrickle, SigningFault::kNone, false},
        {"flood", ServerFault::kFlood, SigningFault::kNone, false},
        {"end before the list", ServerFault::kEarlyEnd, SigningFault::kNone, false},
        {"error, then the module", ServerFault::kErrorThenFiles, SigningFault::kNone, false},
        {"the module twice", ServerFault::kRepeatFile, SigningFault::kNone, true},
        {"unsigned module", ServerFault::kNone, SigningFault::kUnsigned, false},
        {"module signed with another key", ServerFault::kNone, SigningFault::kOtherKey, false},
        {"module that is not the signed one", ServerFault::kNone, SigningFault::kWrongHash, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MainPackage("program v2, larger");
        server.SetFault(c.fault);
        server.SetSigningFault(c.signing);
        UpdateRunSetup setup = MakeSetup();
        setup.limits.listExchange = 500ms;
        const auto start = std::chrono::steady_clock::now();
        const WeeklyCheckOutcome out = Check(setup);
        EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
        EXPECT_EQ(out.iResult, kUpdateFailed);
        EXPECT_TRUE(out.bWriteRebirth);
        EXPECT_FALSE(out.bEndProgram);
        EXPECT_TRUE(started.empty());
        EXPECT_EQ(fs::exists(root.file("pf/libexec")), c.moduleArrives);  // no module, nor its folder
        EXPECT_EQ(Text(program), "program v1");
        // pf/libexec is removed so that a module installed in one case does not count in the next.
        fs::remove_all(root.file("pf/libexec"));
    }
}

// checkOnly compares the main package and reports kUpdateAvailable without asking for the module.
TEST_F(UpdateRunTest, CheckOnlyTellsAnUpdateIsDueAndFetchesNothing) {
    MainPackage("program v2, larger");
    UpdateRunSetup setup = MakeSetup();
    setup.checkOnly = true;
    EXPECT_EQ(iUpdatePack(setup, &owner, &prompt), kUpdateAvailable);
    EXPECT_EQ(server.PackagesAsked(), (std::vector<std::string>{kMainPackage}));
    EXPECT_TRUE(started.empty());
    EXPECT_FALSE(fs::exists(root.file("pf/libexec")));
}

TEST_F(UpdateRunTest, BuildWithoutASigningKeySkipsTheCheck) {
    UpdateRunSetup setup = MakeSetup();
    // With the public key reset, the check is skipped before connecting and no time is stored.
    setup.publicKey = UpdatePublicKey{};
    const WeeklyCheckOutcome out = Check(setup);
    EXPECT_EQ(out.iResult, kUpdateSkipped);
    EXPECT_FALSE(out.bWriteRebirth);
    EXPECT_EQ(server.Connections(), 0);
    EXPECT_TRUE(log.Has("Update check skipped: this build names no update signing key"));
}

// Defaults come from the build's server address, port, signing key and install prefix. The system
// folder is the prefix plus /lib, and the temp folder has no trailing slash.
TEST(UpdateRunDefaults, BuildSettingsAndPlatformFolders) {
    const UpdateRunSetup s = DefaultUpdateRunSetup("/opt/tovalux/bin/tovalux");
    EXPECT_EQ(s.server, UpdateServerAddress());
    EXPECT_EQ(s.port, UpdateServerPort());
    EXPECT_EQ(s.publicKey, UpdateSigningKey());
    EXPECT_EQ(s.folders.programFiles, UpdateInstallPrefix());
    EXPECT_EQ(s.folders.system, UpdateInstallPrefix() + "/lib");
    EXPECT_FALSE(s.folders.temp.empty());
    EXPECT_NE(s.folders.temp.back(), '/');
    EXPECT_TRUE(s.startProgram);
    EXPECT_EQ(ExpectedProgramPath("/opt/t"), "/opt/t/bin/tovalux");
    EXPECT_EQ(ModuleProgramPath("/opt/t"), "/opt/t/libexec/tovalux/frunmod");
}

}  // namespace
