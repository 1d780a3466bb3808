/*
 * Keeps the picker's folder tree as a map from node id to node, with roots_ and rootKinds_ side by
 * side telling which id holds which root. Fill builds the roots. Expand lists drives or subfolders
 * into fresh nodes on demand, and Collapse drops them again, leaving a placeholder so the control
 * still offers an expand button. SelectPath walks down from the deepest drive holding a path,
 * expanding each level. ChoiceOnOk turns the chosen node back into a folder and a subfolder flag.
 */
#include "picker/folder_tree.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "platform/paths.h"

CFolderTree::CFolderTree(PickerPlaces places, DriveLister drives)
    : places_(std::move(places)), drives_(std::move(drives)) {}

namespace {

// The folder's own name: the last part of its path.
std::string LastPart(const std::string& path) {
    const std::vector<std::string> parts = PathComponents(path);
    return parts.empty() ? path : parts.back();
}

bool IsFolder(const std::string& path) {
    std::error_code ec;
    // An empty path is never a folder. A file-system error reads as "not a folder" instead of
    // throwing.
    return !path.empty() && std::filesystem::is_directory(std::filesystem::path(path), ec);
}

}  // namespace

// nextId_ is not reset, so ids from an earlier fill never come back, and node() returns nullptr
// for them.
void CFolderTree::Fill() {
    nodes_.clear();
    roots_.clear();
    rootKinds_.clear();
    const struct {
        PickerRoot root;
        const std::string* path;
    } order[] = {
        {PickerRoot::kDrives, nullptr},          {PickerRoot::kHome, &places_.sHome},
        {PickerRoot::kDesktop, &places_.sDesktop}, {PickerRoot::kMyDocuments, &places_.sDocuments},
        {PickerRoot::kVideos, &places_.sVideos},  {PickerRoot::kMusic, &places_.sMusic},
        {PickerRoot::kPictures, &places_.sPictures}, {PickerRoot::kInternetCache, &places_.sInternetCache},
    };
    for (const auto& entry : order) {
        FolderNode n;
        n.root = entry.root;
        if (entry.path) {
            // A folder the system names but that is not there is no root; nor is one the home
            // root shows already.
            if (!IsFolder(*entry.path)) continue;
            if (entry.root != PickerRoot::kHome && !places_.sHome.empty() && SamePath(*entry.path, places_.sHome)) continue;
            n.sPath = *entry.path;
        }
        switch (entry.root) {
            case PickerRoot::kDrives:
            // kPickerRootTexts covers only the first four kinds. The others take the folder's own
            // name, as desktop and documents do outside Windows.
            case PickerRoot::kInternetCache: n.sText = kPickerRootTexts[static_cast<int>(entry.root)]; break;
            case PickerRoot::kHome: n.sText = kHomeRootText; break;
#if defined(_WIN32)
            case PickerRoot::kDesktop:
            case PickerRoot::kMyDocuments: n.sText = kPickerRootTexts[static_cast<int>(entry.root)]; break;
#endif
            default: n.sText = LastPart(n.sPath); break;
        }
        // The cache root shows no expand button; it is chosen as a whole.
        n.bMarked = entry.root != PickerRoot::kInternetCache;
        // A root has no parent, so Insert adds it to no children list; roots_ is its only record.
        roots_.push_back(Insert(std::move(n)));
        rootKinds_.push_back(entry.root);
    }
}

const FolderNode* CFolderTree::node(FolderNodeId id) const {
    const auto it = nodes_.find(id);
    return it == nodes_.end() ? nullptr : &it->second;
}

FolderNodeId CFolderTree::rootNode(PickerRoot root) const {
    for (std::size_t i = 0; i < rootKinds_.size(); ++i)
        if (rootKinds_[i] == root) return roots_[i];
    return kNoFolderNode;
}

FolderNodeId CFolderTree::Insert(FolderNode n) {
    n.id = nextId_++;
    // The parent must already be in the map, since at throws otherwise. It is linked before the
    // node itself is stored.
    if (n.parent != kNoFolderNode) nodes_.at(n.parent).children.push_back(n.id);
    const FolderNodeId id = n.id;
    nodes_.emplace(id, std::move(n));
    return id;
}

void CFolderTree::RemoveChildren(FolderNodeId id) {
    // The children are taken out first so the loop does not run over a vector it changes, and
    // clear leaves the moved-from vector empty. Each child's own children are removed before the
    // child itself.
    std::vector<FolderNodeId> children = std::move(nodes_.at(id).children);
    nodes_.at(id).children.clear();
    for (FolderNodeId child : children) {
        RemoveChildren(child);
        nodes_.erase(child);
    }
}

bool CFolderTree::Expand(FolderNodeId id) {
    const auto it = nodes_.find(id);
    if (it == nodes_.end() || it->second.bPlaceholder) return false;
    RemoveChildren(id);
    const FolderNode parent = it->second;  // a copy: inserting may move the map's nodes
    if (id == rootNode(PickerRoot::kDrives)) {
        // The lister is called afresh on every expansion. Drives get no placeholder, only bMarked
        // for their button.
        for (DriveEntry& drive : drives_()) {
            FolderNode n;
            n.parent = id;
            n.root = PickerRoot::kDrives;
            n.sText = std::move(drive.sDisplayName);
            n.sPath = std::move(drive.sPath);
            n.bMarked = true;
            Insert(std::move(n));
        }
    } else if (!parent.sPath.empty()) {
        for (std::string& name : ListSubfolders(parent.sPath)) {
            FolderNode n;
            n.parent = id;
            n.root = parent.root;
            n.sPath = JoinPath(parent.sPath, name);
            n.sText = name;
            n.sName = std::move(name);
            const FolderNodeId child = Insert(std::move(n));
            // Each listed folder gets a placeholder child, so it shows an expand button before its
            // own subfolders are read.
            FolderNode placeholder;
            placeholder.parent = child;
            placeholder.root = parent.root;
            placeholder.bPlaceholder = true;
            Insert(std::move(placeholder));
        }
    }
    // Looked up again, because the iterator from find may no longer be valid after the inserts
    // above.
    nodes_.at(id).bExpanded = true;
    return true;
}

bool CFolderTree::Collapse(FolderNodeId id) {
    const auto it = nodes_.find(id);
    if (it == nodes_.end() || it->second.bPlaceholder) return false;
    RemoveChildren(id);
    FolderNode placeholder;
    placeholder.parent = id;
    placeholder.root = it->second.root;
    placeholder.bPlaceholder = true;
    Insert(std::move(placeholder));
    nodes_.at(id).bExpanded = false;
    return true;
}

std::string CFolderTree::PathOf(FolderNodeId id) const {
    const FolderNode* n = node(id);
    return n ? n->sPath : std::string();
}

FolderNodeId CFolderTree::FindChild(FolderNodeId parent, const std::string& name) const {
    const FolderNode* p = node(parent);
    if (!p) return kNoFolderNode;
    for (FolderNodeId child : p->children) {
        const FolderNode& c = nodes_.at(child);
        if (!c.bPlaceholder && SamePath(c.sName, name)) return child;
    }
    return kNoFolderNode;
}

FolderNodeId CFolderTree::SelectPath(const std::string& path) {
    const FolderNodeId drives = rootNode(PickerRoot::kDrives);
    if (drives == kNoFolderNode || !Expand(drives)) return kNoFolderNode;

    // The drive is the longest mount point that holds the path; on Windows that is its letter.
    FolderNodeId drive = kNoFolderNode;
    std::size_t driveLength = 0;
    for (FolderNodeId child : nodes_.at(drives).children) {
        const std::string& mount = nodes_.at(child).sPath;
        // Example: with mounts "/" and "/media/usb", the path "/media/usb/films" lies within both,
        // and "/media/usb" wins as the longer.
        if (PathIsWithin(path, mount) && (drive == kNoFolderNode || mount.size() > driveLength)) {
            drive = child;
            driveLength = mount.size();
        }
    }
    if (drive == kNoFolderNode) return kNoFolderNode;
    Expand(drive);

    // The parts the drive's own path covers are skipped. In the example above, only films is then
    // looked up under the drive.
    const std::size_t skip = PathComponents(nodes_.at(drive).sPath).size();
    const std::vector<std::string> parts = PathComponents(path);
    FolderNodeId current = drive;
    for (std::size_t i = skip; i < parts.size(); ++i) {
        current = FindChild(current, parts[i]);
        if (current == kNoFolderNode) return kNoFolderNode;
        // The last folder is expanded too, so its subfolders show under the selection.
        Expand(current);
    }
    return current;
}

FolderNodeId CFolderTree::ReopenLastDirectory(const std::string& lastDirectory) {
    if (lastDirectory.empty()) return kNoFolderNode;
#if defined(_WIN32)
    const bool drivesInstead = PathIsWithin(lastDirectory, places_.sDesktop) ||
                               PathIsWithin(lastDirectory, places_.sInternetCache) ||
                               PathIsWithin(lastDirectory, places_.sDocuments);
#else
    // The desktop and documents are folders of the home file system here, found through it.
    const bool drivesInstead = PathIsWithin(lastDirectory, places_.sInternetCache);
#endif
    if (drivesInstead) {
        const FolderNodeId drives = rootNode(PickerRoot::kDrives);
        // A tree that shows no Drives root gives kNoFolderNode, since Expand of that id fails.
        Expand(drives);
        return drives;
    }
    return SelectPath(lastDirectory);
}

PickerChoice CFolderTree::ChoiceOnOk(FolderNodeId selected, int checkBox) const {
    PickerChoice choice;
    const FolderNode* n = node(selected);
    // Drives and placeholders have no path, and a folder deleted since it was listed fails
    // IsFolder. Either case gives the empty choice.
    if (!n || n->sPath.empty() || !IsFolder(n->sPath)) return choice;
    choice.sFolder = n->sPath;
    // The cache root and every folder listed under it always include subfolders, whatever the
    // check box says.
    choice.iIncludeSub = n->root == PickerRoot::kInternetCache ? 1 : checkBox;
    return choice;
}
