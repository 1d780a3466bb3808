/*
 * Stores the range, position, block count, mode and busy index, and every setter calls update() so
 * the next paint shows the change. Blocks() works out each block's rectangle and fill from the
 * current width, height and state, and paintEvent draws only what Blocks() returns. That lets
 * callers read the layout without painting. Progress mode fills blocks in proportion to the
 * position. Busy mode lights the single block at m_busyIndex, which StepBusy moves on by one,
 * wrapping at the end.
 */
#include "gui/skin/busy_progress_ctrl.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

CBusyProgressCtrl::CBusyProgressCtrl(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("BusyProgressCtrl"));
}

void CBusyProgressCtrl::SetRange(int64_t lower, int64_t upper) {
    m_lower = lower;
    m_upper = upper;
    update();
}

void CBusyProgressCtrl::SetPos(int64_t position) {
    m_position = position;
    update();
}

void CBusyProgressCtrl::SetBlockCount(int count) {
    // Clamping to 1 keeps the divisions and modulos by m_blockCount from dividing by zero. The
    // busy index is reduced so it stays inside the new count: index 15 with a new count of 10
    // becomes 5.
    m_blockCount = std::max(1, count);
    m_busyIndex %= m_blockCount;
    update();
}

void CBusyProgressCtrl::SetMode(Mode mode) {
    m_mode = mode;
    update();
}

void CBusyProgressCtrl::SetBusyIndex(int index) {
    // The double modulo wraps negative indexes too: -1 with 20 blocks gives -1 % 20 = -1, then (-1
    // + 20) % 20 = 19.
    m_busyIndex = ((index % m_blockCount) + m_blockCount) % m_blockCount;
    update();
}

void CBusyProgressCtrl::StepBusy() {
    SetBusyIndex(m_busyIndex + 1);
}

void CBusyProgressCtrl::SetColors(const QColor& background, const QColor& emptyFill, const QColor& emptyOutline,
                                  const QColor& fullFill, const QColor& fullOutline) {
    m_background = background;
    m_emptyFill = emptyFill;
    m_emptyOutline = emptyOutline;
    m_fullFill = fullFill;
    m_fullOutline = fullOutline;
    update();
}

int CBusyProgressCtrl::BlockWidth() const {
    // Example with width 230 and 20 blocks: 230 - 4 - 38 = 188, and 188 / 20 = 9 pixels per block
    // after integer division. The max keeps a very narrow control from getting zero or negative
    // widths.
    const int inner = width() - 2 * kPadding - kBlockGap * (m_blockCount - 1);
    return std::max(1, inner / m_blockCount);
}

std::vector<ProgressBlock> CBusyProgressCtrl::Blocks() const {
    const int blockWidth = BlockWidth();
    const int used = blockWidth * m_blockCount + kBlockGap * (m_blockCount - 1);
    // What the widths leave over is split on both sides, so the row sits in the middle.
    int x = std::max(kPadding, (width() - used) / 2);
    const int top = kPadding;
    const int blockHeight = std::max(1, height() - 2 * kPadding);

    // Progress: position / (upper - lower) x count blocks; blocks 0..last are full, the fraction
    // of the next one becomes a filled width inside it.
    int lastFull = -1;
    int partialWidth = 0;
    // Equal bounds would divide by zero, and a position of zero or less leaves every block empty.
    // The position is divided by the span upper - lower as it stands.
    if (m_mode == Mode::Progress && m_upper != m_lower && m_position > 0) {
        // Example with a range of 0..100, position 37, 20 blocks and 9-pixel blocks: blocks = 7.4,
        // whole = 7, so lastFull = 6 and partialWidth = 0.4 * 9 = 3 pixels.
        const double blocks = static_cast<double>(m_position) / static_cast<double>(m_upper - m_lower) * m_blockCount;
        if (blocks > 0) {
            // The min caps the fill when the position passes the span: every block is full, and no
            // partial width is set because blocks is not below the count.
            const double whole = std::floor(std::min(blocks, static_cast<double>(m_blockCount)));
            lastFull = static_cast<int>(whole) - 1;
            if (blocks < m_blockCount) partialWidth = static_cast<int>((blocks - whole) * blockWidth);
        }
    }

    std::vector<ProgressBlock> out;
    out.reserve(m_blockCount);
    for (int i = 0; i < m_blockCount; ++i) {
        ProgressBlock block;
        block.rect = QRect(x, top, blockWidth, blockHeight);
        if (m_mode == Mode::Busy) {
            block.full = i == m_busyIndex;
        } else {
            block.full = i <= lastFull;
            // The fill is capped at blockWidth - 2 so it stays within the one-pixel outline on
            // each side.
            if (i == lastFull + 1 && partialWidth > 0) block.fillWidth = std::min(partialWidth, blockWidth - 2);
        }
        out.push_back(block);
        x += blockWidth + kBlockGap;
    }
    return out;
}

QSize CBusyProgressCtrl::sizeHint() const {
    // The hint asks for 10 pixels per block and 16 pixels of height, so a default control of 20
    // blocks asks for 200 x 16.
    return QSize(m_blockCount * 10, 16);
}

void CBusyProgressCtrl::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), m_background);
    for (const ProgressBlock& block : Blocks()) {
        // A rectangle drawn with a pen covers its outline; the fill is the inside.
        const QRect outline = block.rect.adjusted(0, 0, -1, -1);
        p.setPen(block.full ? m_fullOutline : m_emptyOutline);
        p.setBrush(block.full ? m_fullFill : m_emptyFill);
        p.drawRect(outline);
        if (block.fillWidth > 0) {
            const QRect filled(block.rect.left() + 1, block.rect.top() + 1, block.fillWidth, block.rect.height() - 2);
            // Clipping to the block's one-pixel inset keeps the partial fill off the outline even
            // if fillWidth is wider than the inside.
            p.fillRect(filled.intersected(block.rect.adjusted(1, 1, -1, -1)), m_fullFill);
        }
    }
}
