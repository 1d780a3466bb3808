// The update client of one package, end to end against the test update server: comparing,
// requesting, receiving and installing files and archives, and every way the server can fail.
#include "update/ferrun_fixture.h"

using namespace update_testing;

namespace {

// Indices follow the list order: tool 0, same 1, kept 2, gone 3, new 4, lib 5, and the signature
// 6. same.txt and kept.txt are not requested, and the delete needs no download.
TEST_F(FerrunTest, ChangedFilesAreFetchedAndInstalled) {
    fs::create_directory(Main("bin"));
    WriteFile(Main("bin/tool.txt"), "old tool");
    WriteFile(Main("same.txt"), "same");
    ASSERT_TRUE(SetTime(Main("same.txt"), kListedTime + 30));
    WriteFile(Main("kept.txt"), "local copy");
    WriteFile(Main("gone.txt"), "to delete");
    Serve("tool.txt", "new tool, longer");
    Serve("same.txt", "same");
    Serve("kept.txt", "server copy");
    Serve("new.txt", "brand new");
    Serve("lib.dll", "component");
    Package({
        {'U', 'M', "bin", "tool.txt", "tool.txt"},
        {'U', 'M', "", "same.txt", "same.txt"},  // 30 s apart, same size: current
        {'C', 'M', "", "kept.txt", "kept.txt"},  // exists: never replaced
        {'D', 'M', "", "gone.txt", ""},
        {'G', 'M', "sub\\dir", "new.txt", "new.txt"},
        {'U', 'S', "", "lib.dll", "lib.dll"},
    });

    EXPECT_EQ(Run(), CFerrun::kStateComplete);

    // The signature, listed after the files, is asked for first.
    EXPECT_EQ(server.IndexRequests(), (std::vector<std::vector<uint16_t>>{{6, 0, 4, 5}}));
    // One value per request: 0 here and on the last of several, 1 when more follow, and -1 for the
    // empty request.
    EXPECT_EQ(server.ContinuationBytes(), (std::vector<int>{0}));
    EXPECT_EQ(Text(Main("bin/tool.txt")), "new tool, longer");
    EXPECT_EQ(TimeOf(Main("bin/tool.txt")), kListedTime);
    // The backslash in the listed folder becomes nested folders.
    EXPECT_EQ(Text(Main("sub/dir/new.txt")), "brand new");
    EXPECT_EQ(Text(Main("kept.txt")), "local copy");
    EXPECT_FALSE(fs::exists(Main("gone.txt")));
    // Key 'S' installs into the system folder.
    EXPECT_EQ(Text(root.file("sys/lib.dll")), "component");
    EXPECT_EQ(FilesUnder(root.path() / "main"),
              (std::vector<std::string>{"bin/tool.txt", "kept.txt", "same.txt", "sub/dir/new.txt"}));
    // The sizes of the three fetched files, 16, 9 and 9; the signature adds nothing to this count.
    EXPECT_EQ(expected, 16 + 9 + 9);
    EXPECT_EQ(received, expected);
    EXPECT_TRUE(owner.Saw({kUpdateProgressNotice, kUpdateFileNotice, 11}));
    EXPECT_TRUE(owner.Saw({kUpdateProgressNotice, kUpdatePercentNotice, 100}));
    EXPECT_EQ(owner.Notices().back(), (Notice{kUpdateProgressNotice, kUpdateFileNotice, 0}));
    EXPECT_TRUE(log.Has("Dist - Registration skipped:" + root.file("sys/lib.dll")));
    EXPECT_TRUE(log.Has("FERRUN.Thread End(DIST)"));
}

TEST_F(FerrunTest, LargeFileArrivesInPiecesWithGrowingPercentages) {
    std::string big(100000, 'q');
    // Every seventh byte varies, so pieces joined out of order or repeated would not match.
    for (std::size_t i = 0; i < big.size(); i += 7) big[i] = static_cast<char>('a' + i % 26);
    Serve("big.bin", big);
    Package({{'U', 'M', "", "big.bin", "big.bin"}});
    server.SetPieceSize(30000);

    EXPECT_EQ(Run(), CFerrun::kStateComplete);
    EXPECT_EQ(Text(Main("big.bin")), big);
    std::vector<int32_t> percents;
    for (const Notice& n : owner.Notices())
        if (n.message == kUpdateProgressNotice && n.wParam == kUpdatePercentNotice) percents.push_back(n.lParam);
    // Pieces end at 30,000, 60,000, 90,000 and 100,000 of 100,000 bytes, giving one percentage
    // each.
    EXPECT_EQ(percents, (std::vector<int32_t>{30, 60, 90, 100}));
}

TEST_F(FerrunTest, MoreThan121NeededFilesTakeTwoRequests) {
    Serve("one.txt", "1");
    std::vector<PackageFile> files;
    // All 130 entries are served from one.txt and none exists locally, so every one is needed.
    for (int i = 0; i < 130; ++i) files.push_back({'C', 'M', "many", "f" + std::to_string(i), "one.txt"});
    Package(files);
    server.SetEntriesPerListMessage(50);  // the list itself comes in three messages

    EXPECT_EQ(Run(), CFerrun::kStateComplete);
    const auto requests = server.IndexRequests();
    ASSERT_EQ(requests.size(), 2u);
    // A request holds at most 121 indices. The first carries the signature (index 130, after files
    // 0 to 129) and files 0 to 119; the second carries 120 to 129.
    EXPECT_EQ(requests[0].size(), 121u);
    EXPECT_EQ(requests[0][0], 130);  // the signature
    EXPECT_EQ(requests[1].size(), 10u);
    EXPECT_EQ(requests[1].back(), 129);
    EXPECT_EQ(server.ContinuationBytes(), (std::vector<int>{1, 0}));
    EXPECT_EQ(FilesUnder(root.path() / "main").size(), 130u);
    EXPECT_EQ(Text(Main("many/f129")), "1");
}

TEST_F(FerrunTest, NothingNeededSendsAnEmptyRequestAndCompletes) {
    WriteFile(Main("a.txt"), "here");
    Serve("a.txt", "other");
    Package({{'C', 'M', "", "a.txt", "a.txt"}});
    EXPECT_EQ(Run(), CFerrun::kStateComplete);
    // The only entry exists locally, so not even the signature is asked for.
    EXPECT_EQ(server.IndexRequests(), (std::vector<std::vector<uint16_t>>{{}}));
    EXPECT_EQ(server.ContinuationBytes(), (std::vector<int>{-1}));
    EXPECT_EQ(Text(Main("a.txt")), "here");
}

TEST_F(FerrunTest, ZipArchiveIsUnpackedBesideIt) {
    fs::create_directories(Main("plug"));
    fs::create_directory(root.path() / "outside");
    // The link lies inside the target folder but points outside it, for the link/c.txt entry.
    fs::create_directory_symlink(root.path() / "outside", Main("plug/link"));
    const std::string zip = root.file("pkg/pack.zip");
    // Three entries try to leave the folder: a parent step, an absolute name and a path through
    // the link. Only a.txt and sub/b.txt may land.
    WriteZip(zip, {{"a.txt", "alpha"}, {"sub/b.txt", std::string(70000, 'b')}, {"../escape.txt", "out"},
                   {"/abs.txt", "out"}, {"link/c.txt", "out"}});
    ASSERT_TRUE(SetTime(zip, kListedTime));
    Package({{'U', 'M', "plug", "pack.zip", "pack.zip"}});

    EXPECT_EQ(Run(), CFerrun::kStateComplete);
    EXPECT_EQ(Text(Main("plug/a.txt")), "alpha");
    EXPECT_EQ(Text(Main("plug/sub/b.txt")), std::string(70000, 'b'));
    // The archive itself stays beside its contents, with the listed time.
    EXPECT_EQ(TimeOf(Main("plug/pack.zip")), kListedTime);
    EXPECT_EQ(FilesUnder(root.path() / "main"), (std::vector<std::string>{"plug/a.txt", "plug/pack.zip", "plug/sub/b.txt"}));
    EXPECT_FALSE(fs::exists(root.file("escape.txt")));
    EXPECT_TRUE(fs::is_empty(root.path() / "outside"));
    EXPECT_TRUE(FilesUnder(root.path() / "tmp").empty());  // the unpacking folder is gone
    EXPECT_TRUE(log.Has("Dist - Refused Archive Entry(parent folder):../escape.txt"));
    EXPECT_TRUE(log.Has("Dist - Refused Archive Entry(absolute path):/abs.txt"));
    EXPECT_TRUE(log.Has("Dist - Refused Archive Entry(linked folder):link/c.txt"));
}

TEST_F(FerrunTest, CabinetIsUnpackedBesideItAndRemoved) {
    for (CabMethod method : {CabMethod::kStored, CabMethod::kMsZip}) {
        SCOPED_TRACE(method == CabMethod::kStored ? "stored" : "MSZIP");
        // Each pass starts without the earlier pass's output.
        fs::remove_all(Main("cab"));
        std::string x(40000, 'x');  // spans two data blocks
        // The last byte differs, so a lost or misplaced end of the second block shows.
        x[39999] = 'X';
        ServeBytes("pack.cab", BuildCabinet({{"x.txt", x}, {"dir\\y.txt", "why"}, {"..\\z.txt", "zed"}}, method));
        Package({{'U', 'M', "cab", "pack.cab", "pack.cab"}});

        EXPECT_EQ(Run(), CFerrun::kStateComplete);
        EXPECT_EQ(Text(Main("cab/x.txt")), x);
        EXPECT_EQ(Text(Main("cab/dir/y.txt")), "why");
        // Unlike the ZIP, the cabinet is deleted after unpacking.
        EXPECT_FALSE(fs::exists(Main("cab/pack.cab")));
        EXPECT_FALSE(fs::exists(Main("z.txt")));
        EXPECT_TRUE(log.Has("Dist - Refused Archive Entry(parent folder):..\\z.txt"));
    }
}

TEST_F(FerrunTest, DamagedArchiveIsReportedAsNotInstalled) {
    Serve("pack.zip", "PK\x03\x04 but nothing else");
    Package({{'U', 'M', "", "pack.zip", "pack.zip"}});
    // A ZIP signature followed by junk cannot be unpacked, so the run stops short of complete and
    // reports an install error.
    EXPECT_EQ(Run(), CFerrun::kStateUpdating);
    EXPECT_TRUE(owner.Saw({kUpdateErrorNotice, kUpdateErrorCode, kUpdateErrInstall}));
    EXPECT_TRUE(log.Has("ExceptErr["));
}

// Each refused entry is logged with its reason and never requested, and nothing is written or
// deleted through it.
TEST_F(FerrunTest, EntriesThatWouldLeaveTheirFolderAreRefused) {
    fs::create_directory(root.path() / "outside");
    fs::create_directory_symlink(root.path() / "outside", Main("link"));
    Serve("evil.txt", "evil");
    Serve("fine.txt", "fine");
    Package({
        {'U', 'M', "..\\..", "evil.txt", "evil.txt"},
        {'U', 'M', "", "../evil.txt", "evil.txt"},
        {'U', 'M', "", "/tmp/evil.txt", "evil.txt"},
        {'U', 'M', "C:\\Windows", "evil.txt", "evil.txt"},
        {'U', 'Q', "", "evil.txt", "evil.txt"},  // no such folder key
        {'D', 'M', "..", "pkg\\fine.txt", ""},
        {'U', 'M', "link", "evil.txt", "evil.txt"},  // a link inside the folder leads out of it
        {'U', 'M', "", "fine.txt", "fine.txt"},
    });

    EXPECT_EQ(Run(), CFerrun::kStateComplete);
    // Of entries 0 to 7 and the signature 8, only fine.txt (7) is requested. The refused delete at
    // 5 would reach the served package folder.
    EXPECT_EQ(server.IndexRequests(), (std::vector<std::vector<uint16_t>>{{8, 7}}));
    EXPECT_TRUE(fs::is_empty(root.path() / "outside"));
    EXPECT_EQ(FilesUnder(root.path() / "main"), (std::vector<std::string>{"fine.txt"}));
    EXPECT_TRUE(fs::exists(root.file("pkg/fine.txt")));  // the refused delete did not happen
    EXPECT_FALSE(fs::exists(root.file("evil.txt")));
    EXPECT_TRUE(log.Has("Dist - Refused Entry(parent folder):U M ..\\..|evil.txt"));
    EXPECT_TRUE(log.Has("Dist - Refused Entry(absolute path):U M |/tmp/evil.txt"));
    EXPECT_TRUE(log.Has("Dist - Refused Entry(drive or stream name):U M C:\\Windows|evil.txt"));
    EXPECT_TRUE(log.Has("Dist - Refused Entry(unknown folder key):U Q |evil.txt"));
    EXPECT_TRUE(log.Has("Dist - Refused Entry(linked folder):U M link|evil.txt"));
}

TEST_F(FerrunTest, ServerErrorMessageIsPassedOn) {
    Package({});
    // The server answers with error 17, which the owner receives negated.
    server.SetFault(ServerFault::kErrorMessage, "17");
    CFerrun client;
    client.SetLimits(Limits());
    client.SetOwner(&owner);
    client.iSetSize(256, 32768, 64, 128);
    client.SetFolders(folders);
    ASSERT_EQ(client.iConnect("127.0.0.1", server.port()), 1);
    ASSERT_EQ(client.iStartUpdate("pack", 1), 256);
    const auto end = std::chrono::steady_clock::now() + 5s;
    while (client.iGetState() >= 0 && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(2ms);
    EXPECT_EQ(client.iGetState(), CFerrun::kStateError);
    EXPECT_TRUE(owner.Saw({kUpdateErrorNotice, kUpdateErrorCode, -17}));
    client.Stop();
    EXPECT_TRUE(client.bWorkerEnded());
}

TEST_F(FerrunTest, MalformedMessagesAreDroppedAndLogged) {
    Serve("a.txt", "content");
    Package({{'U', 'M', "", "a.txt", "a.txt"}});
    // Malformed messages are logged with their length and header and skipped; the file still
    // arrives.
    server.SetFault(ServerFault::kMalformedFirst);
    EXPECT_EQ(Run(), CFerrun::kStateComplete);
    EXPECT_EQ(Text(Main("a.txt")), "content");
    EXPECT_TRUE(log.Has("Dist - Exception Processed(Length or Header):4 or _BOGUS!:..."));
    EXPECT_TRUE(log.Has("Dist - Exception Processed(Length or Header):40000 or _PFLIST:..."));
}

TEST_F(FerrunTest, ServerClosingMidFileLeavesTheOldFile) {
    WriteFile(Main("a.txt"), "old");
    Serve("a.txt", std::string(1000, 'n'));
    Package({{'U', 'M', "", "a.txt", "a.txt"}});
    // 1000 bytes in pieces of 100, so the connection closes while a partial download sits in
    // a.txt.bnu.
    server.SetPieceSize(100);
    server.SetFault(ServerFault::kCloseMidFile);
    EXPECT_EQ(Run(), CFerrun::kStateUpdating);
    // The partial file is deleted rather than installed, and the old content survives.
    EXPECT_EQ(Text(Main("a.txt")), "old");
    EXPECT_EQ(FilesUnder(root.path() / "main"), (std::vector<std::string>{"a.txt"}));  // no ".bnu" left
    EXPECT_TRUE(log.Has("Dist - Incomplete File Removed:" + Main("a.txt.bnu")));
}

TEST_F(FerrunTest, ServerClosingAfterTheListEndsTheWorker) {
    Serve("a.txt", "new");
    Package({{'U', 'M', "", "a.txt", "a.txt"}});
    server.SetFault(ServerFault::kCloseAfterList);
    // The list arrives but no file does, so the worker ends still in the working state.
    EXPECT_EQ(Run(), CFerrun::kStateWorking);
    EXPECT_FALSE(fs::exists(Main("a.txt")));
}

TEST_F(FerrunTest, StalledServerIsEndedByTheIdleLimit) {
    Package({});
    server.SetFault(ServerFault::kStall);
    // With a 200 ms idle limit, the silent server is given up on long before the 3 s bound below.
    idle = 200ms;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Run(), CFerrun::kStateWorking);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
    EXPECT_TRUE(owner.Saw({kSocketErrorNotice, 101, COrvSocket::kErrReceiveIdle}));
}

TEST_F(FerrunTest, FileThatDisagreesWithItsListedSizeIsNotInstalled) {
    struct Case {
        uint32_t listed;
        int32_t error;
    } cases[] = {{5, kUpdateErrWriteTemp}, {50, kUpdateErrInstall}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.listed);
        WriteFile(Main("a.txt"), "old");
        Serve("a.txt", "ten bytes!");
        PackageFile f{'U', 'M', "", "a.txt", "a.txt"};
        f.size = c.listed;
        Package({f});
        EXPECT_EQ(Run(), CFerrun::kStateUpdating);
        EXPECT_TRUE(owner.Saw({kUpdateErrorNotice, kUpdateErrorCode, c.error}));
        EXPECT_EQ(Text(Main("a.txt")), "old");
        EXPECT_FALSE(fs::exists(Main("a.txt.bnu")));
    }
}

TEST_F(FerrunTest, WithoutDownloadingAnUpdateIsOnlyFound) {
    WriteFile(Main("a.txt"), "old");
    Serve("a.txt", "new");
    Package({{'U', 'M', "", "a.txt", "a.txt"}});
    // With download 0 the changed file is only detected: the state is Updating and nothing is
    // written.
    EXPECT_EQ(Run(0), CFerrun::kStateUpdating);
    EXPECT_EQ(Text(Main("a.txt")), "old");
    EXPECT_EQ(FilesUnder(root.path() / "main"), (std::vector<std::string>{"a.txt"}));
}

TEST_F(FerrunTest, StartNeedsAConnectionAndAMainFolder) {
    CFerrun client;
    client.SetLimits(Limits());
    client.iSetSize(256, 32768, 64, 128);
    client.SetFolders(folders);
    // Without iConnect, the start is refused before anything else is checked.
    EXPECT_EQ(client.iStartUpdate("pack", 1), CFerrun::kStartNotConnected);
    ASSERT_EQ(client.iConnect("127.0.0.1", server.port()), 1);
    UpdateFolderTable noMain = folders;
    noMain.main.clear();
    client.SetFolders(noMain);
    EXPECT_EQ(client.iStartUpdate("pack", 1), CFerrun::kStartNoMainFolder);
    client.SetFolders(folders);
    // A 244-character package name is refused as a bad request.
    EXPECT_EQ(client.iStartUpdate(std::string(244, 'p').c_str(), 1), CFerrun::kStartBadRequest);
}

}  // namespace
