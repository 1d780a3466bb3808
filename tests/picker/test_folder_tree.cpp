// The folder picker's tree without a window, over a temporary folder tree.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "picker/folder_tree.h"
#include "platform/paths.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::TempDir;
using testing_support::WriteFile;

// A tree with stand-ins for the special folders and a second volume mounted inside the temp
// folder, next to the real root.
class FolderTreeTest : public ::testing::Test {
protected:
    // Builds desk, docs and a three-level cache, a volume folder vol with subfolders, one hidden
    // folder and one plain file, and a plain tree outside vol. Only the desktop, documents and
    // cache places are set here; tests that need the others set them before calling MakeTree.
    FolderTreeTest() {
        for (const char* d : {"desk/on-desk", "docs", "cache/c1/c2", "vol/Movies/2024", "vol/.hidden", "vol/music",
                              "plain/sub"})
            fs::create_directories(dir.path() / d);
        WriteFile(dir.file("vol/file.mkv"), "not a folder");
        places.sDesktop = dir.file("desk");
        places.sDocuments = dir.file("docs");
        places.sInternetCache = dir.file("cache");
    }

    // The drive lister returns "/" and then the vol folder, so vol is a second mount nested inside
    // the first. The lambda captures the path by value, so the list no longer depends on this
    // fixture's locals. Fill builds the roots before the tree is returned.
    CFolderTree MakeTree() {
        const std::string volume = dir.file("vol");
        CFolderTree tree(places, [volume] {
            return std::vector<DriveEntry>{{"/", "/"}, {volume, "VOL (" + volume + ")"}};
        });
        tree.Fill();
        return tree;
    }

    // The shown texts of a node's children, sorted ("" for a placeholder).
    static std::vector<std::string> ChildTexts(const CFolderTree& tree, FolderNodeId id) {
        std::vector<std::string> texts;
        // The sort makes the comparison independent of listing order.
        for (FolderNodeId c : tree.node(id)->children) texts.push_back(tree.node(c)->sText);
        std::sort(texts.begin(), texts.end());
        return texts;
    }

    // A linear search by shown text. It returns kNoFolderNode when no child matches, so callers
    // assert on the result before using it.
    static FolderNodeId Child(const CFolderTree& tree, FolderNodeId parent, const std::string& text) {
        for (FolderNodeId c : tree.node(parent)->children)
            if (tree.node(c)->sText == text) return c;
        return kNoFolderNode;
    }

    TempDir dir;
    PickerPlaces places;
};

// Filling creates the four roots in a fixed order and lists no children yet. Drives has an empty
// path. bMarked is expected on the first three roots but not on the cache.
TEST_F(FolderTreeTest, FillInsertsTheFourRoots) {
    CFolderTree tree = MakeTree();
    ASSERT_EQ(tree.roots().size(), 4u);
    const struct {
        PickerRoot root;
        const char* text;
        std::string path;
        bool marked;
    } expected[] = {{PickerRoot::kDrives, "Drives", "", true},
#if defined(_WIN32)
                    {PickerRoot::kDesktop, "Desktop", places.sDesktop, true},
                    {PickerRoot::kMyDocuments, "My Documents", places.sDocuments, true},
#else
                    // The user folders show their own (XDG) names.
                    {PickerRoot::kDesktop, "desk", places.sDesktop, true},
                    {PickerRoot::kMyDocuments, "docs", places.sDocuments, true},
#endif
                    {PickerRoot::kInternetCache, "Internet Explorer Cache", places.sInternetCache, false}};
    // Assumes exactly four roots, which the ASSERT above guarantees.
    for (std::size_t i = 0; i < 4; ++i) {
        const FolderNode* n = tree.node(tree.roots()[i]);
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(n->root, expected[i].root);
        EXPECT_EQ(n->sText, expected[i].text);
        EXPECT_EQ(tree.PathOf(n->id), expected[i].path);
        EXPECT_EQ(n->bMarked, expected[i].marked);
        EXPECT_TRUE(n->children.empty());
    }
}

// Expanding Drives calls the drive lister and keeps its order. A drive node gets its path, its
// shown text, bMarked, and no children at all until it is expanded itself.
TEST_F(FolderTreeTest, ExpandingDrivesListsEveryDriveInOrder) {
    CFolderTree tree = MakeTree();
    const FolderNodeId drives = tree.rootNode(PickerRoot::kDrives);
    ASSERT_TRUE(tree.Expand(drives));
    const auto& kids = tree.node(drives)->children;
    ASSERT_EQ(kids.size(), 2u);
    EXPECT_EQ(tree.PathOf(kids[0]), "/");
    EXPECT_EQ(tree.node(kids[1])->sText, "VOL (" + dir.file("vol") + ")");
    EXPECT_EQ(tree.PathOf(kids[1]), dir.file("vol"));
    EXPECT_TRUE(tree.node(kids[1])->bMarked);
    EXPECT_TRUE(tree.node(kids[1])->children.empty());
}

// vol lists its folders, the hidden one included, and leaves out file.mkv. Each listed folder gets
// one placeholder child; Movies holds only that placeholder although 2024 exists, and Expand
// replaces it with the real listing. Nodes found below Drives keep kDrives as their root.
TEST_F(FolderTreeTest, ExpandingAFolderListsItsSubfoldersWithPlaceholders) {
    CFolderTree tree = MakeTree();
    const FolderNodeId drives = tree.rootNode(PickerRoot::kDrives);
    tree.Expand(drives);
    const FolderNodeId vol = tree.node(drives)->children[1];
    ASSERT_TRUE(tree.Expand(vol));
    EXPECT_EQ(ChildTexts(tree, vol), (std::vector<std::string>{".hidden", "Movies", "music"}));
    const FolderNodeId movies = Child(tree, vol, "Movies");
    EXPECT_EQ(tree.PathOf(movies), dir.file("vol/Movies"));
    ASSERT_EQ(tree.node(movies)->children.size(), 1u);
    EXPECT_TRUE(tree.node(tree.node(movies)->children[0])->bPlaceholder);
    ASSERT_TRUE(tree.Expand(movies));
    const FolderNodeId y2024 = Child(tree, movies, "2024");
    EXPECT_EQ(tree.PathOf(y2024), JoinPath(dir.file("vol/Movies"), "2024"));
    EXPECT_EQ(tree.node(y2024)->root, PickerRoot::kDrives);
}

// docs has no subfolders, so its first expansion leaves it empty. Collapse then gives it one
// placeholder and clears bExpanded, so the next Expand reads the disk again and finds "new".
TEST_F(FolderTreeTest, CollapseAndExpandAgainListsAfresh) {
    CFolderTree tree = MakeTree();
    const FolderNodeId docs = tree.rootNode(PickerRoot::kMyDocuments);
    tree.Expand(docs);
    EXPECT_TRUE(tree.node(docs)->children.empty());
    fs::create_directory(dir.path() / "docs" / "new");

    ASSERT_TRUE(tree.Collapse(docs));
    ASSERT_EQ(tree.node(docs)->children.size(), 1u);
    EXPECT_TRUE(tree.node(tree.node(docs)->children[0])->bPlaceholder);
    EXPECT_FALSE(tree.node(docs)->bExpanded);

    tree.Expand(docs);
    EXPECT_EQ(ChildTexts(tree, docs), std::vector<std::string>{"new"});
    const FolderNodeId gone = Child(tree, docs, "new");
    fs::remove(dir.path() / "docs" / "new");
    tree.Collapse(docs);
    // Collapse deletes the listed children, so their ids stop resolving.
    EXPECT_EQ(tree.node(gone), nullptr);  // removed with the collapse
    tree.Expand(docs);
    EXPECT_TRUE(tree.node(docs)->children.empty());
}

// A folder that cannot be listed still counts as expanded, with no children; only a missing node
// makes Expand return false.
TEST_F(FolderTreeTest, FolderThatCannotBeListedGetsNoChildren) {
    CFolderTree tree = MakeTree();
    // Gone after the tree was filled.
    fs::remove_all(dir.path() / "desk");
    EXPECT_TRUE(tree.Expand(tree.rootNode(PickerRoot::kDesktop)));
    EXPECT_TRUE(tree.node(tree.rootNode(PickerRoot::kDesktop))->children.empty());
    EXPECT_FALSE(tree.Expand(kNoFolderNode));
}

// A desktop equal to home appears once, as the home root, and has no desktop root of its own. A
// documents folder that does not exist and an empty cache path give no root. The remaining roots
// keep the order Drives, home, Videos, Music, Pictures.
TEST_F(FolderTreeTest, RootsAreHomeAndTheUserFoldersThatExistInTheirOrder) {
    for (const char* d : {"home", "home/Videos", "home/Music", "home/Pictures"}) fs::create_directories(dir.path() / d);
    places.sHome = dir.file("home");
    places.sDesktop = dir.file("home");  // an unset desktop folder is the home folder: shown once
    places.sDocuments = dir.file("home/Documents");  // named but not there: no root
    places.sVideos = dir.file("home/Videos");
    places.sMusic = dir.file("home/Music");
    places.sPictures = dir.file("home/Pictures");
    places.sInternetCache.clear();
    CFolderTree tree = MakeTree();
    std::vector<std::string> texts;
    for (FolderNodeId root : tree.roots()) texts.push_back(tree.node(root)->sText);
    EXPECT_EQ(texts, (std::vector<std::string>{"Drives", kHomeRootText, "Videos", "Music", "Pictures"}));
    EXPECT_EQ(tree.rootNode(PickerRoot::kMyDocuments), kNoFolderNode);
    EXPECT_EQ(tree.rootNode(PickerRoot::kDesktop), kNoFolderNode);
    // OK on a root folder chooses it.
    const PickerChoice choice = tree.ChoiceOnOk(tree.rootNode(PickerRoot::kMusic), 1);
    EXPECT_EQ(choice.sFolder, dir.file("home/Music"));
    EXPECT_EQ(choice.iIncludeSub, 1);
    // A folder removed since it was listed is no choice.
    fs::remove(dir.path() / "home/Music");
    // The folder is checked again at OK time; one removed since listing yields an empty choice.
    EXPECT_EQ(tree.ChoiceOnOk(tree.rootNode(PickerRoot::kMusic), 1).sFolder, "");
}

// Only relative positions are checked: case is ignored among letters, digit runs compare by value
// (9 before 10 before 2024), and the Hangul names follow the locale's order. The size check shows
// that no name was lost.
TEST(PickerPlacesTest, SubfoldersAreSortedAsAPersonReadsThem) {
    std::vector<std::string> names = {"b", "Movies", "2024", "a", "music", "10", "9", "Zoo", "영화", "가요"};
    SortFolderNames(names);
    // Letters without regard to case, numbers by value, the locale's order for the rest.
    const auto at = [&](const std::string& name) { return std::find(names.begin(), names.end(), name) - names.begin(); };
    EXPECT_LT(at("a"), at("b"));
    EXPECT_LT(at("b"), at("Movies"));
    EXPECT_LT(at("Movies"), at("music"));
    EXPECT_LT(at("music"), at("Zoo"));
    EXPECT_LT(at("9"), at("10"));
    EXPECT_LT(at("10"), at("2024"));
    EXPECT_LT(at("가요"), at("영화"));
    EXPECT_EQ(names.size(), 10u);
}

// Per the table: "/" counts whatever its type, and so do /home, folders under /media, /run/media
// and /mnt with real or network file systems. Kernel file systems (proc, sysfs, devtmpfs, cgroup2)
// and tmpfs do not count wherever they are mounted, and neither does /boot/efi, even though it is
// vfat. "/mediax" shows that only a whole path component matches, and /etc/hosts is rejected as
// well.
TEST(PickerPlacesTest, OnlyVolumesAPersonUsesAreDrives) {
    const struct {
        const char* mount;
        const char* type;
        bool drive;
    } cases[] = {
        {"/", "overlay", true},           {"/", "ext4", true},
        {"/home", "ext4", true},          {"/media/kim/USB", "vfat", true},
        {"/mnt/nas", "nfs4", true},       {"/run/media/kim/disk", "exfat", true},
        {"/proc", "proc", false},         {"/sys", "sysfs", false},
        {"/dev", "devtmpfs", false},      {"/dev/shm", "tmpfs", false},
        {"/sys/fs/cgroup", "cgroup2", false}, {"/run", "tmpfs", false},
        {"/run/user/1000", "tmpfs", false}, {"/boot/efi", "vfat", false},
        {"/mnt/ram", "tmpfs", false},     {"/mediax", "ext4", false},
        {"/etc/hosts", "ext4", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsUserVolume(c.mount, c.type), c.drive) << c.mount << " " << c.type;
}

// SelectPath starts from the drive whose mount path is the longest prefix, here vol rather than
// "/". It expands each folder on the way, and the found node is expanded too.
TEST_F(FolderTreeTest, SelectPathGoesThroughTheLongestMountPoint) {
    CFolderTree tree = MakeTree();
    const FolderNodeId found = tree.SelectPath(dir.file("vol/Movies/2024"));
    ASSERT_NE(found, kNoFolderNode);
    EXPECT_EQ(tree.PathOf(found), dir.file("vol/Movies/2024"));
    EXPECT_TRUE(tree.node(found)->bExpanded);
    // Reached below the volume's own drive, not below "/".
    const FolderNodeId movies = tree.node(found)->parent;
    const FolderNodeId drive = tree.node(movies)->parent;
    EXPECT_EQ(tree.PathOf(drive), dir.file("vol"));
    EXPECT_EQ(tree.node(drive)->parent, tree.rootNode(PickerRoot::kDrives));

    // A folder outside the volume is found below "/".
    const FolderNodeId plain = tree.SelectPath(dir.file("plain/sub"));
    ASSERT_NE(plain, kNoFolderNode);
    EXPECT_EQ(tree.PathOf(plain), dir.file("plain/sub"));
}

// A missing component ends the search with kNoFolderNode, but the folders already expanded on the
// way stay expanded.
TEST_F(FolderTreeTest, SelectPathStopsAtAMissingOrMiscasedPart) {
    CFolderTree tree = MakeTree();
    EXPECT_EQ(tree.SelectPath(dir.file("vol/Movies/1999")), kNoFolderNode);
    // What was reached stays expanded.
    const FolderNodeId vol = tree.node(tree.rootNode(PickerRoot::kDrives))->children[1];
    EXPECT_TRUE(tree.node(Child(tree, vol, "Movies"))->bExpanded);
    // Linux names differ by case.
    EXPECT_EQ(tree.SelectPath(dir.file("vol/movies")), kNoFolderNode);
    EXPECT_EQ(tree.SelectPath("relative/path"), kNoFolderNode);
}

// Every reopen expands Drives. The cache always yields the Drives node instead of the folder.
// Desktop and documents do so only on Windows; elsewhere they are found like any folder, and
// vol/Movies is found on every platform.
TEST_F(FolderTreeTest, ReopeningTheLastDirectory) {
    struct Case {
        std::string last;
        bool drivesInstead;  // "Drives" expanded and chosen instead of the folder
    };
#if defined(_WIN32)
    const bool userFolders = true;
#else
    const bool userFolders = false;  // found through the drive that holds them
#endif
    const Case cases[] = {
        {dir.file("desk/on-desk"), userFolders}, {dir.file("docs"), userFolders}, {dir.file("cache/c1/c2"), true},
        {dir.file("vol/Movies"), false},         {dir.file("desk"), userFolders},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.last);
        CFolderTree tree = MakeTree();
        const FolderNodeId got = tree.ReopenLastDirectory(c.last);
        const FolderNodeId drives = tree.rootNode(PickerRoot::kDrives);
        EXPECT_TRUE(tree.node(drives)->bExpanded);
        if (c.drivesInstead) {
            EXPECT_EQ(got, drives);
        } else {
            ASSERT_NE(got, kNoFolderNode);
            EXPECT_EQ(tree.PathOf(got), c.last);
        }
    }
}

// An empty last directory returns kNoFolderNode and leaves Drives collapsed.
TEST_F(FolderTreeTest, ReopeningNothingOrANeighbourOfASpecialFolder) {
    CFolderTree tree = MakeTree();
    EXPECT_EQ(tree.ReopenLastDirectory(""), kNoFolderNode);
    EXPECT_FALSE(tree.node(tree.rootNode(PickerRoot::kDrives))->bExpanded);

    // "desk-archive" only shares the desktop folder's leading letters.
    fs::create_directory(dir.path() / "desk-archive");
    // "desk-archive" begins with the desktop path but lies beside it, so the desktop rule does not
    // apply and the folder is found.
    const FolderNodeId got = tree.ReopenLastDirectory(dir.file("desk-archive"));
    ASSERT_NE(got, kNoFolderNode);
    EXPECT_EQ(tree.PathOf(got), dir.file("desk-archive"));

    // A special folder the system does not name captures nothing.
    places.sDocuments.clear();
    CFolderTree noDocs = MakeTree();
    const FolderNodeId plain = noDocs.ReopenLastDirectory(dir.file("plain"));
    ASSERT_NE(plain, kNoFolderNode);
    EXPECT_EQ(noDocs.PathOf(plain), dir.file("plain"));
}

// Drives, no node and a placeholder give an empty choice with 0. An ordinary folder takes the
// check box as given. The cache root and anything below it always include subfolders, even with
// the box clear.
TEST_F(FolderTreeTest, ChoiceOnOk) {
    CFolderTree tree = MakeTree();
    const FolderNodeId drives = tree.rootNode(PickerRoot::kDrives);
    const FolderNodeId cache = tree.rootNode(PickerRoot::kInternetCache);
    const FolderNodeId movies = tree.SelectPath(dir.file("vol/Movies"));
    tree.Expand(cache);
    const FolderNodeId c1 = Child(tree, cache, "c1");
    ASSERT_NE(c1, kNoFolderNode);
    // c1 has the subfolder c2 and is not expanded, so its only child is a placeholder.
    const FolderNodeId placeholder = tree.node(c1)->children[0];

    struct Case {
        const char* what;
        FolderNodeId node;
        int checkBox;
        std::string folder;
        int includeSub;
    };
    const Case cases[] = {
        {"Drives itself", drives, 1, "", 0},
        {"no node", kNoFolderNode, 1, "", 0},
        {"placeholder", placeholder, 1, "", 0},
        {"folder, box clear", movies, 0, dir.file("vol/Movies"), 0},
        {"folder, box checked", movies, 1, dir.file("vol/Movies"), 1},
        {"cache root, box clear", cache, 0, dir.file("cache"), 1},
        {"below the cache, box clear", c1, 0, JoinPath(dir.file("cache"), "c1"), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PickerChoice choice = tree.ChoiceOnOk(c.node, c.checkBox);
        EXPECT_EQ(choice.sFolder, c.folder);
        EXPECT_EQ(choice.iIncludeSub, c.includeSub);
    }
}

// ListDrives puts "/" first, and every entry is an existing folder. ListSubfolders includes hidden
// folders and links to folders, leaves out files, and returns an empty list for a missing folder.
TEST(PickerPlacesTest, SystemListsHoldTheRootAndFolders) {
    const std::vector<DriveEntry> drives = ListDrives();
    ASSERT_FALSE(drives.empty());
    EXPECT_EQ(drives[0].sPath, "/");
    for (const DriveEntry& d : drives) EXPECT_TRUE(fs::is_directory(d.sPath)) << d.sPath;

    TempDir dir;
    fs::create_directories(dir.path() / ".hidden");
    fs::create_directories(dir.path() / "seen");
    WriteFile(dir.file("file"), "x");
    fs::create_directory_symlink(dir.path() / "seen", dir.path() / "link");
    std::vector<std::string> names = ListSubfolders(dir.str());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{".hidden", "link", "seen"}));
    EXPECT_TRUE(ListSubfolders(dir.file("missing")).empty());
}

// On Linux, XDG_CONFIG_HOME is pointed at a temporary user-dirs.dirs with Korean folder names and
// restored right after the read. getenv's pointer may not survive setenv, which is why its value
// is copied into a string first.
TEST(PickerPlacesTest, SpecialFoldersFollowTheXdgFolders) {
    TempDir dir;
#if defined(_WIN32)
    const PickerPlaces places = ReadPickerPlaces();
    EXPECT_FALSE(places.sInternetCache.empty());
#else
    // The user-dirs file names the folders, in Korean on a Korean desktop.
    fs::create_directories(dir.path() / "config");
    WriteFile(dir.file("config/user-dirs.dirs"), "XDG_DESKTOP_DIR=\"" + dir.file("바탕 화면") + "\"\n" +
                                                     "XDG_DOCUMENTS_DIR=\"" + dir.file("문서") + "\"\n" +
                                                     "XDG_VIDEOS_DIR=\"" + dir.file("동영상") + "\"\n" +
                                                     "XDG_MUSIC_DIR=\"" + dir.file("음악") + "\"\n" +
                                                     "XDG_PICTURES_DIR=\"" + dir.file("사진") + "\"\n");
    const char* old = std::getenv("XDG_CONFIG_HOME");
    const std::string saved = old ? old : "";
    setenv("XDG_CONFIG_HOME", dir.file("config").c_str(), 1);
    const PickerPlaces places = ReadPickerPlaces();
    if (old) setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(places.sDesktop, dir.file("바탕 화면"));
    EXPECT_EQ(places.sDocuments, dir.file("문서"));
    EXPECT_EQ(places.sVideos, dir.file("동영상"));
    EXPECT_EQ(places.sMusic, dir.file("음악"));
    EXPECT_EQ(places.sPictures, dir.file("사진"));
    EXPECT_FALSE(places.sHome.empty());
    EXPECT_TRUE(places.sInternetCache.empty()) << "no browser cache among a Linux user's folders";
#endif
}

}  // namespace
