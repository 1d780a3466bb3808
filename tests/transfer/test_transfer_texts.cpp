// The copy window's bar arithmetic and the overwrite question's lines.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "app/format_text.h"
#include "transfer/overwrite_text.h"
#include "transfer/transfer_progress.h"

// Each case gives done and total bytes with the wanted upper bound, position and percent. Below 2
// GiB the bar counts bytes; from 2 GiB it divides both by 1024. The percent is truncated, so 999
// of 1000 gives 99.
TEST(TransferBars, CountBytesBelowTwoGibAndKibFromThere) {
    struct Case {
        int64_t done, total;
        BarState want;
    };
    // 2^31 = 2,147,483,648 is the first total in these cases that is counted in KiB; gib2 - 1
    // still counts bytes.
    const int64_t gib2 = int64_t{1} << 31;
    for (const Case c : {Case{0, 0, {0, 0, 0}}, Case{0, 1000, {1000, 0, 0}}, Case{999, 1000, {1000, 999, 99}},
                         Case{1000, 1000, {1000, 1000, 100}}, Case{gib2 - 1, gib2 - 1, {gib2 - 1, gib2 - 1, 100}},
                         Case{gib2 / 2, gib2, {gib2 / 1024, gib2 / 2048, 50}},
                         Case{int64_t{3} << 32, int64_t{4} << 32, {(int64_t{4} << 32) / 1024, (int64_t{3} << 32) / 1024, 75}}}) {
        const BarState bar = ComputeBar(c.done, c.total);
        EXPECT_EQ(bar.upper, c.want.upper) << c.done << "/" << c.total;
        EXPECT_EQ(bar.position, c.want.position) << c.done << "/" << c.total;
        EXPECT_EQ(bar.percent, c.want.percent) << c.done << "/" << c.total;
        EXPECT_LE(bar.upper, int64_t{0x7FFFFFFF});
    }
}

TEST(TransferBars, PercentLabelsShowTwoDigitsAndHundredAsZero) {
    EXPECT_EQ(PercentText(0), "00%");
    EXPECT_EQ(PercentText(7), "07%");
    EXPECT_EQ(PercentText(99), "99%");
    // Only two digits are shown, so 100 wraps to 00.
    EXPECT_EQ(PercentText(100), "00%");
    int last = -1;
    // TakePercent answers whether the label must be rewritten and stores the value in last; a
    // repeated 5 is refused, a 0 never is.
    EXPECT_TRUE(TakePercent(0, last));
    EXPECT_TRUE(TakePercent(0, last));  // 0 is always rewritten
    EXPECT_TRUE(TakePercent(5, last));
    EXPECT_FALSE(TakePercent(5, last));
    EXPECT_TRUE(TakePercent(6, last));
}

TEST(OverwriteText, KoreanTimeWithOneSyllableWeekday) {
    // A fixed UTC zone makes the local-time text the same on any machine running the test.
    setenv("TZ", "UTC0", 1);
    tzset();
    // 2007-12-01 13:45:20 UTC was a Saturday; 2007-12-02 a Sunday.
    EXPECT_EQ(KoreanFileTime(1196516720), "2007년 12월 01일 토, 13시 45분 20초");
    EXPECT_EQ(KoreanFileTime(1196516720 + 86400), "2007년 12월 02일 일, 13시 45분 20초");
    EXPECT_EQ(OverwriteFileLine(1536, 1196516720), FormatSize(1536) + ". 2007년 12월 01일 토, 13시 45분 20초 수정됨");
}
