/*
 * Implements the helpers its header declares: a self-removing temporary folder, whole-file reads
 * and writes, an environment variable restored at scope exit, a watchdog that keeps releasing a
 * blocked worker, POSIX special files, shell command capture, a forked child that holds something
 * until killed, and builders for byte and bit fixtures read back through an in-memory C stream.
 * RunCommand builds on TempDir and ShellQuote. It sends standard error to a file and reads
 * standard output through a pipe, so the two never mix. ChildProcess settles its ready answer over
 * a one-byte pipe before the constructor returns. ByteBuilder and BitWriter append strictly in
 * call order, and BitWriter packs the most significant bit first.
 */
#include "support/test_support.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <future>
#include <random>
#include <stdexcept>
#include <thread>

namespace testing_support {

TempDir::TempDir() {
    std::random_device rd;
    const auto base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        // The name joins a random number and the attempt count. create_directory returns false
        // only when the name already exists, so a clash simply tries another name.
        auto candidate = base / ("tovalux-test-" + std::to_string(rd()) + std::to_string(attempt));
        if (std::filesystem::create_directory(candidate)) {
            path_ = candidate;
            return;
        }
    }
    // create_directory throws on its own for other failures, so this line is reached only after
    // all 100 names already existed.
    throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir() {
    // Every call in the destructor uses the error_code form so it never throws; a failure only
    // ends the walk early or leaves files behind.
    std::error_code ec;
    // Folders made read-only by a test must not keep their contents alive.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
    // remove_all runs even if the permission walk stopped early, and errors are dropped into ec.
    std::filesystem::remove_all(path_, ec);
}

void WriteFile(const std::string& path, const Bytes& bytes) {
    // trunc replaces any earlier content. The stream is checked only after the write, so a failed
    // open and a failed write raise the same error.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

// The characters are copied byte for byte, so embedded NULs and bytes that are not UTF-8 pass
// through unchanged.
void WriteFile(const std::string& path, std::string_view text) { WriteFile(path, Bytes(text.begin(), text.end())); }

std::string ReadFileText(const std::string& path) {
    const Bytes bytes = ReadFile(path);
    return std::string(bytes.begin(), bytes.end());
}

Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    // istreambuf_iterator copies raw bytes without skipping whitespace; an empty file gives an
    // empty vector.
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void SetModifiedTime(const std::string& path, int64_t seconds) {
    // The seconds count from the sys_clock epoch (UTC), and from_sys converts them to the
    // filesystem clock, so 0 is the epoch itself.
    const std::chrono::sys_seconds when{std::chrono::seconds{seconds}};
    std::filesystem::last_write_time(path, std::chrono::file_clock::from_sys(when));
}

ScopedEnv::ScopedEnv(const char* name, const std::string& value) : name_(name) {
    // A null from getenv means the variable was unset. The value is copied into old_ before
    // setenv, which may reuse the storage getenv pointed at.
    if (const char* old = std::getenv(name)) {
        old_ = old;
        hadOld_ = true;
    }
    setenv(name, value.c_str(), 1);
}

ScopedEnv::~ScopedEnv() {
    // Unsetting, rather than setting an empty value, is what brings back a variable that was
    // absent before.
    if (hadOld_)
        setenv(name_.c_str(), old_.c_str(), 1);
    else
        unsetenv(name_.c_str());
}

bool FinishesWithin(std::chrono::milliseconds limit, const std::function<void()>& work,
                    const std::function<void()>& release) {
    std::promise<void> ended;
    std::future<void> done = ended.get_future();
    // The lambda captures locals by reference, which is why the function always joins before it
    // returns, even after a timeout.
    std::thread worker([&] {
        work();
        ended.set_value();
    });
    // The answer is fixed by this first wait; the loop below only frees the worker. Example: limit
    // 100 ms, work ends at 250 ms; inTime is false, release runs about every 10 ms until the end,
    // and false is returned.
    const bool inTime = done.wait_for(limit) == std::future_status::ready;
    // With an empty release this loop only polls until the work ends.
    while (done.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready)
        if (release) release();
    worker.join();
    return inTime;
}

// 0600 gives the owner read and write. Any mkfifo failure, an existing path included, returns
// false.
bool MakeFifo(const std::string& path) { return ::mkfifo(path.c_str(), 0600) == 0; }

void ReleaseFifoReader(const std::string& path) {
    // Without a reader the open fails (ENXIO) and the caller tries again later.
    const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) ::close(fd);
}

bool MakeSocketFile(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path must also hold the terminating NUL, so a path of exactly sizeof sun_path characters
    // is refused.
    if (path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0) return false;
    // bind creates the socket file on disk, and that file stays after the descriptor is closed.
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return bound;
}

std::string FixturePath(std::string_view name) { return std::string(TOVALUX_FIXTURE_DIR) + "/" + std::string(name); }

std::string ShellQuote(const std::string& text) {
    std::string out = "'";
    // Each single quote becomes '\'' (close the quote, an escaped quote, reopen it). Example: it's
    // becomes 'it'\''s'.
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

CommandResult RunCommand(const std::string& command) {
    TempDir capture;
    const std::string errPath = capture.file("stderr");
    CommandResult r;
    // Standard error goes to a file in a private TempDir, which is removed on return. A popen
    // failure returns status -1 with empty out and err.
    FILE* pipe = popen((command + " 2>" + ShellQuote(errPath)).c_str(), "r");
    if (!pipe) return r;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) r.out.append(buffer, n);
    const int raw = pclose(pipe);
    // A shell ended by a signal gives -1 rather than a signal number.
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    const Bytes err = ReadFile(errPath);
    r.err.assign(err.begin(), err.end());
    return r;
}

ChildProcess::ChildProcess(const std::function<bool()>& setUp) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) throw std::runtime_error("pipe failed");
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    // Child branch: it sends its single answer, then pauses forever so that whatever setUp took
    // stays held until SIGKILL. _exit skips destructors the child inherited.
    if (pid_ == 0) {
        ::close(pipeEnds[0]);
        const char answer = setUp() ? 'y' : 'n';
        if (::write(pipeEnds[1], &answer, 1) != 1) ::_exit(1);
        for (;;) ::pause();
    }
    ::close(pipeEnds[1]);
    // The parent closed its write end first, so if the child dies before writing, read sees end of
    // file and ready_ stays false instead of blocking.
    char answer = 'n';
    ready_ = ::read(pipeEnds[0], &answer, 1) == 1 && answer == 'y';
    ::close(pipeEnds[0]);
}

ChildProcess::~ChildProcess() { Kill(); }

void ChildProcess::Kill() {
    // pid_ is -1 after a reap, so calling Kill twice, or the destructor after Kill, does nothing.
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
}

ByteBuilder& ByteBuilder::u8(uint8_t v) {
    bytes_.push_back(v);
    return *this;
}
// High byte first: 0x1234 gives 12 34, while le16 gives 34 12. The wider forms are built from
// these halves.
ByteBuilder& ByteBuilder::be16(uint16_t v) { return u8(v >> 8).u8(v & 0xFF); }
// Only the low 24 bits are written; the top byte of v is dropped.
ByteBuilder& ByteBuilder::be24(uint32_t v) { return u8((v >> 16) & 0xFF).u8((v >> 8) & 0xFF).u8(v & 0xFF); }
ByteBuilder& ByteBuilder::be32(uint32_t v) { return be16(v >> 16).be16(v & 0xFFFF); }
ByteBuilder& ByteBuilder::be64(uint64_t v) { return be32(static_cast<uint32_t>(v >> 32)).be32(static_cast<uint32_t>(v)); }
ByteBuilder& ByteBuilder::le16(uint16_t v) { return u8(v & 0xFF).u8(v >> 8); }
ByteBuilder& ByteBuilder::le32(uint32_t v) { return le16(v & 0xFFFF).le16(v >> 16); }
ByteBuilder& ByteBuilder::le64(uint64_t v) { return le32(static_cast<uint32_t>(v)).le32(static_cast<uint32_t>(v >> 32)); }
ByteBuilder& ByteBuilder::str(std::string_view s) {
    bytes_.insert(bytes_.end(), s.begin(), s.end());
    return *this;
}
ByteBuilder& ByteBuilder::raw(std::initializer_list<uint8_t> bytes) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return *this;
}
ByteBuilder& ByteBuilder::raw(const Bytes& bytes) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return *this;
}
ByteBuilder& ByteBuilder::zeros(std::size_t n) { return fill(n, 0); }
ByteBuilder& ByteBuilder::fill(std::size_t n, uint8_t v) {
    bytes_.insert(bytes_.end(), n, v);
    return *this;
}
// Writes the low n bits of v from bit n-1 down to bit 0. Higher bits are ignored, and n of 0 or
// less writes nothing.
BitWriter& BitWriter::bits(int n, uint64_t v) {
    for (int i = n - 1; i >= 0; --i) bit((v >> i) & 1);
    return *this;
}

// Exp-Golomb: width is the bit length of v+1, written as width-1 zeros and then v+1 in width bits.
// Example: v=3 gives code 4 (100), so the output is 00100; v=0 is a single 1.
BitWriter& BitWriter::ue(uint32_t v) {
    const uint64_t code = uint64_t{v} + 1;
    int width = 0;
    while ((code >> width) != 0) ++width;
    return bits(width - 1, 0).bits(width, code);
}

// Maps positive v to 2v-1 and the rest to -2v: 1→1, -1→2, 2→3, 0→0.
BitWriter& BitWriter::se(int64_t v) { return ue(static_cast<uint32_t>(v > 0 ? 2 * v - 1 : -2 * v)); }

// Works on a copy, so bytes() can be taken mid-build and more bits added later. Example: bits 101
// with the stop bit become 1011 0000, that is 0xB0.
Bytes BitWriter::bytes(bool stopBit) const {
    BitWriter copy = *this;
    if (stopBit) copy.bit(1);
    while (copy.n_ % 8) copy.bit(0);
    return copy.out_;
}

void BitWriter::bit(uint64_t b) {
    // A zeroed byte is appended whenever n_ reaches a byte boundary, so out_ holds ceil(n_/8)
    // bytes and unused trailing bits are already 0.
    if (n_ % 8 == 0) out_.push_back(0);
    // 0x80 >> (n_ % 8) picks the position inside the current byte, most significant bit first.
    if (b) out_.back() |= static_cast<uint8_t>(0x80u >> (n_ % 8));
    ++n_;
}

ByteBuilder& ByteBuilder::patchBe32(std::size_t offset, uint32_t v) {
    // at() throws out_of_range when offset+4 runs past the bytes written so far, so the patched
    // place must already exist.
    for (int i = 0; i < 4; ++i) bytes_.at(offset + i) = static_cast<uint8_t>(v >> (24 - 8 * i));
    return *this;
}
ByteBuilder& ByteBuilder::patchLe32(std::size_t offset, uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes_.at(offset + i) = static_cast<uint8_t>(v >> (8 * i));
    return *this;
}

// fmemopen reads straight from bytes_.data(), so bytes_ must stay unchanged for as long as file_
// is open.
MemFile::MemFile(Bytes bytes) : bytes_(std::move(bytes)) {
    // fmemopen refuses a zero-size buffer; an empty stream still has to read as empty.
    if (bytes_.empty()) {
        file_ = std::tmpfile();
        return;
    }
    file_ = fmemopen(bytes_.data(), bytes_.size(), "rb");
    if (!file_) throw std::runtime_error("fmemopen failed");
}

MemFile::~MemFile() {
    // file_ may be null when tmpfile failed.
    if (file_) std::fclose(file_);
}

}  // namespace testing_support
