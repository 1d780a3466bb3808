// The frameless dialog every window of the program is built on: it draws its own caption strip,
// borders, caption buttons and status strip, and moves and resizes itself by its frame.
//
// A dialog declares its frame in its constructor, before it is shown:
//     SetCaptionButtons(CFlatDLG::kBtnExit);          // the buttons that exist (close only here)
//     SetTitle("프로그램 설정");                        // drawn at (7, 7) unless a position is given
//     SetResizable(false);                             // frame-edge resizing
//     SetStatusStrip(true);                            // a status line at the bottom (main window)
// The dialog's contents margins follow the frame metrics, so a layout set on the dialog places its
// children inside the frame; code that places children by hand uses ClientArea().
#pragma once

#include <QColor>
#include <QDialog>
#include <QFont>
#include <QPoint>
#include <QRect>
#include <QString>

class QAbstractButton;
class CCaptionButton;

class CFlatDLG : public QDialog {
    Q_OBJECT

public:
    // Caption buttons, by the order of their ids 1 to 4.
    enum CaptionButtons : unsigned {
        kBtnMini = 1u << 0,
        kBtnMaxi = 1u << 1,
        kBtnExit = 1u << 2,
        kBtnLogo = 1u << 3,
    };
    // Where a press on the frame lands.
    enum class FrameHit { None, Caption, Left, Right, Top, Bottom, BottomLeft, BottomRight };

    // Frame metrics, in pixels.
    static constexpr int kCaptionHeight = 26;  // from the window's top edge to the client area
    static constexpr int kTopBorder = 2;
    static constexpr int kSideBorder = 3;
    static constexpr int kBottomBorder = 3;
    static constexpr int kStatusHeight = 20;
    static constexpr int kGripWidth = 4;
    static constexpr int kCaptionButtonSize = 18;

    explicit CFlatDLG(QWidget* parent = nullptr);
    ~CFlatDLG() override;

    // --- frame declaration ---
    // Which caption buttons exist (a combination of kBtn...); the default is the close button only.
    void SetCaptionButtons(unsigned buttons);
    unsigned CaptionButtonSet() const { return m_buttons; }
    // The title text (also the window title) and where its top-left corner sits.
    void SetTitle(const QString& title, QPoint position = QPoint(7, 7));
    QPoint TitlePosition() const { return m_titlePos; }
    // The frame pair: the frame and caption colour, and the light colour of lines and title.
    void SetFrameColors(const QColor& frame, const QColor& light);
    QColor FrameColor() const { return m_frameColor; }
    QColor LightColor() const { return m_lightColor; }
    // The body colour behind the children (transparent labels show it).
    void SetBodyColor(const QColor& color);
    QColor BodyColor() const { return m_bodyColor; }
    void SetCaptionFont(const QFont& font);
    QFont CaptionFont() const { return m_captionFont; }
    void SetResizable(bool resizable) { m_resizable = resizable; }
    bool IsResizable() const { return m_resizable; }
    void SetStatusStrip(bool shown);
    bool HasStatusStrip() const { return m_statusStrip; }

    // --- status line (bottom strip) ---
    void SetStatusText(const QString& text);
    QString StatusText() const { return m_statusText; }
    void SetStatusFont(const QFont& font);

    // --- frame metrics for layouts ---
    int CaptionHeight() const { return kCaptionHeight; }
    int TopBorder() const { return kTopBorder; }
    int LeftBorder() const { return kSideBorder; }
    int RightBorder() const { return kSideBorder; }
    // The bottom border including the status strip when there is one.
    int BottomBorder() const { return kBottomBorder + StatusHeight(); }
    int StatusHeight() const { return m_statusStrip ? kStatusHeight : 0; }
    int GripWidth() const { return kGripWidth; }
    // The area inside the frame: below the caption, inside the borders, above the status strip.
    QRect ClientArea() const;
    QRect CaptionRect() const;
    QRect StatusRect() const;

    // The caption button of one kBtn... value, or null when the frame has none.
    QAbstractButton* CaptionButton(unsigned which) const;

    // The grip rules: which part of a window of `size` a press at `pos` takes.
    static FrameHit HitTest(QSize size, QPoint pos, int grip, int captionHeight, bool resizable);

    // Maximised windows are restored, normal ones maximised.
    void ToggleMaximized();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void RebuildCaptionButtons();
    void PlaceCaptionButtons();
    void UpdateMargins();
    void UpdateMaximizeImage();
    void ShowControlMenu();
    FrameHit HitAt(QPoint pos) const;
    bool StartSystemDrag(FrameHit hit);

    unsigned m_buttons = kBtnExit;
    CCaptionButton* m_btnMini = nullptr;
    CCaptionButton* m_btnMaxi = nullptr;
    CCaptionButton* m_btnExit = nullptr;
    CCaptionButton* m_btnLogo = nullptr;

    QPoint m_titlePos{7, 7};
    QColor m_frameColor;
    QColor m_lightColor;
    QColor m_bodyColor;
    QFont m_captionFont;
    QFont m_statusFont;
    bool m_resizable = false;
    bool m_statusStrip = false;
    QString m_statusText;

    // The fallback drag when the platform cannot move or resize the window itself.
    FrameHit m_dragHit = FrameHit::None;
    QPoint m_dragStartGlobal;
    QRect m_dragStartGeometry;
};
