/*
 * A QTreeWidget that mirrors the folder nodes held in m_tree, a CFolderTree. Each item carries its
 * node id under kNodeRole, and m_items maps ids back to items. Fill creates the top-level items.
 * Expanding or collapsing first asks the tree to change its node, then Rebuild replaces that
 * item's children from the tree's nodes. Every Rebuild runs under a QSignalBlocker, so its own
 * setExpanded calls do not re-enter OnExpanded or OnCollapsed. SelectPath and ReopenLastDirectory
 * let the tree pick a node, then MakeCurrent rebuilds and selects it.
 */
#include "gui/picker/dir_tree_ctrl.h"

#include <QFileIconProvider>
#include <QFileInfo>
#include <QHeaderView>
#include <QSignalBlocker>

#include "gui/skin/skin_scrollbar.h"
#include "gui/transfer/local_file_url.h"

namespace {

// Reads the bytes in the local 8-bit encoding, with an explicit length so the whole std::string
// converts.
QString ToQ(const std::string& text) { return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size())); }

// The root's picture: the computer, the desktop, a folder, the network.
QAbstractFileIconProvider::IconType RootIconType(PickerRoot root) {
    switch (root) {
    case PickerRoot::kDrives: return QAbstractFileIconProvider::Computer;
    case PickerRoot::kDesktop: return QAbstractFileIconProvider::Desktop;
    case PickerRoot::kInternetCache: return QAbstractFileIconProvider::Network;
    default: return QAbstractFileIconProvider::Folder;
    }
}

// One icon with the normal look and, for the selected item, the open look.
QIcon NormalAndOpen(const QIcon& source, int size) {
    QIcon icon;
    // The source's On pixmap is registered as the Selected mode, so the selected item shows it.
    icon.addPixmap(source.pixmap(size, size, QIcon::Normal, QIcon::Off), QIcon::Normal, QIcon::Off);
    icon.addPixmap(source.pixmap(size, size, QIcon::Normal, QIcon::On), QIcon::Selected, QIcon::Off);
    return icon;
}

}  // namespace

CDirTreeCtrl::CDirTreeCtrl(QWidget* parent) : CDirTreeCtrl(ReadPickerPlaces(), ListDrives, parent) {}

CDirTreeCtrl::CDirTreeCtrl(PickerPlaces places, CFolderTree::DriveLister drives, QWidget* parent)
    : QTreeWidget(parent), m_tree(std::move(places), std::move(drives)), m_icons(new QFileIconProvider) {
    setHeaderHidden(true);
    setColumnCount(1);
    setRootIsDecorated(true);
    setUniformRowHeights(true);
    setIconSize(QSize(16, 16));
    setVerticalScrollBar(new CSkinVerticleScrollbar(this));
    connect(this, &QTreeWidget::itemExpanded, this, &CDirTreeCtrl::OnExpanded);
    connect(this, &QTreeWidget::itemCollapsed, this, &CDirTreeCtrl::OnCollapsed);
}

CDirTreeCtrl::~CDirTreeCtrl() { delete m_icons; }

FolderNodeId CDirTreeCtrl::NodeOf(const QTreeWidgetItem* item) {
    return item ? item->data(0, kNodeRole).toInt() : kNoFolderNode;
}

std::string CDirTreeCtrl::PathOf(const QTreeWidgetItem* item) const { return m_tree.PathOf(NodeOf(item)); }

QTreeWidgetItem* CDirTreeCtrl::MakeItem(const FolderNode& node) {
    auto* item = new QTreeWidgetItem;
    item->setData(0, kNodeRole, node.id);
    // Every item, placeholders included, goes into m_items, so Forget must remove it before the
    // item is deleted.
    m_items.insert(node.id, item);
    // A placeholder item gets no text, path or icon.
    if (node.bPlaceholder) return item;
    item->setText(0, DisplayNameQString(node.sText));
    item->setData(0, kPathRole, ToQ(node.sPath));
    const bool isRoot = node.parent == kNoFolderNode;
    // Roots get the icon for their kind of place; other nodes get the icon for their path.
    const QIcon source = isRoot ? m_icons->icon(RootIconType(node.root)) : m_icons->icon(QFileInfo(ToQ(node.sPath)));
    item->setIcon(0, NormalAndOpen(source, iconSize().width()));
    // A marked node that is not expanded shows the expand arrow even with no child items; any
    // other shows it only when it has children.
    item->setChildIndicatorPolicy(node.bMarked && !node.bExpanded ? QTreeWidgetItem::ShowIndicator
                                                                  : QTreeWidgetItem::DontShowIndicatorWhenChildless);
    return item;
}

void CDirTreeCtrl::Forget(QTreeWidgetItem* item) {
    // The whole subtree is forgotten before deletion, so m_items never keeps a pointer to a
    // deleted item.
    for (int i = 0; i < item->childCount(); ++i) Forget(item->child(i));
    m_items.remove(NodeOf(item));
}

void CDirTreeCtrl::Rebuild(QTreeWidgetItem* item) {
    const FolderNode* node = m_tree.node(NodeOf(item));
    if (!node) return;
    for (int i = 0; i < item->childCount(); ++i) Forget(item->child(i));
    // takeChildren detaches the old items, and qDeleteAll frees them.
    qDeleteAll(item->takeChildren());
    QList<QTreeWidgetItem*> children;
    // The children follow the tree's order. Each child is then rebuilt in turn, so the subtree is
    // rebuilt to every depth.
    for (FolderNodeId child : node->children) children.push_back(MakeItem(*m_tree.node(child)));
    item->addChildren(children);
    for (QTreeWidgetItem* child : children) Rebuild(child);
    item->setChildIndicatorPolicy(node->bMarked && !node->bExpanded
                                      ? QTreeWidgetItem::ShowIndicator
                                      : QTreeWidgetItem::DontShowIndicatorWhenChildless);
    // This emits itemExpanded or itemCollapsed, which is why every caller holds a QSignalBlocker
    // around Rebuild.
    item->setExpanded(node->bExpanded);
}

void CDirTreeCtrl::Fill() {
    const QSignalBlocker quiet(this);
    // The map is emptied before clear() deletes the items it points to.
    m_items.clear();
    clear();
    m_tree.Fill();
    for (FolderNodeId root : m_tree.roots()) addTopLevelItem(MakeItem(*m_tree.node(root)));
}

void CDirTreeCtrl::OnExpanded(QTreeWidgetItem* item) {
    // When the tree refuses, the items stay as they are.
    if (!m_tree.Expand(NodeOf(item))) return;
    const QSignalBlocker quiet(this);
    Rebuild(item);
}

void CDirTreeCtrl::OnCollapsed(QTreeWidgetItem* item) {
    if (!m_tree.Collapse(NodeOf(item))) return;
    const QSignalBlocker quiet(this);
    Rebuild(item);
}

void CDirTreeCtrl::MakeCurrent(FolderNodeId id) {
    // The core expanded nodes along the way; the items follow from the top.
    {
        const QSignalBlocker quiet(this);
        // Every root is rebuilt because the tree may have expanded nodes at any depth on the way
        // to the chosen one.
        for (int i = 0; i < topLevelItemCount(); ++i) Rebuild(topLevelItem(i));
    }
    // When the id has no item, the current item stays as it was.
    if (QTreeWidgetItem* item = ItemOf(id)) {
        setCurrentItem(item);
        scrollToItem(item);
    }
}

bool CDirTreeCtrl::SelectPath(const std::string& path) {
    const FolderNodeId found = m_tree.SelectPath(path);
    MakeCurrent(found);
    // MakeCurrent runs even when nothing was found, so any tree changes still show.
    return found != kNoFolderNode;
}

void CDirTreeCtrl::ReopenLastDirectory(const std::string& lastDirectory) {
    // An empty path leaves both the tree and the view untouched.
    if (lastDirectory.empty()) return;
    MakeCurrent(m_tree.ReopenLastDirectory(lastDirectory));
}
