/*
 * Builds the fixed-size about dialog with an emblem, four white text lines, a maker line, OK and a
 * home-page button. VersionQuad turns the given dotted version into the comma-separated four
 * numbers that both version lines show. The home-page button calls the stored opener, which falls
 * back to the desktop's URL handler when none is passed. OK accepts the dialog.
 */
#include "gui/dialogs/about_box.h"

#include <QDesktopServices>

#include "gui/skin/my_static.h"
#include "gui/skin/skin_art.h"
#include "gui/skin/static_trans.h"
#include "gui/skin/ui_font.h"
#include "gui/skin/wb_button.h"

namespace {

constexpr int kIconSize = 32;
constexpr int kLineHeight = 15;
constexpr int kButtonWidth = 64;
constexpr int kButtonHeight = 20;
const QColor kIconBorder(50, 82, 143);

// Each line gets white text in the 12-point UI font at the fixed line height. The caller passes
// the width, and the label is parented to the dialog, which owns it.
CStaticTrans* AddLine(QWidget* parent, const QString& text, int x, int y, int width) {
    auto* label = new CStaticTrans(text, parent);
    label->SetTextColor(Qt::white);
    label->setFont(UiFont(12));
    label->setGeometry(x, y, width, kLineHeight);
    return label;
}

}  // namespace

// Reads up to four runs of digits separated by single dots and stops at the first other character.
// For example, "1.2.70000" gives "1,2,65535,0", and "v1.0" gives "" because the first part is not
// a number. "1.x" gives "1,0,0,0", and "1.2.3.4.5" stops after four parts, giving "1,2,3,4".
std::string CAboutBox::VersionQuad(std::string_view dotted) {
    unsigned parts[4] = {0, 0, 0, 0};
    std::size_t at = 0;
    for (int i = 0; i < 4 && at < dotted.size(); ++i) {
        if (dotted[at] < '0' || dotted[at] > '9') {
            if (i == 0) return {};
            break;
        }
        unsigned value = 0;
        while (at < dotted.size() && dotted[at] >= '0' && dotted[at] <= '9') {
            value = value * 10 + static_cast<unsigned>(dotted[at] - '0');
            // Clamping on every digit keeps value at most 655359 before this check, so the
            // unsigned never overflows however many digits follow.
            if (value > 0xFFFF) value = 0xFFFF;  // each part is one 16-bit word
            ++at;
        }
        parts[i] = value;
        if (at >= dotted.size() || dotted[at] != '.') break;
        ++at;
    }
    // An empty string skips the loop and would otherwise come out as "0,0,0,0".
    if (dotted.empty()) return {};
    return std::to_string(parts[0]) + "," + std::to_string(parts[1]) + "," + std::to_string(parts[2]) + "," +
           std::to_string(parts[3]);
}

CAboutBox::CAboutBox(std::string_view version, UrlOpener openUrl, QWidget* parent)
    : CFlatDLG(parent), m_openUrl(std::move(openUrl)) {
    SetCaptionButtons(CFlatDLG::kBtnExit);
    SetTitle(QStringLiteral("토발룩스 정보"));
    SetCaptionFont(UiFont(12));
    setFixedSize(kWidth, kHeight);
    // An empty opener, including the default argument, is replaced here, so the home button's
    // lambda can always call m_openUrl.
    if (!m_openUrl) m_openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };

    const QRect area = ClientArea();
    const int left = area.left() + 8;
    const int top = area.top() + 6;

    auto* icon = new CMyStatic(QString(), this);
    icon->setObjectName(QStringLiteral("Static1059"));
    icon->SetBorderColor(kIconBorder);
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(skin::ProgramEmblem(kIconSize));
    icon->setGeometry(left, top, kIconSize + 4, kIconSize + 4);

    // The text column starts 10 px right of the 36 px emblem box and runs to 8 px inside the
    // client area's right edge.
    const int textLeft = left + kIconSize + 14;
    const int textWidth = area.right() - 8 - textLeft;
    const std::string quad = VersionQuad(version);
    m_title = AddLine(this, QStringLiteral("토발룩스 미디어 인덱서"), textLeft, top, textWidth);
    m_title->setObjectName(QStringLiteral("Static1053"));
    m_title->setFont(UiFont(12, QFont::Bold));
    m_product = AddLine(this, QStringLiteral("    Product Version : ") + QString::fromStdString(quad), textLeft,
                        top + kLineHeight + 2, textWidth);
    m_product->setObjectName(QStringLiteral("Static1054"));
    m_application = AddLine(this, QStringLiteral("Application Version : ") + QString::fromStdString(quad), textLeft,
                            top + 2 * kLineHeight + 2, textWidth);
    m_application->setObjectName(QStringLiteral("Static1055"));
    m_system = AddLine(this, QStringLiteral("For 32/64bit Windows System"), textLeft, top + 3 * kLineHeight + 2,
                       textWidth);
    m_system->setObjectName(QStringLiteral("Static1056"));
    m_product->Refresh();
    m_application->Refresh();

    const int buttonY = area.bottom() - 4 - kButtonHeight + 1;
    AddLine(this, QStringLiteral("Orvento"), left, buttonY + 3, textLeft - left);
    m_ok = new CWBButton(QStringLiteral("확 인"), this);
    m_home = new CWBButton(QStringLiteral("홈페이지"), this);
    // QRect::right() is left + width - 1, hence the +1. OK ends 8 px inside the edge, and the home
    // button sits 4 px to its left.
    m_ok->setGeometry(area.right() - 8 - kButtonWidth + 1, buttonY, kButtonWidth, kButtonHeight);
    m_home->setGeometry(area.right() - 8 - 2 * kButtonWidth - 4 + 1, buttonY, kButtonWidth, kButtonHeight);
    m_ok->setDefault(true);
    connect(m_ok, &QPushButton::clicked, this, &CAboutBox::accept);
    connect(m_home, &QPushButton::clicked, this, [this] { m_openUrl(QUrl(QString::fromUtf8(kHomePageUrl))); });
}
