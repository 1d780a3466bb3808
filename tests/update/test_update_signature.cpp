// The signed file list of an update package: what verifies and what does not.
#include <gtest/gtest.h>
#include <sodium.h>

#include "support/test_support.h"
#include "update/update_signature.h"

namespace {

// Three entries must read back unchanged through a text list whose fields are split by tabs and
// lines. One of them has a backslash in its subfolder and a tab and a newline in its name. The
// hashes are filled so the entries differ.
class SignedListTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(MakeUpdateKeyPair(&publicKey, &secretKey));
        files = {{'U', 'M', "", "tovalux", 1234, {}}, {'C', 'S', "sub\\dir", "name\twith\ntabs", 5, {}}, {'D', 'M', "", "old", 0, {}}};
        files[0].hash.fill(0xAB);
        files[1].hash.fill(0x01);
        ASSERT_TRUE(BuildSignedList("frunmod", files, secretKey, &signedList));
    }
    UpdatePublicKey publicKey{};
    UpdateSecretKey secretKey{};
    std::vector<SignedFile> files;
    std::vector<uint8_t> signedList;
};

TEST_F(SignedListTest, ListSignedWithTheKeyReadsBackAsSigned) {
    std::vector<SignedFile> read;
    EXPECT_EQ(VerifySignedList(signedList, publicKey, "frunmod", &read), SignatureCheck::kOk);
    EXPECT_EQ(read, files);
}

// A signed file is a 64-byte signature followed by the list text. Flipping byte 3 therefore
// changes the signature, the last byte changes the list, and 63 bytes cannot even hold a
// signature.
TEST_F(SignedListTest, AnyChangeOrAnotherKeyOrPackageIsRefused) {
    UpdatePublicKey otherPublic{};
    UpdateSecretKey otherSecret{};
    ASSERT_TRUE(MakeUpdateKeyPair(&otherPublic, &otherSecret));
    std::vector<uint8_t> flippedList = signedList;
    flippedList.back() ^= 1;  // a byte of the list
    std::vector<uint8_t> flippedSignature = signedList;
    flippedSignature[3] ^= 0x80;
    const std::vector<uint8_t> cut(signedList.begin(), signedList.begin() + 63);
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        UpdatePublicKey key;
        const char* package;
        SignatureCheck expected;
    } cases[] = {
        {"changed list", flippedList, publicKey, "frunmod", SignatureCheck::kBadSignature},
        {"changed signature", flippedSignature, publicKey, "frunmod", SignatureCheck::kBadSignature},
        {"shorter than a signature", cut, publicKey, "frunmod", SignatureCheck::kBadSignature},
        {"another key", signedList, otherPublic, "frunmod", SignatureCheck::kBadSignature},
        {"no key", signedList, UpdatePublicKey{}, "frunmod", SignatureCheck::kNoKey},
        {"another package", signedList, publicKey, "tovalux_dx", SignatureCheck::kWrongPackage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // read starts with one entry so that each case also shows a refusal leaves it empty.
        std::vector<SignedFile> read{files[0]};
        EXPECT_EQ(VerifySignedList(c.file, c.key, c.package, &read), c.expected);
        EXPECT_TRUE(read.empty());
    }
}

TEST_F(SignedListTest, SignedButMalformedListIsRefused) {
    // Signed with the release key, yet not a list this client reads.
    struct Case {
        const char* text;
        SignatureCheck expected;
    } cases[] = {
        {"", SignatureCheck::kMalformed},
        {"tovalux update list 1\n", SignatureCheck::kMalformed},
        {"tovalux update list 2\npackage\tfrunmod\n", SignatureCheck::kMalformed},
        {"tovalux update list 1\npackage\tfrunmod\nU\tM\t\t7a7\t1\t00\n", SignatureCheck::kMalformed},
        {"tovalux update list 1\npackage\tfrunmod\nU\tM\t\t7a\t-1\t00\n", SignatureCheck::kMalformed},
        {"tovalux update list 1\npackage\tfrunmod", SignatureCheck::kMalformed},
        {"tovalux update list 1\npackage\tfrunmod\n", SignatureCheck::kOk},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string text = c.text;
        // Laid out as the client reads it: crypto_sign_BYTES of detached signature over the text
        // that follows.
        std::vector<uint8_t> file(crypto_sign_BYTES + text.size());
        std::copy(text.begin(), text.end(), file.begin() + crypto_sign_BYTES);
        ASSERT_EQ(crypto_sign_detached(file.data(), nullptr, file.data() + crypto_sign_BYTES, text.size(), secretKey.data()), 0);
        std::vector<SignedFile> read;
        EXPECT_EQ(VerifySignedList(file, publicKey, "frunmod", &read), c.expected);
        EXPECT_TRUE(read.empty());
    }
}

// "abc" fed in two parts must match the standard SHA-256 digests for "abc" and for empty input. A
// missing file gives false.
TEST(Sha256, KnownDigestsInPartsAndFromAFile) {
    Sha256 abc;
    const std::string a = "ab", b = "c";
    abc.Add(std::span(reinterpret_cast<const uint8_t*>(a.data()), a.size()));
    abc.Add(std::span(reinterpret_cast<const uint8_t*>(b.data()), b.size()));
    EXPECT_EQ(HexText(abc.Finish()), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    testing_support::TempDir dir;
    testing_support::WriteFile(dir.file("empty"), "");
    Sha256Digest d{};
    ASSERT_TRUE(Sha256OfFile(dir.file("empty"), &d));
    EXPECT_EQ(HexText(d), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_FALSE(Sha256OfFile(dir.file("missing"), &d));
}

// ParseHex takes either case but needs exactly two digits per output byte, so five or eight digits
// fail, as does a non-hex digit. HexText writes lower case.
TEST(HexText, RoundTripAndRefusals) {
    std::array<uint8_t, 3> out{};
    EXPECT_TRUE(ParseHex("00aFff", out));
    EXPECT_EQ(HexText(out), "00afff");
    EXPECT_FALSE(ParseHex("00aff", out));
    EXPECT_FALSE(ParseHex("00afgf", out));
    EXPECT_FALSE(ParseHex("00afff00", out));
}

}  // namespace
