// The folder picker's tree without a window: the four roots, filling a folder's children when it
// is expanded and dropping them when it is collapsed, the path of every item, finding a path again,
// and what OK returns. The picker's tree control shows these nodes one to one.
#pragma once

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "picker/picker_places.h"

// The roots, in their order in the tree. "Drives" is always there; each other root only when
// its folder exists (Windows: desktop, documents, Internet cache; Linux: home and the XDG user
// folders).
enum class PickerRoot { kDrives = 0, kDesktop = 1, kMyDocuments = 2, kInternetCache = 3, kHome, kVideos, kMusic, kPictures };

// The Windows roots' texts, indexed by the first four PickerRoot values.
inline constexpr const char* kPickerRootTexts[4] = {"Drives", "Desktop", "My Documents", "Internet Explorer Cache"};
// The home folder's root on Linux; the XDG folders show their own names (바탕 화면, 문서, ...).
inline constexpr const char* kHomeRootText = "홈";

using FolderNodeId = int;  // 0: no node
inline constexpr FolderNodeId kNoFolderNode = 0;

struct FolderNode {
    FolderNodeId id = kNoFolderNode;
    FolderNodeId parent = kNoFolderNode;
    PickerRoot root = PickerRoot::kDrives;  // the root it lies under
    std::string sText;     // shown: a root's text, a drive's display name, a folder's name
    std::string sName;     // a folder's own name, which its path is built from ("" otherwise)
    std::string sPath;     // "" for "Drives" and placeholders
    bool bPlaceholder = false;  // the empty child that gives a folder its expand button
    bool bMarked = false;       // shows an expand button without children ("Drives", drives, roots)
    bool bExpanded = false;
    std::vector<FolderNodeId> children;
};

// What OK on a node gives.
struct PickerChoice {
    std::string sFolder;    // empty: no folder was chosen
    int iIncludeSub = 0;    // the check box, or 1 for a folder under "Internet Explorer Cache"
};

class CFolderTree {
public:
    using DriveLister = std::function<std::vector<DriveEntry>()>;

    // The drive list is read each time "Drives" is expanded.
    explicit CFolderTree(PickerPlaces places, DriveLister drives = ListDrives);

    // Removes every node and inserts the roots whose folders exist.
    void Fill();

    const std::vector<FolderNodeId>& roots() const { return roots_; }
    const PickerPlaces& places() const { return places_; }
    // The node, or nullptr for an id that is gone.
    const FolderNode* node(FolderNodeId id) const;
    // The root of that kind, or kNoFolderNode when the tree does not show it.
    FolderNodeId rootNode(PickerRoot root) const;

    // Replaces the node's children with its drives or subfolders, each folder with a placeholder
    // child. False for an unknown node or a placeholder.
    bool Expand(FolderNodeId id);
    // Replaces the node's children with one placeholder.
    bool Collapse(FolderNodeId id);

    // "" for "Drives", a drive's path, a special folder's path, else the parent's path joined with
    // the folder's name.
    std::string PathOf(FolderNodeId id) const;

    // Expands "Drives", the drive that holds the path (the longest such mount point) and each
    // folder of the path in turn; returns the last one, or kNoFolderNode when a part has no match
    // (what was expanded stays expanded).
    FolderNodeId SelectPath(const std::string& path);

    // The picker's opening: nothing for an empty folder; "Drives" expanded and returned for a
    // folder in the Internet cache (and, on Windows, the desktop or documents folder); otherwise
    // SelectPath.
    FolderNodeId ReopenLastDirectory(const std::string& lastDirectory);

    // OK on `selected` with the check box at `checkBox`. A folder that is gone by now gives none.
    PickerChoice ChoiceOnOk(FolderNodeId selected, int checkBox) const;

private:
    FolderNodeId Insert(FolderNode node);
    void RemoveChildren(FolderNodeId id);
    FolderNodeId FindChild(FolderNodeId parent, const std::string& name) const;

    PickerPlaces places_;
    DriveLister drives_;
    std::unordered_map<FolderNodeId, FolderNode> nodes_;
    std::vector<FolderNodeId> roots_;
    std::vector<PickerRoot> rootKinds_;  // beside roots_
    FolderNodeId nextId_ = 1;
};
