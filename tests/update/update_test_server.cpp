/*
 * Runs a loopback TCP server that plays the update server for the tests, with switchable
 * misbehaviour. A background thread accepts connections and starts one handler thread for each.
 * Each handler reads fixed-size request blocks and answers a package request with the package's
 * file list and an index request with the asked files in pieces, recording what was asked. Tests
 * change packages, faults, piece sizes and keys through setters that take the shared mutex;
 * handlers copy those settings at each request, so a change applies from the next request on. A
 * package's signed list is listed after its files and served at the index equal to the file count.
 */
#include "update/update_test_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <stdexcept>

namespace update_testing {

using testing_support::ByteBuilder;

namespace {

using Clock = std::chrono::steady_clock;

// Assembles four bytes from `at` as a little-endian value; the caller must leave four bytes after
// the offset.
uint32_t ReadLe32(const Bytes& b, std::size_t at) {
    return static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8 |
           static_cast<uint32_t>(b[at + 2]) << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

}  // namespace

// Binding to port 0 lets the system choose a free loopback port, read back with getsockname. A
// non-positive receiveBuffer keeps the default. Throws when the socket cannot be made, bound or
// listened on.
LoopbackListener::LoopbackListener(int backlog, int receiveBuffer) {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) throw std::runtime_error("socket");
    const int one = 1;
    setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (receiveBuffer > 0) setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    if (bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd_, backlog) != 0)
        throw std::runtime_error("bind/listen on 127.0.0.1");
    socklen_t len = sizeof address;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &len);
    port_ = ntohs(address.sin_port);
}

LoopbackListener::~LoopbackListener() { Close(); }

// Resetting fd_ to -1 makes a second Close do nothing and makes Accept return -1.
void LoopbackListener::Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
}

// Waits up to ms for a connection. A timeout, a poll error or a closed listener gives -1;
// otherwise it returns accept4's result.
int LoopbackListener::Accept(int ms) {
    pollfd p{fd_, POLLIN, 0};
    if (fd_ < 0 || poll(&p, 1, ms) <= 0) return -1;
    return accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
}

// Returns a connected socket, or closes it and returns -1 when the connection fails.
int ConnectLoopback(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Loops over partial sends. MSG_NOSIGNAL turns a closed peer into a failed send rather than a
// SIGPIPE, so callers get false and stop.
bool SendAll(int fd, const Bytes& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

// The deadline covers the whole read, not each recv: poll waits only for the time left, and quiet
// spells just loop. A closed peer or an error gives false, with out still sized n and partly zero.
bool ReceiveExactly(int fd, std::size_t n, int ms, Bytes* out) {
    out->assign(n, 0);
    std::size_t got = 0;
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (got < n) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        if (left <= 0) return false;
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
        const ssize_t r = recv(fd, out->data() + got, n - got, 0);
        if (r <= 0) return false;
        got += static_cast<std::size_t>(r);
    }
    return true;
}

void CloseFd(int fd) {
    if (fd >= 0) close(fd);
}

// The length field is written as given, so it can disagree with the payload, as with 40000 in
// Serve. The block is then zero-padded to kReplyBlock.
Bytes ReplyBlockWithLength(std::string_view tag, int32_t length, const Bytes& payload) {
    ByteBuilder b;
    b.str(tag).u8(0).le32(static_cast<uint32_t>(length)).raw(payload);
    Bytes block = b.bytes();
    block.resize(kReplyBlock, 0);
    return block;
}

Bytes ReplyBlock(std::string_view tag, const Bytes& payload) {
    return ReplyBlockWithLength(tag, static_cast<int32_t>(payload.size()), payload);
}

// The accept thread starts at construction, so connections are taken as soon as the server exists.
UpdateTestServer::UpdateTestServer() { acceptThread_ = std::thread([this] { AcceptLoop(); }); }

// stop_ ends the accept loop within one 20ms poll and makes handlers leave their loops. The accept
// thread is joined first so that no handler can be added after the swap. Handlers are joined
// outside the lock.
UpdateTestServer::~UpdateTestServer() {
    stop_ = true;
    acceptThread_.join();
    std::vector<std::thread> handlers;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        handlers.swap(handlers_);
    }
    for (auto& t : handlers) t.join();
}

// Replaces any package of the same name; its signature is built per request in Serve.
void UpdateTestServer::AddPackage(const std::string& name, const std::string& folder, std::vector<PackageFile> files) {
    std::lock_guard<std::mutex> lock(mutex_);
    packages_[name] = Package{folder, std::move(files), {}};
}

void UpdateTestServer::SetFault(ServerFault fault, std::string errorNumber) {
    std::lock_guard<std::mutex> lock(mutex_);
    fault_ = fault;
    errorNumber_ = std::move(errorNumber);
}

void UpdateTestServer::SetPieceSize(std::size_t bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    pieceSize_ = bytes;
}

void UpdateTestServer::SetEntriesPerListMessage(std::size_t entries) {
    std::lock_guard<std::mutex> lock(mutex_);
    entriesPerMessage_ = entries;
}

void UpdateTestServer::SetSigningKey(const UpdateSecretKey& key) {
    std::lock_guard<std::mutex> lock(mutex_);
    signingKey_ = key;
}

void UpdateTestServer::SetSigningFault(SigningFault fault) {
    std::lock_guard<std::mutex> lock(mutex_);
    signingFault_ = fault;
}

// An explicit size wins. Otherwise it is the source file's size, or 0 when there is no source or
// stat fails.
uint32_t UpdateTestServer::ListedSize(const Package& package, const PackageFile& f) const {
    if (f.size) return *f.size;
    struct stat st {};
    const std::string source = package.folder + "/" + f.source;
    return !f.source.empty() && stat(source.c_str(), &st) == 0 ? static_cast<uint32_t>(st.st_size) : 0;
}

// Hashes each source with SHA-256 and signs the list with the listed sizes; an entry without a
// source keeps an empty hash. No key, or kUnsigned, gives an empty result, which SendList takes as
// no signature entry. kOtherKey overwrites the copied key with a fresh one, and kWrongHash flips
// one bit of the first hash.
Bytes UpdateTestServer::SignatureOf(const std::string& name, const Package& package) {
    std::optional<UpdateSecretKey> key;
    SigningFault fault;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        key = signingKey_;
        fault = signingFault_;
    }
    if (!key || fault == SigningFault::kUnsigned) return {};
    if (fault == SigningFault::kOtherKey) {
        UpdatePublicKey otherPublic{};
        if (!MakeUpdateKeyPair(&otherPublic, &*key)) throw std::runtime_error("key pair");
    }
    std::vector<SignedFile> files;
    for (const PackageFile& f : package.files) {
        SignedFile sf{f.action, f.folderKey, f.subfolder, f.name, ListedSize(package, f), {}};
        if (!f.source.empty()) Sha256OfFile(package.folder + "/" + f.source, &sf.hash);
        files.push_back(std::move(sf));
    }
    if (fault == SigningFault::kWrongHash && !files.empty()) files[0].hash[0] ^= 1;
    std::vector<uint8_t> out;
    if (!BuildSignedList(name, files, *key, &out)) throw std::runtime_error("signing");
    return out;
}

// Repeats the block until the server stops or a send fails because the client went away.
void UpdateTestServer::SendEndlessly(int fd, const Bytes& block) {
    while (!stop_ && SendAll(fd, block)) {
    }
}

std::vector<std::string> UpdateTestServer::PackagesAsked() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return asked_;
}

std::vector<std::vector<uint16_t>> UpdateTestServer::IndexRequests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

std::vector<int> UpdateTestServer::ContinuationBytes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return continuation_;
}

// The 20ms wait lets the loop see stop_ quickly. Each handler closes its socket once Serve
// returns.
void UpdateTestServer::AcceptLoop() {
    while (!stop_) {
        const int fd = listener_.Accept(20);
        if (fd < 0) continue;
        ++connections_;
        std::lock_guard<std::mutex> lock(mutex_);
        handlers_.emplace_back([this, fd] {
            Serve(fd);
            close(fd);
        });
    }
}

// Reads exactly one kRequestBlock, polling 20ms at a time to see stop_. A closed peer or an error
// returns false, which ends the connection.
bool UpdateTestServer::ReadRequest(int fd, Bytes* block) {
    block->assign(kRequestBlock, 0);
    std::size_t got = 0;
    while (got < kRequestBlock) {
        if (stop_) return false;
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 20) <= 0) continue;
        const ssize_t r = recv(fd, block->data() + got, kRequestBlock - got, 0);
        if (r <= 0) return false;
        got += static_cast<std::size_t>(r);
    }
    return true;
}

// When signed, the list ends with a 'U' entry for the signature file, with no source, its byte
// count as size and time 0. Entries go out perMessage at a time, for example 5 at 2 per message as
// 2, 2, 1 with flags 1, 1, 0. The do-while still sends one empty final message when there are no
// entries.
bool UpdateTestServer::SendList(int fd, const Package& package) {
    std::size_t perMessage;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        perMessage = entriesPerMessage_;
    }
    std::vector<PackageFile> listed = package.files;
    if (!package.signature.empty()) {
        PackageFile sig{'U', kSignatureFolderKey, "", std::string(kSignatureFileName), ""};
        sig.size = static_cast<uint32_t>(package.signature.size());
        sig.time = 0;
        listed.push_back(sig);
    }
    const std::size_t total = listed.size();
    std::size_t next = 0;
    do {
        const std::size_t count = std::min(perMessage, total - next);
        const bool last = next + count == total;
        ByteBuilder b;
        b.u8(last ? 0 : 1).le32(static_cast<uint32_t>(total)).le32(static_cast<uint32_t>(count));
        for (std::size_t i = next; i < next + count; ++i) {
            const PackageFile& f = listed[i];
            struct stat st {};
            const std::string source = package.folder + "/" + f.source;
            const bool have = !f.source.empty() && stat(source.c_str(), &st) == 0;
            const uint32_t size = ListedSize(package, f);
            // An explicit time wins; otherwise the source's modification time is used, or 0
            // without a source.
            const uint32_t time = f.time ? *f.time : (have ? static_cast<uint32_t>(st.st_mtime) : 0);
            b.u8(static_cast<uint8_t>(f.action)).u8(static_cast<uint8_t>(f.folderKey));
            b.le16(static_cast<uint16_t>(f.subfolder.size())).le16(static_cast<uint16_t>(f.name.size()));
            b.str(f.subfolder).str(f.name).le32(size).le32(time);
        }
        if (!SendAll(fd, ReplyBlock("_PFLIST:", b.bytes()))) return false;
        next += count;
    } while (next < total);
    return true;
}

// Index files.size() serves the signature, and an index whose entry has no source sends empty
// data. Each piece is a more-follows flag, the 16-bit index and up to pieceSize bytes, and empty
// data still goes out as one final empty piece. kSlowPieces sends one byte per piece with 50ms
// pauses.
bool UpdateTestServer::SendFile(int fd, const Package& package, uint16_t index, bool firstPieceOnly) {
    std::size_t pieceSize;
    bool slow;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        pieceSize = fault_ == ServerFault::kSlowPieces ? 1 : pieceSize_;
        slow = fault_ == ServerFault::kSlowPieces;
    }
    Bytes data;
    if (index < package.files.size() && !package.files[index].source.empty())
        data = testing_support::ReadFile(package.folder + "/" + package.files[index].source);
    else if (index == package.files.size())
        data = package.signature;
    std::size_t offset = 0;
    do {
        const std::size_t n = std::min(pieceSize, data.size() - offset);
        const bool last = offset + n == data.size();
        ByteBuilder b;
        b.u8(last ? 0 : 1).le16(index).raw(Bytes(data.begin() + offset, data.begin() + offset + n));
        if (!SendAll(fd, ReplyBlock("_PFSAVE:", b.bytes()))) return false;
        if (firstPieceOnly) return true;
        if (slow) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        offset += n;
    } while (offset < data.size());
    return true;
}

// Serves requests until the client closes or the server stops. A request whose length field runs
// past the block is ignored, and fault and error number are copied once per request.
void UpdateTestServer::Serve(int fd) {
    Package package;
    bool havePackage = false;
    Bytes block;
    while (ReadRequest(fd, &block)) {
        // The tag is the first eight bytes, and the length follows the zero byte at offset 8.
        const std::string tag(block.begin(), block.begin() + 8);
        const uint32_t length = ReadLe32(block, 9);
        if (length > kRequestBlock - 13) continue;
        const Bytes payload(block.begin() + 13, block.begin() + 13 + length);
        ServerFault fault;
        std::string errorNumber;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            fault = fault_;
            errorNumber = errorNumber_;
        }
        if (tag == "_GSECTN:") {
            const std::string name(payload.begin(), payload.end());
            {
                std::lock_guard<std::mutex> lock(mutex_);
                asked_.push_back(name);
                const auto it = packages_.find(name);
                havePackage = it != packages_.end();
                if (havePackage) package = it->second;
            }
            if (havePackage) package.signature = SignatureOf(name, package);
            // kStall answers nothing but keeps reading, kTrickle sends a byte every 20ms, the
            // flood faults send blocks without end, and kEarlyEnd sends the end marker instead of
            // the list.
            if (fault == ServerFault::kStall) continue;
            if (fault == ServerFault::kTrickle) {
                while (!stop_ && SendAll(fd, Bytes{'x'})) std::this_thread::sleep_for(std::chrono::milliseconds(20));
                return;
            }
            if (fault == ServerFault::kFlood) return SendEndlessly(fd, ReplyBlock("_NOISE!:", {1, 2, 3, 4}));
            if (fault == ServerFault::kFloodEmpty) return SendEndlessly(fd, Bytes(kReplyBlock, 0));
            if (fault == ServerFault::kEarlyEnd) {
                if (!SendAll(fd, ReplyBlock("_PAREND:", {}))) return;
                continue;
            }
            if (fault == ServerFault::kErrorMessage || !havePackage) {
                const std::string number = havePackage ? errorNumber : "404";
                if (!SendAll(fd, ReplyBlock("_PERMSG:", Bytes(number.begin(), number.end())))) return;
                continue;
            }
            if (fault == ServerFault::kMalformedFirst) {
                // An unknown tag and a _PFLIST: block whose length cannot fit go out before the
                // real list.
                if (!SendAll(fd, ReplyBlock("_BOGUS!:", {1, 2, 3, 4})) ||
                    !SendAll(fd, ReplyBlockWithLength("_PFLIST:", 40000, {})))
                    return;
            }
            if (!SendList(fd, package)) return;
            if (fault == ServerFault::kCloseAfterList) return;
        } else if (tag == "_GFNDEX:") {
            // Byte 0 is the continuation flag and the rest are 16-bit little-endian indexes, with
            // an odd trailing byte dropped. Both are recorded even without a package.
            std::vector<uint16_t> indexes;
            for (std::size_t i = 1; i + 1 < payload.size(); i += 2)
                indexes.push_back(static_cast<uint16_t>(payload[i] | payload[i + 1] << 8));
            const int cont = payload.empty() ? -1 : payload[0];
            {
                std::lock_guard<std::mutex> lock(mutex_);
                requests_.push_back(indexes);
                continuation_.push_back(cont);
            }
            if (!havePackage) continue;
            const uint16_t sigIndex = static_cast<uint16_t>(package.files.size());
            if (fault == ServerFault::kErrorThenFiles &&
                !SendAll(fd, ReplyBlock("_PERMSG:", Bytes(errorNumber.begin(), errorNumber.end()))))
                return;
            if (fault == ServerFault::kRepeatFile) {
                // The signature, then the first other file twice and nothing else.
                std::vector<uint16_t> twice;
                for (uint16_t index : indexes)
                    if (index == sigIndex) twice.push_back(index);
                for (uint16_t index : indexes)
                    if (index != sigIndex) {
                        twice.insert(twice.end(), {index, index});
                        break;
                    }
                indexes = twice;
            }
            if (fault == ServerFault::kFileBeforeSignature)
                std::stable_partition(indexes.begin(), indexes.end(), [sigIndex](uint16_t i) { return i != sigIndex; });
            for (uint16_t index : indexes) {
                // kCloseMidFile sends only the first piece of the first non-signature file, then
                // closes.
                const bool cut = fault == ServerFault::kCloseMidFile && index != sigIndex;
                if (!SendFile(fd, package, index, cut)) return;
                if (cut) return;
            }
            // The end marker follows only a request whose continuation byte is not 1, so a batch
            // split over several requests gets one marker after its last part.
            if (cont != 1 && !SendAll(fd, ReplyBlock("_PAREND:", {}))) return;
        }
    }
}

}  // namespace update_testing
