// The update client against a hostile server on 127.0.0.1: every run ends within its time
// limit, creates no folder it does not fill, installs only a complete, signed package and says
// so only when it is, and keeps the server's texts from forging log lines.
#include "update/ferrun_fixture.h"

using namespace update_testing;

namespace {

class FerrunHostileTest : public FerrunTest {
protected:
    // The limits are cut far below their usual values so that each hostile case ends in a few
    // seconds. a.txt starts as "old a" and the server offers a longer text, so any install, even a
    // partial one, shows in a.txt's content.
    void SetUp() override {
        FerrunTest::SetUp();
        limits.listExchange = 600ms;
        limits.progressIdle = 2000ms;
        limits.rateWindow = 500ms;
        WriteFile(Main("a.txt"), "old a");
        Serve("a.txt", "new a, longer");
        Serve("b.txt", "new b");
    }
    // Two entries: one for the a.txt that exists locally and one for b.txt, which does not, so a
    // stray install would add b.txt.
    void TwoFiles() { Package({{'U', 'M', "", "a.txt", "a.txt"}, {'C', 'M', "", "b.txt", "b.txt"}}); }
    // The old file stayed and nothing else was written.
    void ExpectNothingInstalled() {
        EXPECT_EQ(Text(Main("a.txt")), "old a");
        // Exactly one file under main, so no b.txt and no partial download file is left behind.
        EXPECT_EQ(FilesUnder(root.path() / "main"), (std::vector<std::string>{"a.txt"}));
        // A folder made for a download and then left empty also fails here.
        EXPECT_TRUE(FoldersUnder(root.path() / "main").empty());
    }
};

TEST_F(FerrunHostileTest, TrickleAndFloodEndTheCheckWithinItsLimit) {
    struct Case {
        const char* what;
        ServerFault fault;
        const char* logged;
    } cases[] = {
        {"one byte at a time", ServerFault::kTrickle, "Dist - Run Ended(the check did not end in time)"},
        {"blocks of an unknown tag", ServerFault::kFlood, "Dist - Run Ended(33 blocks that do nothing)"},
        {"blocks of zeros", ServerFault::kFloodEmpty, "Dist - Run Ended(33 blocks that do nothing)"},
    };
    // The fixture is shared by all cases, so each iteration sets its own package and fault before
    // running.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TwoFiles();
        server.SetFault(c.fault);
        // The run never gets past kStateWorking. Only the log line tells which limit ended it.
        EXPECT_EQ(Run(0), CFerrun::kStateWorking);
        EXPECT_TRUE(failed);
        EXPECT_LT(elapsed, 3s);
        EXPECT_TRUE(log.Has(c.logged));
        ExpectNothingInstalled();
    }
    // A flood is one warning and its count, not a line per block.
    const std::string text = log.Text();
    const std::string warning = "Dist - Exception Processed(Length or Header):4 or _NOISE!:...";
    const auto first = text.find(warning);
    ASSERT_NE(first, std::string::npos);
    // A second plain copy of the warning, ended by CRLF, would mean one line per block. Only the
    // summary line below may repeat it: the first warning plus 32 repeats is the 33 blocks named
    // in the end reason.
    EXPECT_EQ(text.find(warning + "\r\n", first + 1), std::string::npos);
    EXPECT_TRUE(log.Has(warning + " (repeated 32 more times)"));
}

TEST_F(FerrunHostileTest, DownloadSlowerThanTheLeastRateEnds) {
    TwoFiles();
    // At one byte per 50 ms the server sends about 20 bytes per second, far under the 4096 set
    // next. The 500 ms rate window from SetUp then ends the run well within 4 s.
    server.SetFault(ServerFault::kSlowPieces);  // one byte every 50 ms
    limits.minBytesPerSecond = 4096;
    EXPECT_NE(Run(), CFerrun::kStateComplete);
    EXPECT_TRUE(failed);
    EXPECT_LT(elapsed, 4s);
    EXPECT_TRUE(log.Has("Dist - Run Ended(download too slow)"));
    ExpectNothingInstalled();
}

TEST_F(FerrunHostileTest, SilentServerEndsOnTheProgressLimit) {
    TwoFiles();
    server.SetFault(ServerFault::kStall);
    // The limit is lowered from SetUp's 2000 ms, so an end under 2 s can only come from this
    // progress limit.
    limits.progressIdle = 300ms;
    EXPECT_EQ(Run(), CFerrun::kStateWorking);
    EXPECT_TRUE(failed);
    EXPECT_LT(elapsed, 2s);
    ExpectNothingInstalled();
}

TEST_F(FerrunHostileTest, CheckCreatesNoFolderAndDeletesNothing) {
    // 2,000 entries in 128 levels of subfolders.
    std::string deep;
    // i = 0 adds "d" and every later i adds "\d", so the path is "d\d\d..." with 128 parts.
    for (int i = 0; i < 128; ++i) deep += i ? "\\d" : "d";
    std::vector<PackageFile> files;
    for (int i = 0; i < 2000; ++i) files.push_back({'U', 'M', deep, "b" + std::to_string(i), "b.txt"});
    // The delete entry for a.txt lets the check show that it deletes nothing.
    files.push_back({'D', 'M', "", "a.txt", ""});
    Package(files);
    // 2,000 entries at 100 per message means at least 20 list messages, hence the wider list
    // exchange limit.
    server.SetEntriesPerListMessage(100);
    limits.listExchange = 5000ms;  // room for a sanitizer build; a release build takes about 0.3 s
    // The check reaches kStateUpdating without failing, yet it writes no folder for the deep path
    // and leaves a.txt in place.
    EXPECT_EQ(Run(0), CFerrun::kStateUpdating);
    EXPECT_FALSE(failed);
    EXPECT_LT(elapsed, 5s);
    ExpectNothingInstalled();
}

TEST_F(FerrunHostileTest, FoldersOfAFileThatNeverArrivedAreRemoved) {
    Package({{'U', 'M', "x\\y\\z", "b.txt", "b.txt"}});
    // Pieces of 2 bytes make sure part of b.txt is already written when the server closes.
    server.SetPieceSize(2);
    server.SetFault(ServerFault::kCloseMidFile);
    EXPECT_EQ(Run(), CFerrun::kStateUpdating);
    EXPECT_TRUE(failed);
    EXPECT_LT(elapsed, 3s);
    // The partial file is named with ".bnu" in x/y/z. ExpectNothingInstalled then shows that x, y
    // and z were removed as well.
    EXPECT_TRUE(log.Has("Dist - Incomplete File Removed:" + Main("x/y/z/b.txt.bnu")));
    ExpectNothingInstalled();
}

TEST_F(FerrunHostileTest, IncompletePackagesAreFailedRuns) {
    struct Case {
        const char* what;
        ServerFault fault;
        int download;
        const char* logged;
    } cases[] = {
        {"one file twice, the other never", ServerFault::kRepeatFile, 1, "Dist - Repeated File:"},
        {"end before the list", ServerFault::kEarlyEnd, 1, "Dist - Package Incomplete(before the file list):0 of 0"},
        {"end before the list, checking", ServerFault::kEarlyEnd, 0, "Dist - Package Incomplete(before the file list)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The repeated-file case installs a.txt, so each iteration first puts "old a" back.
        fs::remove(Main("a.txt"));
        WriteFile(Main("a.txt"), "old a");
        TwoFiles();
        server.SetFault(c.fault);
        // The third field is passed to Run. The case called "checking" passes 0 and the other two
        // pass 1.
        EXPECT_NE(Run(c.download), CFerrun::kStateComplete);
        EXPECT_TRUE(failed);
        EXPECT_LT(elapsed, 3s);
        EXPECT_TRUE(log.Has(c.logged));
        EXPECT_FALSE(fs::exists(Main("b.txt")));
        // Every case, whether it fails before the list or after a file, reports an install error
        // to the owner.
        EXPECT_TRUE(owner.Saw({kUpdateErrorNotice, kUpdateErrorCode, kUpdateErrInstall}));
    }
    // The repeated file went in once, whole, before the repeat was seen.
    EXPECT_TRUE(log.Has("Dist - Repeated File:" + Main("a.txt")));
}

TEST_F(FerrunHostileTest, ServerErrorSticksAndNothingAfterItIsInstalled) {
    TwoFiles();
    // The server sends error "17" and then files anyway. None of those files may be installed.
    server.SetFault(ServerFault::kErrorThenFiles, "17");
    EXPECT_EQ(Run(), CFerrun::kStateError);
    EXPECT_LT(elapsed, 3s);
    // The code the server sent reaches the owner negated, as -17.
    EXPECT_TRUE(owner.Saw({kUpdateErrorNotice, kUpdateErrorCode, -17}));
    ExpectNothingInstalled();
}

TEST_F(FerrunHostileTest, NamesWithControlCharactersCannotForgeLogLines) {
    const std::string zip = root.file("pkg/pack.zip");
    // The second member's name carries CR LF and then text shaped like a log line.
    WriteZip(zip, {{"ok.txt", "ok"}, {"m\r\n2026.01.01 Mo forged member", "out"}});
    ASSERT_TRUE(SetTime(zip, kListedTime));
    // The first entry is refused for its ".." folder. Its name holds CR LF and \x01 to test the
    // escaping.
    Package({{'U', 'M', "..", "x\r\n2026.01.01 Mo 00:00:00 forged\x01", "b.txt"},
             {'U', 'M', "", "a.txt", "a.txt"},
             {'U', 'M', "", "pack.zip", "pack.zip"}});
    EXPECT_EQ(Run(), CFerrun::kStateComplete);
    EXPECT_LT(elapsed, 3s);
    // The control characters are logged as the escapes \r, \n and \x01, so the refused name stays
    // on one log line.
    EXPECT_TRUE(log.Has("Dist - Refused Entry(parent folder):U M ..|x\\r\\n2026.01.01 Mo 00:00:00 forged\\x01"));
    EXPECT_TRUE(log.Has("Dist - Refused Archive Entry(control character):m\\r\\n2026.01.01 Mo forged member"));
    // No line break from a server text reaches the log, so none of its text can start a log line
    // of its own.
    EXPECT_FALSE(log.Has("\n2026.01.01 Mo"));
    // a.txt is updated, pack.zip is kept and ok.txt is taken from it. The b.txt of the refused
    // entry and the forged member are not written.
    EXPECT_EQ(FilesUnder(root.path() / "main"), (std::vector<std::string>{"a.txt", "ok.txt", "pack.zip"}));
}

TEST_F(FerrunHostileTest, PackagesBeyondTheSizeBoundsAreRefusedBeforeAnythingIsAsked) {
    struct Case {
        const char* what;
        uint32_t listed;
        int64_t free;
        const char* logged;
    } cases[] = {
        {"three files of 1 GiB", 1u << 30, -1, "Dist - Package Too Large:3221225"},
        {"more than the disk holds", 100, 250, "Dist - No Room:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<PackageFile> files;
        for (const char* name : {"x.bin", "y.bin", "z.bin"}) {
            PackageFile f{'U', 'M', "big", name, "b.txt"};
            f.size = c.listed;
            files.push_back(f);
        }
        Package(files);
        // free is captured by value, so the lambda does not depend on the loop variable.
        limits.freeSpace = [free = c.free](const std::string&) { return free; };
        // The count is taken before the run. An equal count afterwards proves that no file was
        // asked for.
        const std::size_t asked = server.IndexRequests().size();
        EXPECT_EQ(Run(), CFerrun::kStateWorking);
        EXPECT_TRUE(failed);
        EXPECT_LT(elapsed, 3s);
        EXPECT_TRUE(log.Has(c.logged));
        EXPECT_EQ(server.IndexRequests().size(), asked);
        ExpectNothingInstalled();
    }
}

TEST_F(FerrunHostileTest, OnlyAPackageSignedWithTheBuiltInKeyIsInstalled) {
    struct Case {
        const char* what;
        SigningFault signing;
        ServerFault fault;
        bool clientKnowsKey;
        const char* logged;
    } cases[] = {
        {"a server of the old kind", SigningFault::kUnsigned, ServerFault::kNone, true, "Dist - Unsigned List"},
        {"another key", SigningFault::kOtherKey, ServerFault::kNone, true,
         "Dist - Signature Refused(signature does not match the built-in key); nothing installed"},
        {"a file that is not the signed one", SigningFault::kWrongHash, ServerFault::kNone, true,
         "Dist - Hash Mismatch:"},
        {"a file before the signature", SigningFault::kNone, ServerFault::kFileBeforeSignature, true,
         "Dist - Signature Refused(a file came before it); nothing installed"},
        {"no key in the build", SigningFault::kNone, ServerFault::kNone, false,
         "Dist - Signature Refused(no public key built in); nothing installed"},
    };
    // publicKey is overwritten for the case without a key, so the real key is kept here and
    // restored for the other cases.
    const UpdatePublicKey known = publicKey;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The delete entry for keep.txt, which is written next in each iteration, shows whether a
        // refused list still deletes anything.
        Package({{'U', 'M', "", "a.txt", "a.txt"}, {'D', 'M', "", "keep.txt", ""}});
        WriteFile(Main("keep.txt"), "kept");
        server.SetSigningFault(c.signing);
        server.SetFault(c.fault);
        publicKey = c.clientKnowsKey ? known : UpdatePublicKey{};
        EXPECT_NE(Run(), CFerrun::kStateComplete);
        EXPECT_TRUE(failed);
        EXPECT_LT(elapsed, 3s);
        EXPECT_TRUE(log.Has(c.logged));
        EXPECT_EQ(Text(Main("a.txt")), "old a");
        EXPECT_EQ(Text(Main("keep.txt")), "kept");  // nor is anything deleted
        EXPECT_EQ(FilesUnder(root.path() / "main"), (std::vector<std::string>{"a.txt", "keep.txt"}));
    }
}

// The client is driven directly instead of through Run, so Stop can be called while the worker is
// still busy.
TEST_F(FerrunHostileTest, StopJoinsTheWorkerPromptly) {
    TwoFiles();
    server.SetFault(ServerFault::kFlood);
    // With this many useless blocks allowed, the flood never ends the run on its own.
    limits.maxUselessBlocks = 1 << 30;  // only the stop ends this run
    CFerrun client;
    client.SetLimits(Limits());
    client.iSetSize(256, 32768, 64, 128);
    client.SetFolders(folders);
    client.SetPublicKey(publicKey);
    ASSERT_EQ(client.iConnect("127.0.0.1", server.port()), 1);
    ASSERT_EQ(client.iStartUpdate("pack", 1), 256);
    // The pause lets the worker get into the flood before Stop is called.
    std::this_thread::sleep_for(100ms);
    const auto start = std::chrono::steady_clock::now();
    client.Stop();
    EXPECT_TRUE(client.bWorkerEnded());
    // Stop has to join the worker in under a second while the flood is still going on.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
    EXPECT_TRUE(client.bFailed());
    EXPECT_TRUE(log.Has("Dist - Run Ended(stopped)"));
}

}  // namespace
