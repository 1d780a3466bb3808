// Keyword texts, matching, and the search over the list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/keyword.h"
#include "app/search_list.h"
#include "list_test_rows.h"

namespace {

using list_test::ListFixture;

std::vector<std::string> Tokens(std::string_view text, int split) {
    CKeyWord words(text, split);
    std::vector<std::string> out;
    std::string_view token;
    words.ResetRead();
    while (words.ReadNext(&token)) out.emplace_back(token);
    return out;
}

struct TokenCase {
    const char* text;
    int split;
    std::vector<std::string> tokens;
};

// Under split 0 letters and digits stay in one word, as "x264" and "1080p" show. Under split 1 a
// word is cut wherever the byte class changes, so "x264-1080p" becomes x, 264, 1080 and p. Runs of
// separators, including leading and trailing ones, never produce empty tokens, which is why the
// blank and space-only texts give no tokens.
TEST(CKeyWord, CutsAtSeparators) {
    const TokenCase cases[] = {
        {"Movie_2007 HD.avi", 0, {"Movie", "2007", "HD", "avi"}},
        {"  spaced  out  ", 0, {"spaced", "out"}},
        {"", 0, {}},
        {"    ", 0, {}},
        {"a{b|c}d~e\tf", 0, {"a", "b", "c", "d", "e", "f"}},
        {"x!\"#$%&'()*+,-./y:;<=>?@z[\\]^`w", 0, {"x", "y", "z", "w"}},
        {"\xEC\x98\x81\xED\x99\x94" "abc.avi", 0, {"\xEC\x98\x81\xED\x99\x94" "abc", "avi"}},
        {"\xEC\x98\x81\xED\x99\x94" "abc12.avi", 1, {"\xEC\x98\x81\xED\x99\x94", "abc", "12", "avi"}},
        {"x264-1080p", 1, {"x", "264", "1080", "p"}},
        {"x264-1080p", 0, {"x264", "1080p"}},
    };
    // Streaming c.text names the failing input, since one test covers every row.
    for (const TokenCase& c : cases) EXPECT_EQ(Tokens(c.text, c.split), c.tokens) << c.text;
}

// 200 words w0 to w199 go in, and only the first 128 are kept. Asking for index 128 returns an
// empty string instead of failing.
TEST(CKeyWord, KeepsAtMost128WordsOf1023Bytes) {
    std::string many;
    for (int i = 0; i < 200; ++i) many += "w" + std::to_string(i) + " ";
    const CKeyWord words(many, 0);
    EXPECT_EQ(words.iGetCount(), 128);
    EXPECT_EQ(words.GetToken(127), "w127");
    EXPECT_EQ(words.GetToken(128), "");

    // One long word: cut at 1,023 bytes, never inside a UTF-8 character.
    const std::string longWord = std::string(1022, 'a') + "\xEC\x98\x81" + "tail";
    // 1022 bytes of 'a' plus a 3-byte character would make 1025 bytes, over the 1023-byte limit.
    // The whole character is dropped, and "tail" with it, and the remainder does not start a
    // second word, so the count stays 1.
    const CKeyWord cut(longWord, 0);
    ASSERT_EQ(cut.iGetCount(), 1);
    EXPECT_EQ(cut.GetToken(0), std::string(1022, 'a'));
    // A plain one-byte-per-character word is cut at exactly 1023 bytes.
    EXPECT_EQ(CKeyWord(std::string(5000, 'b'), 0).GetToken(0).size(), 1023u);
}

TEST(CKeyWord, ClassesOfBytes) {
    EXPECT_EQ(GetKeyCharClass('0'), KeyCharClass::kDigit);
    EXPECT_EQ(GetKeyCharClass('z'), KeyCharClass::kLetter);
    EXPECT_EQ(GetKeyCharClass('~'), KeyCharClass::kSeparator);
    // Control bytes below 32 count as separators.
    EXPECT_EQ(GetKeyCharClass(31), KeyCharClass::kSeparator);
    // 127 and the high bytes fall in kOther, so a multibyte run forms its own class and is split
    // from "abc" under split 1.
    EXPECT_EQ(GetKeyCharClass(127), KeyCharClass::kOther);
    EXPECT_EQ(GetKeyCharClass(0xFF), KeyCharClass::kOther);
}

// The three flags are 0 or 1 and go straight to MatchKeyWords. matches is its expected return.
struct MatchCase {
    const char* item;
    const char* search;
    int countAll, caseSensitive, wholeWords;
    int matches;
};

// A search word matches when it begins an item word, or equals it under wholeWords. Case is
// ignored unless caseSensitive is set. With countAll 0 the result stops at 1. With countAll 1
// every pair counts, so "ab abc" against "ab ab abc" gives 4: "ab" begins all three item words and
// "abc" begins only the last.
TEST(MatchKeyWords, PrefixWholeWordAndCase) {
    const MatchCase cases[] = {
        {"Movie_2007 HD.avi", "mov", 0, 0, 0, 1},
        {"Movie_2007 HD.avi", "hd", 0, 0, 0, 1},
        {"Movie_2007 HD.avi", "ovie", 0, 0, 0, 0},  // only beginnings of words
        {"Movie_2007 HD.avi", "h", 0, 0, 0, 0},     // one-byte words are skipped
        {"Movie_2007 HD.avi", "mov", 0, 1, 0, 0},   // case-sensitive
        {"Movie_2007 HD.avi", "Mov", 0, 1, 0, 1},
        {"Movie_2007 HD.avi", "movie", 0, 0, 1, 1}, // whole words
        {"Movie_2007 HD.avi", "mov", 0, 0, 1, 0},
        {"Movie_2007 HD.avi", "moviexx", 0, 0, 0, 0},
        {"ab ab abc", "ab", 0, 0, 0, 1},            // stops at the first match
        {"ab ab abc", "ab", 1, 0, 0, 3},            // counts every pair
        {"ab ab abc", "ab abc", 1, 0, 0, 4},
        {"a b c", "a", 1, 0, 0, 0},
        {"", "ab", 1, 0, 0, 0},
        {"ab", "", 1, 0, 0, 0},
    };
    // Both texts are cut with split 0, the way the list search cuts them.
    for (const MatchCase& c : cases)
        EXPECT_EQ(MatchKeyWords(CKeyWord(c.item, 0), CKeyWord(c.search, 0), c.countAll, c.caseSensitive, c.wholeWords),
                  c.matches)
            << c.item << " / " << c.search;
}

// ListFixture supplies doc, box, Add and Names, and gtest supplies the test lifecycle.
class SearchTest : public ::testing::Test, public ListFixture {};

TEST_F(SearchTest, SelectsAndFocusesMatchingLinesAndAddsToTheSelection) {
    Add({.name = "Movie_2007 HD.avi", .addedOrder = 0});
    Add({.name = "holiday.mp4", .addedOrder = 1});
    Add({.name = "\xEC\x98\x81\xED\x99\x94" "abc.avi", .addedOrder = 2});
    Add({.name = "other.avi", .addedOrder = 3});
    doc.ShowBox(box);
    doc.SetSelected(3, true);

    EXPECT_EQ(SearchList(doc, "hd"), 1);
    EXPECT_TRUE(doc.IsSelected(0));
    EXPECT_TRUE(doc.IsFocused(0));
    EXPECT_TRUE(doc.IsSelected(3));  // an earlier selection stays

    // Two words select lines matching either.
    EXPECT_EQ(SearchList(doc, "movie hol"), 2);
    EXPECT_EQ(doc.iGetFocusedLine(), 1);
    EXPECT_EQ(doc.iGetSelectedCount(), 3);
}

TEST_F(SearchTest, KoreanWordsAndShortWords) {
    Add({.name = "\xEC\x98\x81\xED\x99\x94" "abc.avi"});
    doc.ShowBox(box);
    EXPECT_EQ(SearchList(doc, "\xEC\x98\x81\xED\x99\x94"), 1);  // 영화 begins the word 영화abc
    // Clearing first makes the counts checked below start from an empty selection.
    doc.ClearSelection();
    EXPECT_EQ(SearchList(doc, "abc"), 0);  // classes are not split for the search
    // A one-byte search word never matches.
    EXPECT_EQ(SearchList(doc, "a"), 0);
    // Spaces alone give no search words at all.
    EXPECT_EQ(SearchList(doc, "  "), 0);
    EXPECT_EQ(doc.iGetSelectedCount(), 0);
}

// RunSearch returns a status text holding this run's found count and a running total. The total
// goes 1, 2 and then stays 2 after a run that finds nothing. It also reports the count through the
// pointer and moves found lines to the top.
TEST_F(SearchTest, SearchButtonSortsFoundLinesToTheTopAndResetClears) {
    Add({.name = "one.avi", .addedOrder = 0});
    Add({.name = "two.avi", .addedOrder = 1});
    Add({.name = "three.avi", .addedOrder = 2});
    doc.ShowBox(box);

    int found = -1;
    EXPECT_EQ(RunSearch(doc, "three", &found), "1개의 파일을 찾았습니다.(합계:1)");
    EXPECT_EQ(found, 1);
    // "three" moves to the top, and the other lines keep their added order.
    EXPECT_EQ(Names(), "three.avi one.avi two.avi");

    EXPECT_EQ(RunSearch(doc, "tw", &found), "1개의 파일을 찾았습니다.(합계:2)");
    // Lines found earlier stay above, and the new find comes right under them.
    EXPECT_EQ(Names(), "three.avi two.avi one.avi");

    // Nothing found: the order stays.
    EXPECT_EQ(RunSearch(doc, "zz", &found), "0개의 파일을 찾았습니다.(합계:2)");
    EXPECT_EQ(Names(), "three.avi two.avi one.avi");

    // ResetSearch returns a single space as the status text and drops both the selection and the
    // focus (-1).
    EXPECT_EQ(ResetSearch(doc), " ");
    EXPECT_EQ(doc.iGetSelectedCount(), 0);
    EXPECT_EQ(doc.iGetFocusedLine(), -1);
}

}  // namespace
