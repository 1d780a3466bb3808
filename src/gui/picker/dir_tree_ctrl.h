// The folder picker's tree control: shows the nodes of a CFolderTree one to one, filling a folder
// when it is expanded and emptying it when it is collapsed. Each drive and folder carries the
// system's icon for its path, with the open look while it is selected.
#pragma once

#include <QHash>
#include <QTreeWidget>

#include <string>

#include "picker/folder_tree.h"

class QFileIconProvider;

class CDirTreeCtrl : public QTreeWidget {
    Q_OBJECT

public:
    // The roles that items carry.
    static constexpr int kNodeRole = Qt::UserRole + 1;  // FolderNodeId
    static constexpr int kPathRole = Qt::UserRole + 2;  // the item's path (QString)

    // Reads the special folders and drives from the system.
    explicit CDirTreeCtrl(QWidget* parent = nullptr);
    // With the special folders and the drive list given (tests).
    CDirTreeCtrl(PickerPlaces places, CFolderTree::DriveLister drives, QWidget* parent = nullptr);
    ~CDirTreeCtrl() override;

    // Removes every item and inserts the four roots.
    void Fill();

    const CFolderTree& Folders() const { return m_tree; }
    QTreeWidgetItem* RootItem(PickerRoot root) const { return ItemOf(m_tree.rootNode(root)); }
    QTreeWidgetItem* ItemOf(FolderNodeId id) const { return m_items.value(id, nullptr); }
    static FolderNodeId NodeOf(const QTreeWidgetItem* item);
    // The item's path as text: "" for "Drives" and placeholders.
    std::string PathOf(const QTreeWidgetItem* item) const;

    // Expands the way to `path` and makes its item current; false (selection unchanged) when a
    // part of the path is not found.
    bool SelectPath(const std::string& path);
    // The picker's opening with its last folder (see CFolderTree::ReopenLastDirectory).
    void ReopenLastDirectory(const std::string& lastDirectory);

private:
    void OnExpanded(QTreeWidgetItem* item);
    void OnCollapsed(QTreeWidgetItem* item);
    // Makes the item's children and their expanded states those of its node.
    void Rebuild(QTreeWidgetItem* item);
    QTreeWidgetItem* MakeItem(const FolderNode& node);
    void Forget(QTreeWidgetItem* item);
    void MakeCurrent(FolderNodeId id);

    CFolderTree m_tree;
    QFileIconProvider* m_icons;
    QHash<FolderNodeId, QTreeWidgetItem*> m_items;
};
