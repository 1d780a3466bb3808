// The signed file list of an update package. A release is signed with an Ed25519 key whose public
// half is built into the program; the server carries the signature as one more listed file,
// "update.sig" under the temporary folder's key, so a server that sends no signature is refused.
// The file holds the 64-byte signature followed by the list it signs: a header line, the package
// name and, for every listed file, a line of tab-separated fields: action, folder key, subfolder
// and name (their bytes in hex, so any text the server may send is signed as it is), size and
// SHA-256 content hash.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::size_t kUpdatePublicKeyBytes = 32;
inline constexpr std::size_t kUpdateSecretKeyBytes = 64;
inline constexpr std::size_t kUpdateSignatureBytes = 64;
inline constexpr std::string_view kSignatureFileName = "update.sig";
inline constexpr char kSignatureFolderKey = 'T';
// A signed list of the largest package (65,536 entries of two 259-character texts) stays below this.
inline constexpr uint32_t kMaxSignatureFileBytes = 40u << 20;

using UpdatePublicKey = std::array<uint8_t, kUpdatePublicKeyBytes>;
using UpdateSecretKey = std::array<uint8_t, kUpdateSecretKeyBytes>;
using Sha256Digest = std::array<uint8_t, 32>;

// SHA-256 over data given in parts.
class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;
    void Add(std::span<const uint8_t> data);
    Sha256Digest Finish();

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// The hash of a whole file; false when it cannot be read.
bool Sha256OfFile(const std::string& path, Sha256Digest* out);

// One file as the signed list names it.
struct SignedFile {
    char cAction = 0;
    char cFolderKey = 0;
    std::string sSubFolder;
    std::string sName;
    uint32_t iSize = 0;
    Sha256Digest hash{};
    bool operator==(const SignedFile&) const = default;
};

// Lower-case hex digits of the bytes, and back (false for anything but exactly `out.size()` bytes).
std::string HexText(std::span<const uint8_t> bytes);
bool ParseHex(std::string_view text, std::span<uint8_t> out);

// A fresh key pair; false when the library cannot start.
bool MakeUpdateKeyPair(UpdatePublicKey* publicKey, UpdateSecretKey* secretKey);

// The contents of "update.sig" for the package; false when the package name or a letter is a tab
// or a line break (the list could not be read back as written) or the library cannot start.
bool BuildSignedList(std::string_view package, std::span<const SignedFile> files, const UpdateSecretKey& secretKey,
                     std::vector<uint8_t>* out);

enum class SignatureCheck {
    kOk,
    kNoKey,         // the build has no public key
    kBadSignature,  // too short, or not signed with the built-in key
    kMalformed,     // signed, but not a list this client reads
    kWrongPackage,  // signed for another package
};
const char* SignatureCheckText(SignatureCheck check);

// Checks "update.sig" against the public key (an all-zero key is no key) and reads its list.
SignatureCheck VerifySignedList(std::span<const uint8_t> file, const UpdatePublicKey& publicKey,
                                std::string_view package, std::vector<SignedFile>* out);
