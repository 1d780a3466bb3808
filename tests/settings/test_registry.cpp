// The registry routines over an INI file: return codes, value types, damaged and unreadable files.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "settings/registry.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

// Backslash-separated key path used by most tests. The hand-written files below show how it is
// stored: its first part becomes the INI section ("[SOFTWARE]"), and the rest is put in front of
// each value name on that value's line.
constexpr std::string_view kKey = "SOFTWARE\\Orvento\\Tovalux\\darazuda";

// Each test gets a fresh temporary directory and a root that names an INI file inside a "conf"
// subfolder. Neither the folder nor the file exists until a routine writes, which is what the
// tests for reads without writes depend on.
class RegistryTest : public ::testing::Test {
protected:
    // dir must stay declared before root: members are initialised in declaration order, and root's
    // initialiser calls dir.file.
    TempDir dir;
    SettingsRoot root = SettingsRoot::IniFile(dir.file("conf/tovalux.ini"));

    // Returns the raw bytes of the store file as text, so tests can search for the notation
    // written on disk. Reading a missing file here is only done after a write has made it.
    std::string FileText() const {
        const auto bytes = ReadFile(root.location());
        return std::string(bytes.begin(), bytes.end());
    }
};

// With no file yet, every routine sees a missing key: -2 from the 1/-1/-2 routines, 0 from
// iRegKeyExists, and kRegErrorNotFound from iRegReadDefaultText.
TEST_F(RegistryTest, NothingStoredYetGivesKeyMissingCodes) {
    std::array<char, 16> buf{};
    uint32_t n = 77;
    std::string text = "kept";
    EXPECT_EQ(iRegKeyExists(root, kKey), 0);
    EXPECT_EQ(iRegReadValue(root, kKey, "Last Open Directory", buf), -2);
    EXPECT_EQ(iRegReadNumber(root, kKey, "Drag-Out Mode", n), -2);
    // A failed read leaves its output as it was, so a caller can preload a default and read over
    // it.
    EXPECT_EQ(n, 77u);
    EXPECT_EQ(iRegDeleteValue(root, kKey, "Drag-Out Mode"), -2);
    EXPECT_EQ(iRegDeleteKey(root, kKey), -2);
    EXPECT_EQ(iRegReadDefaultText(root, kKey, text), kRegErrorNotFound);
    EXPECT_EQ(text, "kept");
    EXPECT_FALSE(fs::exists(root.location()));  // reading writes nothing
}

// iRegCreateKey returns 1 when it makes the key and -1 when the key is already there.
TEST_F(RegistryTest, CreatedKeyExistsEmptyAcrossOpenings) {
    EXPECT_EQ(iRegCreateKey(root, kKey), 1);
    EXPECT_EQ(iRegCreateKey(root, kKey), -1);
    EXPECT_EQ(iRegKeyExists(root, kKey), 1);
    EXPECT_EQ(iRegKeyExists(root, "SOFTWARE\\Orvento"), 1);  // parents come with it, as in the registry
    // Only the ancestors of the created path come into being, not siblings.
    EXPECT_EQ(iRegKeyExists(root, "SOFTWARE\\Other"), 0);

    // A fresh root on the same file sees the same empty key: no value yet.
    const SettingsRoot again = SettingsRoot::IniFile(root.location());
    std::array<char, 16> buf{};
    uint32_t n = 0;
    std::string text;
    // -1 rather than the -2 of the first test: the key is found but the value is not, and a new
    // root on the same file sees it.
    EXPECT_EQ(iRegReadValue(again, kKey, "Last Open Directory", buf), -1);
    EXPECT_EQ(iRegReadNumber(again, kKey, "Drag-Out Mode", n), -1);
    EXPECT_EQ(iRegReadDefaultText(again, kKey, text), kRegErrorNotFound);
}

TEST_F(RegistryTest, TheEmptyKeysMarkerGoesWithItsFirstValue) {
    ASSERT_EQ(iRegCreateKey(root, kKey), 1);
    ASSERT_EQ(iRegWriteNumber(root, kKey, "program_rebirth", 7), 1);
    // After the first value, the file must no longer hold the empty-key marker, yet the key still
    // exists and a second create still reports it present.
    EXPECT_EQ(FileText().find("@Invalid()"), std::string::npos) << FileText();
    EXPECT_EQ(iRegKeyExists(root, kKey), 1);
    EXPECT_EQ(iRegCreateKey(root, kKey), -1);
    uint32_t n = 0;
    EXPECT_EQ(iRegReadNumber(root, kKey, "program_rebirth", n), 1);
    EXPECT_EQ(n, 7u);
    std::string text;
    EXPECT_EQ(iRegReadDefaultText(root, kKey, text), kRegErrorNotFound) << "still no default value";
}

TEST_F(RegistryTest, ValuesKeepTheirTypes) {
    struct Case {
        const char* name;
        RegType type;
        std::string data;  // as given to iRegWriteValue
        RegType readType;
        std::string readBytes;  // as iRegReadValue places them
    };
    // Each case pairs the bytes written with the bytes read back. Texts gain a terminating zero.
    // "258" as a DWORD is 0x102, which reads back little-endian as 02 01 00 00. "-1" wraps to ff
    // ff ff ff. Text that is not a number gives four zeros. Binary bytes, including a zero and a
    // comma, come back unchanged.
    const Case cases[] = {
        {"text", RegType::kString, "C:\\Media\\영화", RegType::kString, std::string("C:\\Media\\영화") + '\0'},
        {"decimal", RegType::kDword, "258", RegType::kDword, std::string("\x02\x01\x00\x00", 4)},
        {"negative", RegType::kDword, "-1", RegType::kDword, std::string("\xff\xff\xff\xff", 4)},
        {"not a number", RegType::kDword, "abc", RegType::kDword, std::string(4, '\0')},
        {"bytes", RegType::kBinary, std::string("\x00\x7f\xff,", 4), RegType::kBinary, std::string("\x00\x7f\xff,", 4)},
        // Texts that look like the file's own notation stay texts.
        {"looks like number", RegType::kString, "dword:00000005", RegType::kString, std::string("dword:00000005") + '\0'},
        {"looks like bytes", RegType::kString, "hex:01,02", RegType::kString, std::string("hex:01,02") + '\0'},
        {"looks like escape", RegType::kString, "sz:x", RegType::kString, std::string("sz:x") + '\0'},
        {"at sign", RegType::kString, "@Invalid()", RegType::kString, std::string("@Invalid()") + '\0'},
    };
    // All values are written before any is read, so each read also checks that later writes to the
    // same key left it intact.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(iRegWriteValue(root, kKey, c.name, c.type, c.data.data(), c.data.size()), 1);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::array<char, 64> buf{};
        RegType type = RegType::kNone;
        std::size_t length = 0;
        // The optional type and length outputs report the stored type and the number of bytes
        // placed in buf, counting a text's terminating zero.
        ASSERT_EQ(iRegReadValue(root, kKey, c.name, buf, &type, &length), 1);
        EXPECT_EQ(type, c.readType);
        EXPECT_EQ(std::string(buf.data(), length), c.readBytes);
        uint32_t n = 12345;
        // iRegReadNumber succeeds only on DWORD values. Any other type gives -3 and leaves n
        // untouched.
        EXPECT_EQ(iRegReadNumber(root, kKey, c.name, n), c.readType == RegType::kDword ? 1 : -3);
        if (c.readType != RegType::kDword) {
            EXPECT_EQ(n, 12345u);
        }
    }
}

TEST_F(RegistryTest, NumbersReadBackAndTextIsNotANumber) {
    // 600 is 0x258, so the file line checked at the end reads dword:00000258, with the space in
    // the name written as %20.
    ASSERT_EQ(iRegWriteNumber(root, kKey, "Window Size-W", 600), 1);
    // Written as text, so a later number read gets a type mismatch (-3) rather than a conversion
    // of "1".
    ASSERT_EQ(iRegWriteValue(root, kKey, "Drag-Out Mode", RegType::kString, "1"), 1);
    uint32_t n = 0;
    EXPECT_EQ(iRegReadNumber(root, kKey, "Window Size-W", n), 1);
    EXPECT_EQ(n, 600u);
    EXPECT_EQ(iRegReadNumber(root, kKey, "Drag-Out Mode", n), -3);
    // A missing value in an existing key gives -1 and keeps the 600 from the earlier read.
    EXPECT_EQ(iRegReadNumber(root, kKey, "Missing", n), -1);
    EXPECT_EQ(n, 600u);
    // The file reads like a registry export, so a person can edit it.
    EXPECT_NE(FileText().find("Window%20Size-W=dword:00000258"), std::string::npos) << FileText();
}

TEST_F(RegistryTest, HandWrittenPlainNumberIsText) {
    fs::create_directories(fs::path(root.location()).parent_path());
    // In a hand-edited file, a bare value with no type prefix is text even when it is all digits.
    // Only the dword: prefix makes a number.
    WriteFile(root.location(),
              "[SOFTWARE]\nOrvento\\Tovalux\\darazuda\\Drag-Out%20Mode=1\n"
              "Orvento\\Tovalux\\darazuda\\Show%20Mode=dword:00000001\n"
              "Orvento\\Tovalux\\darazuda\\Last%20Open%20Directory=/home/a,b\n");
    uint32_t n = 9;
    EXPECT_EQ(iRegReadNumber(root, kKey, "Drag-Out Mode", n), -3);
    EXPECT_EQ(iRegReadNumber(root, kKey, "Show Mode", n), 1);
    EXPECT_EQ(n, 1u);
    std::array<char, 32> buf{};
    EXPECT_EQ(iRegReadValue(root, kKey, "Last Open Directory", buf), 1);
    EXPECT_STREQ(buf.data(), "/home/a,b");  // bare commas do not split a text
}

TEST_F(RegistryTest, BufferMustHoldTextAndItsZero) {
    ASSERT_EQ(iRegWriteValue(root, kKey, "v", RegType::kString, "abc"), 1);
    std::array<char, 4> fits{};
    std::array<char, 3> tooSmall{'x', 'y', 'z'};
    // "abc" needs 4 bytes with its zero. A 3-byte buffer gets -1, and the read does not touch its
    // contents.
    EXPECT_EQ(iRegReadValue(root, kKey, "v", tooSmall), -1);
    EXPECT_EQ(std::string(tooSmall.data(), 3), "xyz");
    EXPECT_EQ(iRegReadValue(root, kKey, "v", fits), 1);
    EXPECT_STREQ(fits.data(), "abc");
}

TEST_F(RegistryTest, WrittenTextStopsAtLengthOrZero) {
    // The array holds "abcdef", a zero, "ghi" and its own final zero: 11 bytes in all.
    const char data[] = "abcdef\0ghi";
    // The stored text ends at the given length (3 gives "abc") or at the first zero inside it (all
    // 11 bytes give "abcdef"), whichever comes first.
    ASSERT_EQ(iRegWriteValue(root, kKey, "three", RegType::kString, data, 3), 1);
    ASSERT_EQ(iRegWriteValue(root, kKey, "zero", RegType::kString, data, sizeof data), 1);
    ASSERT_EQ(iRegWriteValue(root, kKey, "empty", RegType::kString, ""), 1);
    std::array<char, 32> buf{};
    ASSERT_EQ(iRegReadValue(root, kKey, "three", buf), 1);
    EXPECT_STREQ(buf.data(), "abc");
    ASSERT_EQ(iRegReadValue(root, kKey, "zero", buf), 1);
    EXPECT_STREQ(buf.data(), "abcdef");
    std::size_t length = 99;
    ASSERT_EQ(iRegReadValue(root, kKey, "empty", buf, nullptr, &length), 1);
    EXPECT_EQ(length, 1u);  // just the terminating zero
}

// The default value is the one named by the empty string. iRegReadDefaultText returns 0 on success
// and kRegError codes otherwise, unlike the 1/-1/-2 of the other routines.
TEST_F(RegistryTest, DefaultValueIsTheUnnamedValue) {
    ASSERT_EQ(iRegWriteValue(root, kKey, "", RegType::kString, "Tovalux Media Indexer"), 1);
    std::string text;
    EXPECT_EQ(iRegReadDefaultText(root, kKey, text), 0);
    EXPECT_EQ(text, "Tovalux Media Indexer");

    // 259 characters is the longest default text that reads back. At 260 the read returns
    // kRegErrorMoreData and leaves text as it was, still the 259 a's.
    const std::string longest(259, 'a');
    ASSERT_EQ(iRegWriteValue(root, kKey, "", RegType::kString, longest.c_str()), 1);
    EXPECT_EQ(iRegReadDefaultText(root, kKey, text), 0);
    EXPECT_EQ(text, longest);
    const std::string tooLong(260, 'b');
    ASSERT_EQ(iRegWriteValue(root, kKey, "", RegType::kString, tooLong.c_str()), 1);
    EXPECT_EQ(iRegReadDefaultText(root, kKey, text), kRegErrorMoreData);
    EXPECT_EQ(text, longest);

    // Writing to a key never created makes it. A default value of DWORD type cannot be read as
    // text and gives kRegErrorInvalidData.
    ASSERT_EQ(iRegWriteNumber(root, "SOFTWARE\\Numbered", "", 5), 1);
    EXPECT_EQ(iRegReadDefaultText(root, "SOFTWARE\\Numbered", text), kRegErrorInvalidData);
}

TEST_F(RegistryTest, DeletingValuesKeepsTheKeyAndItsSubkeys) {
    ASSERT_EQ(iRegWriteNumber(root, kKey, "Show Mode", 1), 1);
    ASSERT_EQ(iRegWriteValue(root, kKey, "", RegType::kString, "Tovalux Media Indexer"), 1);
    // A subkey that shares a value's name is a different thing and survives the value.
    ASSERT_EQ(iRegWriteNumber(root, std::string(kKey) + "\\Show Mode", "inner", 3), 1);

    // Deleting a value that is absent from an existing key gives -1. The missing-key code -2 is
    // reserved for a missing key.
    EXPECT_EQ(iRegDeleteValue(root, kKey, "Absent"), -1);
    EXPECT_EQ(iRegDeleteValue(root, kKey, "Show Mode"), 1);
    EXPECT_EQ(iRegDeleteValue(root, kKey, "Show Mode"), -1);
    uint32_t n = 0;
    EXPECT_EQ(iRegReadNumber(root, kKey, "Show Mode", n), -1);
    // The subkey named like the deleted value is untouched, along with its own value.
    EXPECT_EQ(iRegReadNumber(root, std::string(kKey) + "\\Show Mode", "inner", n), 1);
    EXPECT_EQ(n, 3u);

    // The empty name deletes the default value like any other.
    EXPECT_EQ(iRegDeleteValue(root, kKey, ""), 1);
    std::string text;
    EXPECT_EQ(iRegReadDefaultText(root, kKey, text), kRegErrorNotFound);

    // The last value of a key goes; the key stays.
    EXPECT_EQ(iRegDeleteValue(root, std::string(kKey) + "\\Show Mode", "inner"), 1);
    // Removing the last value of a key leaves the key itself in place.
    EXPECT_EQ(iRegKeyExists(root, std::string(kKey) + "\\Show Mode"), 1);
    EXPECT_EQ(iRegKeyExists(root, kKey), 1);
}

TEST_F(RegistryTest, DeletingAKeyRefusesOneWithSubkeys) {
    ASSERT_EQ(iRegWriteNumber(root, "SOFTWARE\\Orvento", "darazuda", 8), 1);  // a value named like the subkey
    ASSERT_EQ(iRegWriteNumber(root, kKey, "Show Mode", 1), 1);
    // A key that still has a subkey is refused with -1 and left as it was. The leaf then deletes,
    // and a second delete sees a missing key (-2).
    EXPECT_EQ(iRegDeleteKey(root, "SOFTWARE\\Orvento"), -1);
    EXPECT_EQ(iRegDeleteKey(root, kKey), 1);
    EXPECT_EQ(iRegKeyExists(root, kKey), 0);
    EXPECT_EQ(iRegDeleteKey(root, kKey), -2);
    uint32_t n = 0;
    // The parent's value that shares the deleted subkey's name survives the key's removal.
    EXPECT_EQ(iRegReadNumber(root, "SOFTWARE\\Orvento", "darazuda", n), 1);
    EXPECT_EQ(n, 8u);
}

TEST_F(RegistryTest, NamesWithSeparatorsAreRefused) {
    EXPECT_EQ(iRegWriteNumber(root, kKey, "a/b", 1), -1);
    EXPECT_EQ(iRegWriteValue(root, kKey, "a\\b", RegType::kString, "x"), -1);
    ASSERT_EQ(iRegCreateKey(root, kKey), 1);
    uint32_t n = 0;
    EXPECT_EQ(iRegReadNumber(root, kKey, "a/b", n), -1);
    EXPECT_EQ(iRegDeleteValue(root, kKey, "a/b"), -1);
}

TEST_F(RegistryTest, DamagedFileGivesDefaultsAndIsPutAside) {
    fs::create_directories(fs::path(root.location()).parent_path());
    testing_support::Bytes garbage;
    // A fixed, repeatable byte pattern that is not a valid INI file.
    for (int i = 0; i < 3000; ++i) garbage.push_back(static_cast<uint8_t>((i * 7919 + 13) % 256));
    WriteFile(root.location(), garbage);

    std::array<char, 16> buf{};
    uint32_t n = 5;
    // A damaged file reads like a missing store: -2, with n unchanged.
    EXPECT_EQ(iRegReadNumber(root, kKey, "Drag-Out Mode", n), -2);
    EXPECT_EQ(n, 5u);
    EXPECT_EQ(iRegReadValue(root, kKey, "Last Open Directory", buf), -2);
    EXPECT_EQ(iRegKeyExists(root, kKey), 0);
    // The bad file is kept beside, and the settings can be written afresh.
    EXPECT_EQ(ReadFile(root.location() + ".damaged"), garbage);
    // Once the damaged file is moved to ".damaged", a write starts a fresh file, and the value
    // reads back.
    EXPECT_EQ(iRegWriteNumber(root, kKey, "Drag-Out Mode", 2), 1);
    EXPECT_EQ(iRegReadNumber(root, kKey, "Drag-Out Mode", n), 1);
    EXPECT_EQ(n, 2u);
}

TEST_F(RegistryTest, BrokenSectionLineCountsAsDamage) {
    fs::create_directories(fs::path(root.location()).parent_path());
    // An unclosed section header makes the whole file damaged, so even the well-formed value
    // before it reads as missing.
    WriteFile(root.location(), "[SOFTWARE]\nOrvento\\Tovalux\\darazuda\\Show%20Mode=dword:00000001\n[broken\n");
    uint32_t n = 0;
    EXPECT_EQ(iRegReadNumber(root, kKey, "Show Mode", n), -2);
    EXPECT_TRUE(fs::exists(root.location() + ".damaged"));
}

TEST_F(RegistryTest, UnreadableStoreReadsNothingAndWritesFail) {
    // A folder where the file should be: it can be neither read nor written.
    fs::create_directories(root.location());
    std::array<char, 16> buf{};
    uint32_t n = 5;
    std::string text;
    EXPECT_EQ(iRegReadValue(root, kKey, "Last Open Directory", buf), -2);
    EXPECT_EQ(iRegReadNumber(root, kKey, "Drag-Out Mode", n), -2);
    // iRegReadDefaultText tells this case apart with kRegErrorAccess, while the other reads give
    // the same -2 as a missing key.
    EXPECT_EQ(iRegReadDefaultText(root, kKey, text), kRegErrorAccess);
    EXPECT_EQ(iRegKeyExists(root, kKey), 0);
    // Create reports failure with 0, distinct from both 1 (made) and -1 (already there).
    EXPECT_EQ(iRegCreateKey(root, kKey), 0);
    EXPECT_EQ(iRegWriteNumber(root, kKey, "Drag-Out Mode", 1), -2);
    EXPECT_EQ(iRegWriteValue(root, kKey, "Last Open Directory", RegType::kString, "/x"), -2);
    // Unlike a damaged file, the directory in the way is not moved aside.
    EXPECT_TRUE(fs::is_directory(root.location()));
}

TEST_F(RegistryTest, FolderThatCannotBeMadeFailsTheWrite) {
    // A plain file named "plain" stands where the store's folder would need to be made, so
    // creating it fails.
    WriteFile(dir.file("plain"), "not a folder");
    const SettingsRoot blocked = SettingsRoot::IniFile(dir.file("plain/tovalux.ini"));
    EXPECT_EQ(iRegWriteNumber(blocked, kKey, "Drag-Out Mode", 1), -2);
    EXPECT_EQ(iRegCreateKey(blocked, kKey), 0);
}

TEST(SettingsRootTest, UserStoreLivesInTheConfigFolder) {
    TempDir dir;
    // The environment is shared by the whole process, so the variable is put back straight after
    // User() reads it, before any check can end the test early.
    const char* old = std::getenv("XDG_CONFIG_HOME");
    const std::string saved = old ? old : "";
    setenv("XDG_CONFIG_HOME", dir.str().c_str(), 1);
    const SettingsRoot user = SettingsRoot::User();
    if (old) setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else unsetenv("XDG_CONFIG_HOME");
    // The user store is an INI file under $XDG_CONFIG_HOME/tovalux, not the native store.
    EXPECT_FALSE(user.native());
    EXPECT_EQ(user.location(), dir.str() + "/tovalux/tovalux.ini");
}

}  // namespace
