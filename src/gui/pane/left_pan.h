// The box pane on the left of the main window: the list of media boxes in the order the person
// keeps them, the five image buttons at its bottom edge (new box, add media files, refresh, sort
// menu, extra menu), the box, sort and extra menus, and the pane's keys. It keeps the box lines
// in a CBoxPaneModel over the main window's store and asks everything else of its PaneHost.
#pragma once

#include <QWidget>
#include <array>
#include <memory>
#include <vector>

#include "app/box_pane_model.h"

class CMessagePrompt;
class CPaneButton;
class CSelListCtrl;
class IUserPrompt;
class PaneHost;
class QMenu;

class CLeftPan : public QWidget {
    Q_OBJECT

public:
    static constexpr int kWidth = 142;
    static constexpr int kButtonCount = 5;
    static constexpr int kListLeft = 3;
    static constexpr int kListTop = 30;  // below the title band
    static constexpr int kLinePitch = 21;  // the box list grows by this much per line

    // Buttons by number.
    enum Button : int { kBtnNewBox = 1, kBtnAddFiles = 2, kBtnRefresh = 3, kBtnSort = 4, kBtnExtra = 5 };

    explicit CLeftPan(PaneHost& host, QWidget* parent = nullptr);
    ~CLeftPan() override;

    // Where messages and questions go; null gives back the pane's own message boxes.
    void SetPrompt(IUserPrompt* prompt);

    // ---- operations ----
    // A new box with a default name on a new last line, shown, with its name open for editing
    // (unless `editName` is false). The line, or -1 when the store is full.
    int AddBox(bool editName = true);
    // Deletes the selected line's box after the person agrees; refuses the last box.
    void DeleteBox();
    // Shows the first selected line's box when it is not the current one.
    void OnBoxSelected();
    // Loads the store from `path` and lists its boxes in pane order; selects, focuses and shows the
    // first. The store's result (boxes read, 0 no file, -1 unreadable).
    int LoadBoxes(const char* path);
    // Writes the pane order into the boxes and saves the store (row files too with withRows 1).
    // 0 when there is no line (nothing saved), else the store's result (-1: the save failed).
    int SaveBoxes(const char* path, int withRows);
    // Opens the in-place editor on the selected line's name.
    void EditSelectedName();
    // A command of the box, sort or extra menu or of a key: rename, delete and save run here,
    // everything else goes to the host.
    void OnCommand(int id);
    // What a button report does (0 pressed, 1 released; the button's number).
    void OnButtonMessage(int report, int number);
    // Places the buttons and sizes the box list for the pane's size and line count.
    void RefreshLayout();
    // Beside each box name, its count from `countOfBox` (by store position) when above 0; an
    // empty list takes every count away.
    void ShowFindCounts(const std::vector<int>& countOfBox);

    // The command a key stands for in the pane (`inList`: the box list has it), or 0.
    static int KeyCommand(int key, Qt::KeyboardModifiers modifiers, bool inList);

    // ---- menus (rebuilt before they open) ----
    QMenu* BoxMenu() const { return m_boxMenu; }
    QMenu* SortMenu() const { return m_sortMenu; }
    QMenu* ExtraMenu() const { return m_extraMenu; }
    // The first four sort texts from the list document.
    void PrepareSortMenu();
    // The check mark of the simple columns from the current box.
    void PrepareExtraMenu();

    // ---- parts, for the main window and the tests ----
    CSelListCtrl* BoxList() const { return m_list; }
    CPaneButton* ButtonAt(int number) const;
    const CBoxPaneModel& Model() const { return m_model; }
    // The button pressed and not yet released (0 for none).
    int PressedButton() const { return m_pressed; }
    // The top edge of the button row.
    int ButtonRowTop() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildMenus();
    void OpenMenu(QMenu* menu);
    void OnListMenu(const QPoint& globalPos);
    void OnButtonHover(int number, bool inside);
    void ActOnButton(int number);
    void SaveData();
    void ResizeList();
    bool RenameFromEditor(int line, const QString& text);
    QString LineText(int line) const;
    IUserPrompt* Prompt() const;

    PaneHost& m_host;
    CBoxPaneModel m_model;
    CSelListCtrl* m_list = nullptr;
    std::array<CPaneButton*, kButtonCount> m_buttons{};
    QMenu* m_boxMenu = nullptr;
    QMenu* m_sortMenu = nullptr;
    QMenu* m_extraMenu = nullptr;
    std::unique_ptr<CMessagePrompt> m_ownPrompt;
    IUserPrompt* m_prompt = nullptr;
    int m_pressed = 0;
};
