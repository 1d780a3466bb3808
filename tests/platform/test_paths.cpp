// Path rules shared by every subsystem: containment and components.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/paths.h"

namespace {

// A folder contains a path only at a component boundary: "/mediax" shares the prefix "/media" but
// is outside it. A trailing slash on either side changes nothing, "/" contains every absolute
// path, and an empty path or folder contains nothing.
TEST(PathsTest, PathIsWithinComparesWholeComponents) {
    struct Case {
        const char* path;
        const char* folder;
        bool within;
    };
    const Case cases[] = {
        {"/media/a", "/media", true},   {"/media", "/media", true},     {"/media/", "/media", true},
        {"/media/a", "/media/", true},  {"/mediax", "/media", false},   {"/medi", "/media", false},
        {"/anything", "/", true},       {"/", "/", true},               {"/media", "", false},
        {"", "/media", false},          {"/Media/a", "/media", false},  // names differ by case on Linux
    };
    // The streamed path and folder name the failing case.
    for (const Case& c : cases) EXPECT_EQ(PathIsWithin(c.path, c.folder), c.within) << c.path << " in " << c.folder;
}

TEST(PathsTest, PathComponentsSkipEmptyParts) {
    // Doubled and trailing slashes yield no empty components, so "/" gives an empty list.
    EXPECT_EQ(PathComponents("/home//u/x/"), (std::vector<std::string>{"home", "u", "x"}));
    EXPECT_EQ(PathComponents("/"), std::vector<std::string>{});
    EXPECT_EQ(PathComponents("rel/a"), (std::vector<std::string>{"rel", "a"}));
}

}  // namespace
