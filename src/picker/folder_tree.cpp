#include "picker/folder_tree.h"

#include <utility>

#include "platform/paths.h"

CFolderTree::CFolderTree(PickerPlaces places, DriveLister drives)
    : places_(std::move(places)), drives_(std::move(drives)) {}

void CFolderTree::Fill() {
    nodes_.clear();
    roots_.clear();
    const PickerRoot order[] = {PickerRoot::kDrives, PickerRoot::kDesktop, PickerRoot::kMyDocuments,
                                PickerRoot::kInternetCache};
    for (PickerRoot root : order) {
        FolderNode n;
        n.root = root;
        n.sText = kPickerRootTexts[static_cast<int>(root)];
        switch (root) {
        case PickerRoot::kDesktop: n.sPath = places_.sDesktop; break;
        case PickerRoot::kMyDocuments: n.sPath = places_.sDocuments; break;
        case PickerRoot::kInternetCache: n.sPath = places_.sInternetCache; break;
        default: break;
        }
        // The cache root shows no expand button; it is chosen as a whole.
        n.bMarked = root != PickerRoot::kInternetCache;
        roots_.push_back(Insert(std::move(n)));
    }
}

const FolderNode* CFolderTree::node(FolderNodeId id) const {
    const auto it = nodes_.find(id);
    return it == nodes_.end() ? nullptr : &it->second;
}

FolderNodeId CFolderTree::rootNode(PickerRoot root) const {
    const auto i = static_cast<std::size_t>(root);
    return i < roots_.size() ? roots_[i] : kNoFolderNode;
}

FolderNodeId CFolderTree::Insert(FolderNode n) {
    n.id = nextId_++;
    if (n.parent != kNoFolderNode) nodes_.at(n.parent).children.push_back(n.id);
    const FolderNodeId id = n.id;
    nodes_.emplace(id, std::move(n));
    return id;
}

void CFolderTree::RemoveChildren(FolderNodeId id) {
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
            FolderNode placeholder;
            placeholder.parent = child;
            placeholder.root = parent.root;
            placeholder.bPlaceholder = true;
            Insert(std::move(placeholder));
        }
    }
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
        if (PathIsWithin(path, mount) && (drive == kNoFolderNode || mount.size() > driveLength)) {
            drive = child;
            driveLength = mount.size();
        }
    }
    if (drive == kNoFolderNode) return kNoFolderNode;
    Expand(drive);

    const std::size_t skip = PathComponents(nodes_.at(drive).sPath).size();
    const std::vector<std::string> parts = PathComponents(path);
    FolderNodeId current = drive;
    for (std::size_t i = skip; i < parts.size(); ++i) {
        current = FindChild(current, parts[i]);
        if (current == kNoFolderNode) return kNoFolderNode;
        Expand(current);
    }
    return current;
}

FolderNodeId CFolderTree::ReopenLastDirectory(const std::string& lastDirectory) {
    if (lastDirectory.empty()) return kNoFolderNode;
    if (PathIsWithin(lastDirectory, places_.sDesktop) || PathIsWithin(lastDirectory, places_.sInternetCache) ||
        PathIsWithin(lastDirectory, places_.sDocuments)) {
        const FolderNodeId drives = rootNode(PickerRoot::kDrives);
        Expand(drives);
        return drives;
    }
    return SelectPath(lastDirectory);
}

PickerChoice CFolderTree::ChoiceOnOk(FolderNodeId selected, int checkBox) const {
    PickerChoice choice;
    const FolderNode* n = node(selected);
    if (!n || n->sPath.empty()) return choice;
    choice.sFolder = n->sPath;
    choice.iIncludeSub = n->root == PickerRoot::kInternetCache ? 1 : checkBox;
    return choice;
}
