// The block progress bar: a row of blocks filled in proportion to the position (progress mode),
// or one highlighted block that the owner moves along (busy mode).
#pragma once

#include <QColor>
#include <QRect>
#include <QWidget>
#include <cstdint>
#include <vector>

// One block as it is painted. `fillWidth` is the width of the partly filled part of an empty
// block (0 for none); the part starts 1 pixel inside the block.
struct ProgressBlock {
    QRect rect;
    bool full = false;
    int fillWidth = 0;
};

class CBusyProgressCtrl : public QWidget {
    Q_OBJECT

public:
    enum class Mode { Progress, Busy };
    static constexpr int kBlockGap = 2;
    static constexpr int kPadding = 2;

    explicit CBusyProgressCtrl(QWidget* parent = nullptr);

    void SetRange(int64_t lower, int64_t upper);
    int64_t Lower() const { return m_lower; }
    int64_t Upper() const { return m_upper; }
    void SetPos(int64_t position);
    int64_t Pos() const { return m_position; }
    void SetBlockCount(int count);
    int BlockCount() const { return m_blockCount; }
    void SetMode(Mode mode);
    Mode GetMode() const { return m_mode; }
    // Busy mode: the highlighted block; StepBusy moves it one block on, wrapping at the end.
    void SetBusyIndex(int index);
    int BusyIndex() const { return m_busyIndex; }
    void StepBusy();

    void SetColors(const QColor& background, const QColor& emptyFill, const QColor& emptyOutline,
                   const QColor& fullFill, const QColor& fullOutline);
    QColor BackgroundColor() const { return m_background; }
    QColor EmptyFillColor() const { return m_emptyFill; }
    QColor EmptyOutlineColor() const { return m_emptyOutline; }
    QColor FullFillColor() const { return m_fullFill; }
    QColor FullOutlineColor() const { return m_fullOutline; }

    // Block width and gap follow the control's width.
    int BlockWidth() const;
    // The blocks as the next paint draws them, left to right.
    std::vector<ProgressBlock> Blocks() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int64_t m_lower = 0;
    int64_t m_upper = 100;
    int64_t m_position = 0;
    int m_blockCount = 20;
    Mode m_mode = Mode::Progress;
    int m_busyIndex = 0;
    QColor m_background{155, 181, 227};
    QColor m_emptyFill{214, 228, 254};
    QColor m_emptyOutline{80, 119, 188};
    QColor m_fullFill{255, 255, 255};
    QColor m_fullOutline{80, 119, 188};
};
