#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QTest>

#include "gui/skin/flat_dialog.h"

namespace {

struct CaptionButtonCase {
    unsigned bit;
    const char* name;
    const char* tip;
};

const CaptionButtonCase kCaptionButtons[] = {
    {CFlatDLG::kBtnMini, "BtnMini", "Minimize Window"},
    {CFlatDLG::kBtnMaxi, "BtnMaxi", "Maximize/Normalize Window"},
    {CFlatDLG::kBtnExit, "BtnExit", "Exit Window"},
    {CFlatDLG::kBtnLogo, "BtnLogo", "Windows Control Menu"},
};

TEST(FlatDialog, CloseOnlyFrameHasOnlyTheExitButtonWithItsTip) {
    CFlatDLG dialog;
    dialog.SetCaptionButtons(CFlatDLG::kBtnExit);
    for (const CaptionButtonCase& c : kCaptionButtons) {
        auto* found = dialog.findChild<QAbstractButton*>(QString::fromLatin1(c.name));
        if (c.bit == CFlatDLG::kBtnExit) {
            ASSERT_NE(found, nullptr);
            EXPECT_EQ(found->toolTip(), QString::fromLatin1(c.tip));
        } else {
            EXPECT_EQ(found, nullptr) << c.name;
        }
    }
}

TEST(FlatDialog, EveryDeclaredCaptionButtonExistsWithItsNameAndTip) {
    CFlatDLG dialog;
    dialog.SetCaptionButtons(CFlatDLG::kBtnMini | CFlatDLG::kBtnMaxi | CFlatDLG::kBtnExit | CFlatDLG::kBtnLogo);
    for (const CaptionButtonCase& c : kCaptionButtons) {
        auto* found = dialog.findChild<QAbstractButton*>(QString::fromLatin1(c.name));
        ASSERT_NE(found, nullptr) << c.name;
        EXPECT_EQ(found->toolTip(), QString::fromLatin1(c.tip));
        EXPECT_EQ(dialog.CaptionButton(c.bit), found);
    }
}

}  // namespace
