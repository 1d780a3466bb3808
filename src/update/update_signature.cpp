/*
 * Signs and checks an update package's file list with libsodium. BuildSignedList writes a header,
 * a package line and one tab-separated line per file (action, key, hex subfolder, hex name,
 * decimal size, hex hash), then places a detached Ed25519 signature before the text.
 * VerifySignedList checks that signature with the built-in public key before reading any line,
 * then parses the same format back into SignedFile entries. Sha256 produces the hashes these lines
 * carry; HexText and ParseHex convert between bytes and hex.
 */
#include "update/update_signature.h"

#include <sodium.h>

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace {

constexpr std::string_view kListHeader = "tovalux update list 1\n";

// sodium_init returns 0 on first success and 1 when already done, so each entry point may call it;
// only a negative value means failure.
bool LibraryReady() { return sodium_init() >= 0; }

bool HoldsSeparator(std::string_view text) { return text.find_first_of("\t\n") != std::string_view::npos; }

// Splits one line at tabs.
std::vector<std::string_view> Fields(std::string_view line) {
    // A trailing tab yields an empty last field, and a line without tabs yields one field:
    // "a\tb\t" gives "a", "b", "".
    std::vector<std::string_view> out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', start);
        out.push_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
        if (tab == std::string_view::npos) return out;
        start = tab + 1;
    }
}

bool ParseSignedFile(std::string_view line, SignedFile* out) {
    const auto f = Fields(line);
    if (f.size() != 6 || f[0].size() != 1 || f[1].size() != 1) return false;
    out->cAction = f[0][0];
    out->cFolderKey = f[1][0];
    // Subfolder and name are hex-coded so their tabs or newlines cannot split the line; an odd
    // digit count cannot be bytes.
    if (f[2].size() % 2 || f[3].size() % 2) return false;
    out->sSubFolder.assign(f[2].size() / 2, '\0');
    out->sName.assign(f[3].size() / 2, '\0');
    if (!ParseHex(f[2], std::span(reinterpret_cast<uint8_t*>(out->sSubFolder.data()), out->sSubFolder.size())) ||
        !ParseHex(f[3], std::span(reinterpret_cast<uint8_t*>(out->sName.data()), out->sName.size())))
        return false;
    const auto [end, ec] = std::from_chars(f[4].data(), f[4].data() + f[4].size(), out->iSize);
    // The whole field must be decimal digits that fit iSize. "12x", an empty field or a too-large
    // value are refused.
    if (ec != std::errc() || end != f[4].data() + f[4].size() || f[4].empty()) return false;
    return ParseHex(f[5], out->hash);
}

}  // namespace

// Keeps libsodium's state type out of the header; the object holds it on the heap.
struct Sha256::State {
    crypto_hash_sha256_state s;
};

Sha256::Sha256() : m_state(std::make_unique<State>()) {
    LibraryReady();
    crypto_hash_sha256_init(&m_state->s);
}
Sha256::~Sha256() = default;

void Sha256::Add(std::span<const uint8_t> data) { crypto_hash_sha256_update(&m_state->s, data.data(), data.size()); }

Sha256Digest Sha256::Finish() {
    Sha256Digest d{};
    crypto_hash_sha256_final(&m_state->s, d.data());
    return d;
}

// Reads 64 KiB at a time. On a read error out is left unchanged and false is returned; an empty
// file yields the hash of no data.
bool Sha256OfFile(const std::string& path, Sha256Digest* out) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    Sha256 hash;
    std::vector<uint8_t> buffer(64 * 1024);
    std::size_t n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), f)) > 0) hash.Add(std::span(buffer.data(), n));
    const bool ok = !std::ferror(f);
    std::fclose(f);
    if (ok) *out = hash.Finish();
    return ok;
}

std::string HexText(std::span<const uint8_t> bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (uint8_t b : bytes) {
        // High nibble first, in lowercase: 0xAB becomes "ab", which ParseHex reads back in either
        // case.
        out += kDigits[b >> 4];
        out += kDigits[b & 15];
    }
    return out;
}

bool ParseHex(std::string_view text, std::span<uint8_t> out) {
    // The text must hold exactly two digits per output byte, so a hash of the wrong length is
    // refused rather than cut or padded.
    if (text.size() != out.size() * 2) return false;
    const auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    for (std::size_t i = 0; i < out.size(); ++i) {
        const int hi = digit(text[2 * i]), lo = digit(text[2 * i + 1]);
        if (hi < 0 || lo < 0) return false;
        out[i] = static_cast<uint8_t>(hi << 4 | lo);
    }
    return true;
}

bool MakeUpdateKeyPair(UpdatePublicKey* publicKey, UpdateSecretKey* secretKey) {
    return LibraryReady() && crypto_sign_keypair(publicKey->data(), secretKey->data()) == 0;
}

bool BuildSignedList(std::string_view package, std::span<const SignedFile> files, const UpdateSecretKey& secretKey,
                     std::vector<uint8_t>* out) {
    out->clear();
    if (!LibraryReady() || HoldsSeparator(package)) return false;
    std::string list(kListHeader);
    list += "package\t";
    list += package;
    list += '\n';
    const auto bytes = [](const std::string& text) {
        return HexText(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    };
    for (const SignedFile& f : files) {
        // A tab or newline in a one-character field would break the line format, so such a list is
        // not built.
        if (f.cAction == '\t' || f.cAction == '\n' || f.cFolderKey == '\t' || f.cFolderKey == '\n') return false;
        list += f.cAction;
        list += '\t';
        list += f.cFolderKey;
        list += '\t' + bytes(f.sSubFolder) + '\t' + bytes(f.sName) + '\t' + std::to_string(f.iSize) + '\t' +
                HexText(f.hash) + '\n';
    }
    // The first kUpdateSignatureBytes bytes are left for the signature, which crypto_sign_detached
    // computes over the list bytes that follow.
    out->resize(kUpdateSignatureBytes + list.size());
    std::copy(list.begin(), list.end(), out->begin() + kUpdateSignatureBytes);
    return crypto_sign_detached(out->data(), nullptr, reinterpret_cast<const unsigned char*>(list.data()), list.size(),
                                secretKey.data()) == 0;
}

const char* SignatureCheckText(SignatureCheck check) {
    switch (check) {
        case SignatureCheck::kOk: return "valid";
        case SignatureCheck::kNoKey: return "no public key built in";
        case SignatureCheck::kBadSignature: return "signature does not match the built-in key";
        case SignatureCheck::kMalformed: return "signed list unreadable";
        case SignatureCheck::kWrongPackage: return "signed for another package";
    }
    return "?";
}

SignatureCheck VerifySignedList(std::span<const uint8_t> file, const UpdatePublicKey& publicKey,
                                std::string_view package, std::vector<SignedFile>* out) {
    out->clear();
    // The zero-key test comes first, so a build without a key reports kNoKey before any signature
    // work.
    if (std::all_of(publicKey.begin(), publicKey.end(), [](uint8_t b) { return b == 0; }) || !LibraryReady())
        return SignatureCheck::kNoKey;
    if (file.size() < kUpdateSignatureBytes) return SignatureCheck::kBadSignature;
    const auto list = file.subspan(kUpdateSignatureBytes);
    if (crypto_sign_verify_detached(file.data(), list.data(), list.size(), publicKey.data()) != 0)
        return SignatureCheck::kBadSignature;
    // Only a list signed with the release key gets this far; it is still read strictly.
    std::string_view text(reinterpret_cast<const char*>(list.data()), list.size());
    if (text.substr(0, kListHeader.size()) != kListHeader || text.empty() || text.back() != '\n')
        return SignatureCheck::kMalformed;
    text.remove_prefix(kListHeader.size());
    bool first = true;
    while (!text.empty()) {
        // The final newline required above guarantees nl is found, so remove_prefix(nl + 1) stays
        // inside the text.
        const std::size_t nl = text.find('\n');
        const std::string_view line = text.substr(0, nl);
        text.remove_prefix(nl + 1);
        if (first) {
            first = false;
            const auto f = Fields(line);
            if (f.size() != 2 || f[0] != "package") return SignatureCheck::kMalformed;
            // A list with a valid signature is still refused when it names a different package.
            if (f[1] != package) return SignatureCheck::kWrongPackage;
            continue;
        }
        SignedFile entry;
        if (!ParseSignedFile(line, &entry)) {
            // Clearing here, together with the clear at the start, means out holds entries only
            // when kOk is returned.
            out->clear();
            return SignatureCheck::kMalformed;
        }
        out->push_back(std::move(entry));
    }
    // A header with no package line is malformed; a package line with no files is valid and yields
    // an empty list.
    return first ? SignatureCheck::kMalformed : SignatureCheck::kOk;
}
