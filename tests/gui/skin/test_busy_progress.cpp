/*
 * Paints a CBusyProgressCtrl into an image and checks that the block list it reports matches the
 * pixels it draws. PaintBar sets up a 26-block bar over the range 0 to 1000, renders it offscreen,
 * and returns both Blocks() and the image. FullBlocksInImage then counts a block as full only when
 * its centre shows the full fill and its left edge at mid height shows the full outline. The block
 * model and the painting must therefore agree. The last few tests check busy stepping, an empty
 * range and block layout on bars that are never painted.
 */
#include <gtest/gtest.h>

#include <QImage>

#include "gui/skin/busy_progress_ctrl.h"

namespace {

// The five colours are all different, so any sampled pixel tells which part of a block painted it.
const QColor kBack(155, 181, 227);
const QColor kEmptyFill(214, 228, 254);
const QColor kEmptyLine(80, 119, 188);
const QColor kFullFill(255, 255, 255);
const QColor kFullLine(10, 20, 30);

// Keeps the model's blocks together with the image rendered from the same bar, so both can be
// compared after the bar is gone.
struct Painted {
    std::vector<ProgressBlock> blocks;
    QImage image;
};

// A 26-block bar as the copy window sets it up, painted into an image.
Painted PaintBar(CBusyProgressCtrl::Mode mode, int64_t position, int busyIndex = 0) {
    CBusyProgressCtrl bar;
    bar.resize(340, 18);
    bar.SetBlockCount(26);
    bar.SetColors(kBack, kEmptyFill, kEmptyLine, kFullFill, kFullLine);
    bar.SetRange(0, 1000);
    bar.SetPos(position);
    bar.SetMode(mode);
    bar.SetBusyIndex(busyIndex);
    QImage image(bar.size(), QImage::Format_RGB32);
    bar.render(&image);
    return {bar.Blocks(), image};
}

// Blocks whose outline and middle show the full-block colours, counted from the pixels.
int FullBlocksInImage(const Painted& painted) {
    // A block's left pixel column is its outline and its centre is its fill. Sampling both catches
    // a block drawn with the full fill but the empty outline, or the reverse.
    int full = 0;
    for (const ProgressBlock& block : painted.blocks) {
        const QPoint middle = block.rect.center();
        const QColor fill = painted.image.pixelColor(middle);
        const QColor line = painted.image.pixelColor(block.rect.left(), middle.y());
        if (fill == kFullFill && line == kFullLine) ++full;
    }
    return full;
}

TEST(BusyProgressCtrl, AtZeroAllTwentySixBlocksAreEmpty) {
    const Painted painted = PaintBar(CBusyProgressCtrl::Mode::Progress, 0);
    ASSERT_EQ(painted.blocks.size(), 26u);
    EXPECT_EQ(FullBlocksInImage(painted), 0);
    for (const ProgressBlock& block : painted.blocks) {
        EXPECT_EQ(painted.image.pixelColor(block.rect.center()), kEmptyFill);
        EXPECT_EQ(block.fillWidth, 0);
    }
}

TEST(BusyProgressCtrl, AtTheUpperBoundAllTwentySixBlocksAreFull) {
    const Painted painted = PaintBar(CBusyProgressCtrl::Mode::Progress, 1000);
    ASSERT_EQ(painted.blocks.size(), 26u);
    EXPECT_EQ(FullBlocksInImage(painted), 26);
}

// 5000 is five times the upper bound. The fill is clamped, so the bar shows all 26 blocks and
// nothing draws past the last one.
TEST(BusyProgressCtrl, ThePositionPastTheRangeKeepsTheBarFull) {
    const Painted painted = PaintBar(CBusyProgressCtrl::Mode::Progress, 5000);
    EXPECT_EQ(FullBlocksInImage(painted), 26);
}

TEST(BusyProgressCtrl, AFractionOfABlockFillsPartOfTheNextBlock) {
    // 500 / 1000 x 26 = 13 blocks exactly; 520 gives 13.52: blocks 0..12 full, block 13 half filled.
    const Painted exact = PaintBar(CBusyProgressCtrl::Mode::Progress, 500);
    EXPECT_EQ(FullBlocksInImage(exact), 13);
    EXPECT_EQ(exact.blocks[13].fillWidth, 0);

    const Painted part = PaintBar(CBusyProgressCtrl::Mode::Progress, 520);
    EXPECT_EQ(FullBlocksInImage(part), 13);
    const ProgressBlock& next = part.blocks[13];
    EXPECT_FALSE(next.full);
    const int blockWidth = next.rect.width();
    // The fractional part is truncated by the cast. For example, a 12-pixel block at 0.52 gets a
    // fillWidth of 6.
    EXPECT_EQ(next.fillWidth, static_cast<int>(0.52 * blockWidth));
    const int y = next.rect.center().y();
    // The filled part starts 1 pixel inside the outline; the rest of the block stays empty.
    EXPECT_EQ(part.image.pixelColor(next.rect.left(), y), kEmptyLine);
    EXPECT_EQ(part.image.pixelColor(next.rect.left() + 1, y), kFullFill);
    EXPECT_EQ(part.image.pixelColor(next.rect.left() + next.fillWidth, y), kFullFill);
    EXPECT_EQ(part.image.pixelColor(next.rect.left() + next.fillWidth + 1, y), kEmptyFill);
    EXPECT_EQ(part.image.pixelColor(part.blocks[14].rect.center()), kEmptyFill);
}

TEST(BusyProgressCtrl, AnAlmostFullBlockStopsInsideItsOutline) {
    // 999 / 1000 x 26 = 25.974: the last block's fill may reach its right edge - 1 only.
    const Painted painted = PaintBar(CBusyProgressCtrl::Mode::Progress, 999);
    const ProgressBlock& last = painted.blocks[25];
    // The width minus 2 leaves out the outline pixel on each side. So even at 0.974 of a block,
    // the rightmost column keeps the empty outline colour.
    EXPECT_EQ(last.fillWidth, last.rect.width() - 2);
    EXPECT_EQ(painted.image.pixelColor(last.rect.right(), last.rect.center().y()), kEmptyLine);
}

TEST(BusyProgressCtrl, BusyModeShowsOnlyTheBusyBlock) {
    // The position is 1000, which would fill every block in Progress mode. In Busy mode the
    // position is ignored and only block 7 is drawn full.
    const Painted painted = PaintBar(CBusyProgressCtrl::Mode::Busy, 1000, 7);
    EXPECT_EQ(FullBlocksInImage(painted), 1);
    EXPECT_EQ(painted.image.pixelColor(painted.blocks[7].rect.center()), kFullFill);
}

TEST(BusyProgressCtrl, TheBusyBlockWrapsAtTheEnd) {
    // There are 22 blocks, so the indices run 0 to 21. One step from 20 gives 21 and the next
    // wraps to 0. No size or painting is needed for the index to advance.
    CBusyProgressCtrl bar;
    bar.SetBlockCount(22);
    bar.SetMode(CBusyProgressCtrl::Mode::Busy);
    bar.SetBusyIndex(20);
    bar.StepBusy();
    EXPECT_EQ(bar.BusyIndex(), 21);
    bar.StepBusy();
    EXPECT_EQ(bar.BusyIndex(), 0);
}

// The range 0 to 0 has no width and the position lies past it. Unlike the clamped full bar of a
// position past a non-empty range, every block stays empty.
TEST(BusyProgressCtrl, AnEmptyRangeDrawsEmptyBlocks) {
    CBusyProgressCtrl bar;
    bar.resize(200, 16);
    bar.SetRange(0, 0);
    bar.SetPos(10);
    for (const ProgressBlock& block : bar.Blocks()) {
        EXPECT_FALSE(block.full);
        EXPECT_EQ(block.fillWidth, 0);
    }
}

// The same 20 blocks are laid out again for each width, down to 60 pixels. The first must start at
// or after 0 and the last must end before the width. The gap is the next block's left minus the
// previous block's right minus 1, because QRect::right() is left + width - 1.
TEST(BusyProgressCtrl, BlocksFollowTheWidthAndStayInside) {
    CBusyProgressCtrl bar;
    bar.SetBlockCount(20);
    for (int width : {60, 241, 400}) {
        bar.resize(width, 18);
        const std::vector<ProgressBlock> blocks = bar.Blocks();
        ASSERT_EQ(blocks.size(), 20u);
        EXPECT_GE(blocks.front().rect.left(), 0);
        EXPECT_LT(blocks.back().rect.right(), width) << width;
        EXPECT_EQ(blocks[1].rect.left() - blocks[0].rect.right() - 1, CBusyProgressCtrl::kBlockGap);
    }
}

}  // namespace
