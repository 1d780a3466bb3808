/*
 * Runs word searches against the list document from a small window with a word field, search,
 * reset and OK buttons and a status strip. An event filter on the field and each button handles
 * Enter. Enter in the field or on search runs Search, on reset runs Reset, and on OK accepts.
 * Search and Reset hand the work to RunSearch and ResetSearch and show the status text they
 * return.
 */
#include "gui/dialogs/find_media_dialog.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QThread>

#include "app/search_list.h"
#include "gui/skin/skin_colors.h"
#include "gui/skin/static_trans.h"
#include "gui/skin/ui_font.h"
#include "gui/skin/wb_button.h"

namespace {

constexpr int kMargin = 8;
constexpr int kRowHeight = 20;
constexpr int kButtonWidth = 64;
constexpr int kResetWidth = 96;

// Both the main Return key and the keypad Enter count.
bool IsEnter(const QKeyEvent* key) { return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter; }

}  // namespace

CFindMedia::CFindMedia(CListDocument& document, std::function<void()> afterReset, QWidget* parent)
    : CFlatDLG(parent), m_document(document), m_afterReset(std::move(afterReset)) {
    SetCaptionButtons(CFlatDLG::kBtnExit);
    SetTitle(QStringLiteral("SEARCH MEDIA"));
    SetCaptionFont(UiFont(12));
    SetStatusStrip(true);
    SetStatusFont(UiFont(12));
    setFixedSize(kWidth, kHeight);

    const QRect area = ClientArea();
    const int left = area.left() + kMargin;
    const int right = area.right() - kMargin;
    const int firstRow = area.top() + 6;

    auto* label = new CStaticTrans(QStringLiteral("검색어"), this);
    label->SetTextColor(Qt::white);
    label->setGeometry(left, firstRow + 3, 40, 16);
    // The word field stands out from the body: a light field with the frame's blue edge, so the
    // place to type is seen before anything is typed.
    m_words = new QLineEdit(this);
    m_words->setObjectName(QStringLiteral("SearchWords"));
    m_words->setFont(UiFont(12));
    m_words->setStyleSheet(QStringLiteral("QLineEdit { background: %1; color: black; border: 1px solid %2; padding: 0 3px; }")
                               .arg(skin::kRowLight.name(), skin::kFrameBlue.name()));
    m_words->setMaxLength(1023);
    m_search = new CWBButton(QStringLiteral("검 색(&S)"), this);
    const int searchX = right - kButtonWidth + 1;
    // The field starts 4 px past the 40 px label and ends 4 px before the search button.
    m_words->setGeometry(left + 44, firstRow, searchX - 4 - (left + 44), kRowHeight);
    m_search->setGeometry(searchX, firstRow, kButtonWidth, kRowHeight);

    const int secondRow = firstRow + kRowHeight + 6;
    m_reset = new CWBButton(QStringLiteral("결과 초기화(&I)"), this);
    m_ok = new CWBButton(QStringLiteral("확 인"), this);
    m_ok->setGeometry(right - kButtonWidth + 1, secondRow, kButtonWidth, kRowHeight);
    // The reset button sits 4 px left of OK, both right-aligned under the search row.
    m_reset->setGeometry(right - kButtonWidth - 4 - kResetWidth + 1, secondRow, kResetWidth, kRowHeight);

    // Enter belongs to the focused control here, never to a default button.
    for (CWBButton* b : {m_search, m_reset, m_ok}) {
        // With no default or auto-default button, QDialog has no button to press on Enter, so only
        // the event filter acts on it.
        b->setAutoDefault(false);
        b->setDefault(false);
        b->installEventFilter(this);
    }
    m_words->installEventFilter(this);
    connect(m_search, &QPushButton::clicked, this, [this] { Search(); });
    connect(m_reset, &QPushButton::clicked, this, &CFindMedia::Reset);
    connect(m_ok, &QPushButton::clicked, this, &CFindMedia::accept);
    m_words->setFocus();
}

QLineEdit* CFindMedia::WordBox() const { return m_words; }

void CFindMedia::SetButtonsEnabled(bool enabled) {
    for (CWBButton* b : {m_search, m_reset, m_ok}) b->setEnabled(enabled);
}

int CFindMedia::Search() {
    // The buttons stay disabled until the search returns.
    SetButtonsEnabled(false);
    SetStatusText(QString::fromUtf8(kSearchingText));
    // Let the status text show before a long search holds the thread.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    QThread::msleep(5);
    int found = 0;
    // The words go to RunSearch as UTF-8. found receives the count of lines this search selected,
    // and the returned text becomes the status.
    const std::string status = RunSearch(m_document, m_words->text().toStdString(), &found);
    SetStatusText(QString::fromStdString(status));
    // Selecting the words lets the next typing replace them, and focus returns to the field for
    // another Enter.
    m_words->selectAll();
    SetButtonsEnabled(true);
    m_words->setFocus();
    return found;
}

void CFindMedia::Reset() {
    const std::string status = ResetSearch(m_document);
    // The callback runs between the reset and the status update, so the reset's status text is the
    // last one set.
    if (m_afterReset) m_afterReset();
    SetStatusText(QString::fromStdString(status));
}

bool CFindMedia::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (IsEnter(key)) {
            if (watched == m_reset)
                Reset();
            else if (watched == m_ok)
                accept();
            else if (watched == m_words || watched == m_search)
                Search();
            // Returning true consumes the Enter, so neither the line edit nor the button acts on
            // it as well.
            return true;
        }
    }
    return CFlatDLG::eventFilter(watched, event);
}
