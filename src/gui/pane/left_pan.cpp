/*
 * Builds and drives the box pane: a CSelListCtrl of box names fed from m_model, five CPaneButtons
 * in a row pinned to the bottom edge, three popup menus and an event filter that maps keys to
 * commands. Each operation changes m_model first and then mirrors the change at the same row of
 * the list widget, so rows and model lines stay in step. Rename, delete and save run here, and
 * every other command goes to PaneHost through RunCommand. ResizeList runs after every add, delete
 * or load, because the list's height follows its line count.
 */
#include "gui/pane/left_pan.h"

#include <QAction>
#include <QCursor>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <chrono>
#include <string>

#include "app/list_document.h"
#include "app/menu_commands.h"
#include "app/menu_table.h"
#include "diag/debug_log.h"
#include "gui/pane/pane_art.h"
#include "gui/pane/pane_button.h"
#include "gui/pane/pane_host.h"
#include "gui/pane/sel_list_ctrl.h"
#include "gui/skin/message_prompt.h"
#include "gui/skin/skin_colors.h"
#include "gui/skin/ui_font.h"
#include "platform/paths.h"
#include "store/data_folder_lock.h"
#include "store/sect_info.h"

namespace {

// One tip per button, indexed by button number minus one.
const char* const kButtonTips[CLeftPan::kButtonCount] = {
    "새로운 미디어 박스 추가", "미디어 파일 추가", "파일 목록 새로고침", "파일 목록 정렬하기", "도구 모음",
};

// The keys of the pane: the box list's own ones, then those handed to the main window.
struct PaneKey {
    int key;
    Qt::KeyboardModifiers modifiers;
    int command;
    // Set for keys that act only while the box list itself receives the event, so Del pressed
    // elsewhere in the pane is left alone.
    bool listOnly;
};

// Keys are matched on exact modifiers, so Ctrl+Shift+S does not count as Ctrl+S.
const PaneKey kPaneKeys[] = {
    {Qt::Key_F2, Qt::NoModifier, cmd::kBoxRename, false},
    {Qt::Key_S, Qt::ControlModifier, cmd::kExtraSave, false},
    {Qt::Key_Delete, Qt::NoModifier, cmd::kBoxDelete, true},
    {Qt::Key_F5, Qt::NoModifier, cmd::kBoxRefresh, false},
    {Qt::Key_A, Qt::ControlModifier, cmd::kFileSelectAll, false},
    {Qt::Key_F, Qt::ControlModifier, cmd::kExtraSearch, false},
    {Qt::Key_O, Qt::ControlModifier, cmd::kExtraSimpleColumns, false},
    {Qt::Key_T, Qt::ControlModifier, cmd::kExtraFitColumns, false},
    {Qt::Key_F4, Qt::AltModifier, cmd::kExtraQuit, false},
};

// Box names are kept in the local 8-bit encoding, so they convert through it in both directions
// (RenameFromEditor does the reverse).
QString FromNarrow(const std::string& text) { return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size())); }

// The system tick count in milliseconds, which seeds the pick of a default name.
uint32_t TickCount() {
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    // The value is truncated to 32 bits and wraps after about 49.7 days; it only seeds the choice
    // of a default name.
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

void AddItems(QMenu* menu, std::span<const MenuItem> items) {
    for (const MenuItem& item : items) {
        QAction* action = menu->addAction(QString::fromUtf8(item.text));
        // The command id rides in the action's data and is read back by FindAction and by the
        // triggered handler.
        action->setData(item.id);
    }
}

// Returns null when no action carries `id`; BuildMenus and PrepareExtraMenu dereference the result
// for kExtraSimpleColumns, so the extra table must contain that id.
QAction* FindAction(const QMenu* menu, int id) {
    for (QAction* action : menu->actions())
        if (action->data().toInt() == id) return action;
    return nullptr;
}

}  // namespace

CLeftPan::CLeftPan(PaneHost& host, QWidget* parent)
    : QWidget(parent), m_host(host), m_model(host.Store()), m_ownPrompt(std::make_unique<CMessagePrompt>(this)) {
    // The pane's own prompt is used until SetPrompt swaps in another.
    m_prompt = m_ownPrompt.get();
    setObjectName(QStringLiteral("LeftPan"));
    setFixedWidth(kWidth);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFont(UiFont(12));

    m_list = new CSelListCtrl(this);
    m_list->setObjectName(QStringLiteral("BoxList"));
    m_list->SetColor(CSelListCtrl::kSlotBack, skin::kPaneBlue);
    // An edit is committed through RenameFromEditor; a false return rejects the new name.
    m_list->SetEditHandler([this](int line, const QString& text) { return RenameFromEditor(line, text); });
    m_list->SetEditByteLimit(CSectInfo::kMaxNameChars);
    // With this filter the list's keys reach the pane's key table with inList true.
    m_list->installEventFilter(this);
    connect(m_list, &CSelListCtrl::UserActivity, this, [this] { OnBoxSelected(); });
    connect(m_list, &CSelListCtrl::MenuRequested, this, &CLeftPan::OnListMenu);

    for (int i = 0; i < kButtonCount; ++i) {
        // Buttons are numbered from 1 while m_buttons is indexed from 0, so button n sits at index
        // n-1.
        auto* button = new CPaneButton(i + 1, pane_art::ButtonStrip(i + 1), this);
        button->setObjectName(QStringLiteral("PaneButton%1").arg(i + 1));
        button->setToolTip(QString::fromUtf8(kButtonTips[i]));
        connect(button, &CPaneButton::Reported, this, &CLeftPan::OnButtonMessage);
        connect(button, &CPaneButton::Hovered, this, &CLeftPan::OnButtonHover);
        m_buttons[static_cast<std::size_t>(i)] = button;
    }
    // The pane also filters its own events, which catches keys that reach it outside the list.
    installEventFilter(this);
    BuildMenus();
    // Runs after the buttons exist, because the layout reads every entry of m_buttons.
    RefreshLayout();
}

CLeftPan::~CLeftPan() {
    // The box list outlives this part of the pane by a moment; an edit still open must not reach
    // back into it (hiding the window ends the edit).
    m_list->removeEventFilter(this);
    disconnect(m_list, nullptr, this, nullptr);
    // A handler that refuses every edit replaces the one that captured this pane.
    m_list->SetEditHandler([](int, const QString&) { return false; });
}

void CLeftPan::SetPrompt(IUserPrompt* prompt) { m_prompt = prompt ? prompt : m_ownPrompt.get(); }

IUserPrompt* CLeftPan::Prompt() const { return m_prompt; }

CPaneButton* CLeftPan::ButtonAt(int number) const {
    // Number 0 (no button pressed) and out-of-range numbers give null.
    return number >= 1 && number <= kButtonCount ? m_buttons[static_cast<std::size_t>(number - 1)] : nullptr;
}

QString CLeftPan::LineText(int line) const { return FromNarrow(m_model.LineName(line)); }

// ---- operations ----

int CLeftPan::AddBox(bool editName) {
    // The model chooses the line; -1 means the store refused the new box, and the list stays
    // untouched.
    const int line = m_model.AddBox(TickCount());
    if (line < 0) return -1;
    // Inserted at the model's line, so widget row and model line stay equal.
    m_list->insertItem(line, LineText(line));
    ResizeList();
    m_host.ShowBox(m_model.BoxOfLine(line));
    m_list->SelectLine(line);
    m_list->setFocus(Qt::OtherFocusReason);
    if (editName) m_list->EditLine(line);
    return line;
}

bool CLeftPan::RenameFromEditor(int line, const QString& text) {
    const QByteArray narrow = text.toLocal8Bit();
    // The model may refuse the name; the item then keeps its old text and the editor is told
    // false.
    if (!m_model.RenameLine(line, std::string_view(narrow.constData(), static_cast<std::size_t>(narrow.size()))))
        return false;
    // The text is read back from the model, so it shows the name as stored rather than as typed.
    if (QListWidgetItem* item = m_list->item(line)) item->setText(LineText(line));
    return true;
}

void CLeftPan::EditSelectedName() {
    const int line = m_list->FirstSelectedLine();
    if (line >= 0) m_list->EditLine(line);
}

void CLeftPan::DeleteBox() {
    const int line = m_list->FirstSelectedLine();
    switch (m_model.CheckDelete(line)) {
        case BoxDeleteCheck::kNothing: return;
        case BoxDeleteCheck::kLastBox: ShowWarning(Prompt(), kLastBoxMessage, kLastBoxTitle); return;
        case BoxDeleteCheck::kAsk:
            if (AskQuestion(Prompt(), kDeleteBoxQuestion, kDeleteBoxTitle, PromptButtons::kYesNo) != PromptAnswer::kYes)
                return;
            break;
    }
    // Model first, then the widget row at the same line; DeleteLine returns the line to select
    // next, or a negative value when none is left.
    const int next = m_model.DeleteLine(line);
    delete m_list->takeItem(line);
    ResizeList();
    m_list->viewport()->update();
    if (next < 0) return;
    m_list->SelectLine(next);
    m_host.ShowBox(m_model.BoxOfLine(next));
    // The question's window took the focus away; the keys belong to the box list again, so Del
    // and F2 work on the box now selected.
    m_list->setFocus(Qt::OtherFocusReason);
}

void CLeftPan::OnBoxSelected() {
    const int box = m_model.BoxOfLine(m_list->FirstSelectedLine());
    // A negative box (no selection) or the box already current does nothing, so clicking the same
    // line again does not reload it.
    if (box < 0 || box == m_host.Store().iGetCurSect()) return;
    m_host.ShowBox(box);
    // AfterBoxSwitch runs only on a switch made from the list; AddBox, LoadBoxes and DeleteBox
    // call ShowBox alone.
    m_host.AfterBoxSwitch();
}

int CLeftPan::LoadBoxes(const char* path) {
    m_host.SetBusyCursor(true);
    // The list is cleared before the load, so rows are rebuilt only from what the model holds
    // afterwards.
    m_list->clear();
    const int result = m_model.LoadBoxes(path, m_host.DataLock());
    DebugLog(nullptr, "m_pMainDLG->m_obSectInfo.iGetSectCount():%d", m_host.Store().iGetSectCount());
    // Rows are added in pane order, so row i matches model line i.
    for (int line = 0; line < m_model.iGetLineCount(); ++line) m_list->addItem(LineText(line));
    ResizeList();
    m_host.SetBusyCursor(false);
    // With no lines, nothing is selected or shown.
    if (m_model.iGetLineCount() > 0) {
        m_list->SelectLine(0);
        m_list->setFocus(Qt::OtherFocusReason);
        m_host.ShowBox(m_model.BoxOfLine(0));
    }
    return result;
}

int CLeftPan::SaveBoxes(const char* path, int withRows) {
    // An empty pane saves nothing and returns 0 before the lock is even looked at.
    if (m_model.iGetLineCount() == 0) return 0;
    const DataFolderLock* lock = m_host.DataLock();
    if (!lock) return -1;  // another process holds the data folder
    m_host.SetBusyCursor(true);
    const int result = m_model.SaveBoxes(path, withRows, *lock);
    m_host.SetBusyCursor(false);
    return result;
}

void CLeftPan::SaveData() {
    const std::string path = m_host.ListFilePath();
    // Only -1 is reported; any other result, including 0 for an empty pane, passes silently.
    if (SaveBoxes(path.c_str(), 1) == -1) m_host.ReportSaveFailure();
}

void CLeftPan::OnCommand(int id) {
    switch (id) {
        case cmd::kBoxRename: EditSelectedName(); return;
        case cmd::kBoxDelete: DeleteBox(); return;
        case cmd::kExtraSave: SaveData(); return;
        // Logged, then passed on to the host like every command not handled above.
        case cmd::kSortSelectedTop: DebugLog(nullptr, "ID_MENU_SORT05X"); break;
        default: break;
    }
    m_host.RunCommand(id);
}

int CLeftPan::KeyCommand(int key, Qt::KeyboardModifiers modifiers, bool inList) {
    // Only Shift, Ctrl, Alt and Meta count; other flags are dropped first, so F2 with the keypad
    // flag still matches F2 with NoModifier.
    const Qt::KeyboardModifiers held =
        modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    for (const PaneKey& entry : kPaneKeys)
        if (entry.key == key && entry.modifiers == held && (inList || !entry.listOnly)) return entry.command;
    return 0;
}

// ---- buttons ----

void CLeftPan::OnButtonMessage(int report, int number) {
    // Reports are ignored while the host is busy, and m_pressed keeps its value.
    if (m_host.IsBusy()) return;
    CPaneButton* button = ButtonAt(number);
    if (!button) return;
    if (report == CPaneButton::kPressedReport) {
        m_pressed = number;
        button->SetLook(CPaneButton::kPressed);
        return;
    }
    // A release acts only on the button that was pressed: press 2 and release on 3, and button 2
    // gets its look back while nothing runs. The look turns hot when the mouse is still over the
    // button.
    const int pressed = m_pressed;
    m_pressed = 0;
    if (CPaneButton* was = ButtonAt(pressed)) was->SetLook(was->underMouse() ? CPaneButton::kHot : CPaneButton::kNormal);
    if (pressed != number) return;
    ActOnButton(number);
}

void CLeftPan::OnButtonHover(int number, bool inside) {
    if (m_host.IsBusy()) return;
    CPaneButton* button = ButtonAt(number);
    if (!button) return;
    // Leaving shows the normal look; entering shows the pressed look if this button is still held,
    // so dragging back onto it shows it down again.
    if (!inside)
        button->SetLook(CPaneButton::kNormal);
    else
        button->SetLook(m_pressed == number ? CPaneButton::kPressed : CPaneButton::kHot);
}

void CLeftPan::ActOnButton(int number) {
    switch (number) {
        case kBtnNewBox: AddBox(); break;
        case kBtnAddFiles: m_host.RunCommand(cmd::kBoxAddFiles); break;
        case kBtnRefresh: m_host.RunCommand(cmd::kBoxRefresh); break;
        // The sort and extra menus are refreshed just before they open at the cursor.
        case kBtnSort:
            PrepareSortMenu();
            OpenMenu(m_sortMenu);
            break;
        case kBtnExtra:
            PrepareExtraMenu();
            OpenMenu(m_extraMenu);
            break;
        default: break;
    }
}

// ---- menus ----

void CLeftPan::BuildMenus() {
    m_boxMenu = new QMenu(this);
    m_boxMenu->setObjectName(QStringLiteral("BoxMenu"));
    AddItems(m_boxMenu, MenuItems(MenuPopup::kBox));
    m_sortMenu = new QMenu(this);
    m_sortMenu->setObjectName(QStringLiteral("SortMenu"));
    AddItems(m_sortMenu, MenuItems(MenuPopup::kSort));
    m_extraMenu = new QMenu(this);
    m_extraMenu->setObjectName(QStringLiteral("ExtraMenu"));
    AddItems(m_extraMenu, MenuItems(MenuPopup::kExtra));
    // Only the simple-columns item is checkable; PrepareExtraMenu sets its state.
    FindAction(m_extraMenu, cmd::kExtraSimpleColumns)->setCheckable(true);
    // Every menu's triggered action goes through OnCommand, using the id in the action's data.
    for (QMenu* menu : {m_boxMenu, m_sortMenu, m_extraMenu})
        connect(menu, &QMenu::triggered, this, [this](QAction* action) { OnCommand(action->data().toInt()); });
}

void CLeftPan::PrepareSortMenu() {
    const QList<QAction*> actions = m_sortMenu->actions();
    // Only the first four items take their texts from the document, so the fifth keeps its table
    // text; the loop also stops early if the menu has fewer items.
    for (int i = 0; i < 4 && i < actions.size(); ++i) actions[i]->setText(FromNarrow(m_host.Document().SortMenuText(i)));
}

void CLeftPan::PrepareExtraMenu() {
    // Checked only when iGetSimpleMode(-1) returns exactly 1.
    FindAction(m_extraMenu, cmd::kExtraSimpleColumns)->setChecked(m_host.Store().iGetSimpleMode(-1) == 1);
}

void CLeftPan::OpenMenu(QMenu* menu) { menu->exec(QCursor::pos()); }

void CLeftPan::OnListMenu(const QPoint& globalPos) {
    // The box under a right click becomes the open box first, so every command of the menu works
    // on the box its line names.
    OnBoxSelected();
    // When no box is under the click, no menu opens.
    if (m_list->FirstSelectedLine() < 0) return;
    DebugLog(nullptr, "CLeftPan::ListMenuSect");
    m_boxMenu->exec(globalPos);
}

// ---- layout and drawing ----

int CLeftPan::ButtonRowTop() const { return height() - (m_buttons[0]->StripHeight() / 3 + 2); }

void CLeftPan::RefreshLayout() {
    const int top = ButtonRowTop();
    int x = 6;
    for (int i = 0; i < kButtonCount; ++i) {
        CPaneButton* button = m_buttons[static_cast<std::size_t>(i)];
        button->move(x, top);
        // A 7-pixel gap follows the first button and a 1-pixel gap each of the others, starting
        // from x 6.
        x += button->width() + (i == 0 ? 7 : 1);
    }
    ResizeList();
    update();
}

void CLeftPan::ResizeList() {
    // One pitch per line plus 3, capped by the room above the buttons and never below 0. Example:
    // 4 lines want 21*4+3 = 87; with the button row at 300 the room is 300-30-6 = 264, so the list
    // is 87 high.
    const int wanted = kLinePitch * m_list->count() + 3;
    const int room = ButtonRowTop() - kListTop - 6;
    m_list->setGeometry(kListLeft, kListTop, std::max(0, width() - 6), std::max(0, std::min(wanted, room)));
}

void CLeftPan::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    RefreshLayout();
}

void CLeftPan::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), skin::kPaneBlue);
    // The title band fills the strip above the list, down to kListTop-5.
    pane_art::DrawTitle(p, QRect(1, 1, width() - 2, kListTop - 5));
    p.setPen(skin::kFrameBlue);
    p.setBrush(Qt::NoBrush);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    const int top = ButtonRowTop();
    // Two lines, 5 and 3 pixels above the button row, separate the buttons from the list.
    p.drawLine(1, top - 5, width() - 2, top - 5);
    p.drawLine(1, top - 3, width() - 2, top - 3);
}

// ---- keys ----

bool CLeftPan::eventFilter(QObject* watched, QEvent* event) {
    // Only ShortcutOverride and KeyPress events are handled here; every other event takes the
    // default path.
    if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    const int command = KeyCommand(key->key(), key->modifiers(), watched == m_list);
    if (command == 0) return QWidget::eventFilter(watched, event);
    // The pane keeps these keys from the window's shortcuts, so each runs once.
    event->accept();
    // Accepting the override stops the window's shortcut from firing, and the command itself runs
    // on the KeyPress that follows.
    if (event->type() == QEvent::ShortcutOverride) return true;
    // When TakeFindKey returns true, the pane leaves Ctrl+F to the host and does not run the
    // search.
    if (command == cmd::kExtraSearch && m_host.TakeFindKey()) return true;
    OnCommand(command);
    return true;
}

void CLeftPan::ShowFindCounts(const std::vector<int>& countOfBox) {
    for (int line = 0; line < m_model.iGetLineCount(); ++line) {
        QListWidgetItem* item = m_list->item(line);
        if (!item) continue;
        const int box = m_model.BoxOfLine(line);
        // A box that is negative, outside countOfBox or has a count of 0 has its count cleared, so
        // an empty vector clears every line.
        const bool shown = box >= 0 && box < static_cast<int>(countOfBox.size()) && countOfBox[static_cast<std::size_t>(box)] > 0;
        item->setData(CSelListCtrl::kCountRole, shown ? QVariant(countOfBox[static_cast<std::size_t>(box)]) : QVariant());
    }
}
