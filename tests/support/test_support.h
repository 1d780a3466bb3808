// Helpers shared by the tests: a temporary folder, byte-level fixture building and in-memory
// streams.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

using Bytes = std::vector<uint8_t>;

// A fresh folder under the system temporary folder, removed with everything in it at the end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::string str() const { return path_.string(); }
    // path()/name as text.
    std::string file(std::string_view name) const { return (path_ / std::string(name)).string(); }

private:
    std::filesystem::path path_;
};

void WriteFile(const std::string& path, const Bytes& bytes);
void WriteFile(const std::string& path, std::string_view text);
Bytes ReadFile(const std::string& path);

// A fixture under tests/fixtures, read whole.
std::string FixturePath(std::string_view name);

// Quotes a text for the POSIX shell.
std::string ShellQuote(const std::string& text);

// Runs a shell command; its standard output and error are captured apart.
struct CommandResult {
    int status = -1;  // the exit status, -1 when it did not exit normally
    std::string out;
    std::string err;
};
CommandResult RunCommand(const std::string& command);

// Builds binary fixtures byte by byte, so a test shows what it feeds in.
class ByteBuilder {
public:
    ByteBuilder& u8(uint8_t v);
    ByteBuilder& be16(uint16_t v);
    ByteBuilder& be24(uint32_t v);
    ByteBuilder& be32(uint32_t v);
    ByteBuilder& be64(uint64_t v);
    ByteBuilder& le16(uint16_t v);
    ByteBuilder& le32(uint32_t v);
    ByteBuilder& le64(uint64_t v);
    ByteBuilder& str(std::string_view s);  // the characters, no terminator
    ByteBuilder& raw(std::initializer_list<uint8_t> bytes);
    ByteBuilder& raw(const Bytes& bytes);
    ByteBuilder& zeros(std::size_t n);
    ByteBuilder& fill(std::size_t n, uint8_t v);
    // Writes v big- or little-endian at an earlier offset (for sizes known only later).
    ByteBuilder& patchBe32(std::size_t offset, uint32_t v);
    ByteBuilder& patchLe32(std::size_t offset, uint32_t v);
    std::size_t size() const { return bytes_.size(); }
    const Bytes& bytes() const { return bytes_; }
    operator const Bytes&() const { return bytes_; }

private:
    Bytes bytes_;
};

// Builds bit fields most significant bit first, with the Exp-Golomb codes of H.264 and HEVC
// parameter sets (headers that do not sit on byte boundaries).
class BitWriter {
public:
    BitWriter& bits(int n, uint64_t v);
    BitWriter& ue(uint32_t v);
    BitWriter& se(int64_t v);
    // The bytes, with the RBSP stop bit and zero padding when asked.
    Bytes bytes(bool stopBit = false) const;

private:
    void bit(uint64_t b);
    Bytes out_;
    std::size_t n_ = 0;
};

// A read-only C stream over a copy of the bytes (fmemopen), closed on destruction.
class MemFile {
public:
    explicit MemFile(Bytes bytes);
    ~MemFile();
    MemFile(const MemFile&) = delete;
    MemFile& operator=(const MemFile&) = delete;
    std::FILE* get() const { return file_; }

private:
    Bytes bytes_;
    std::FILE* file_ = nullptr;
};

}  // namespace testing_support
