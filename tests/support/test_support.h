// Helpers shared by the tests: a temporary folder, byte-level fixture building and in-memory
// streams.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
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
// The file's bytes as a string.
std::string ReadFileText(const std::string& path);

// Sets the file's last-write time to whole seconds since 1970 UTC.
void SetModifiedTime(const std::string& path, int64_t seconds);

// Sets an environment variable for the object's lifetime; the old value, or its absence, comes
// back after.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::string old_;
    bool hadOld_ = false;
};

// Runs `work` on a thread of its own and waits up to `limit` for it. When it has not ended by
// then, `release` is called again and again until it does, so a test of something that could
// block fails instead of hanging; the answer is then false.
bool FinishesWithin(std::chrono::milliseconds limit, const std::function<void()>& work,
                    const std::function<void()>& release);

#if !defined(_WIN32)
// A named pipe; opening it for reading waits for a writer.
bool MakeFifo(const std::string& path);
// Lets a reader that waits in opening the pipe go on (it then reads the end of the file).
void ReleaseFifoReader(const std::string& path);
// A Unix-domain socket bound at the path (the socket itself is closed again).
bool MakeSocketFile(const std::string& path);
#endif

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

// A forked child process that runs `setUp` (taking a lock, say), tells the parent whether that
// worked and then sleeps until it is killed. The parent waits for that answer in the constructor.
class ChildProcess {
public:
    explicit ChildProcess(const std::function<bool()>& setUp);
    ~ChildProcess();  // kills and reaps a child still running
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    bool ready() const { return ready_; }  // setUp returned true
    // Kills the child with SIGKILL, as a crash would end it, and reaps it.
    void Kill();

private:
    int pid_ = -1;
    bool ready_ = false;
};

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
