// A test update server on 127.0.0.1 (an ephemeral port): it serves packages from folders over the
// update protocol, can be told to misbehave in the ways a real server or network might, and
// records what the client asked. Also the plain loopback socket helpers the client tests use.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "support/test_support.h"
#include "update/update_signature.h"

namespace update_testing {

using testing_support::Bytes;

inline constexpr std::size_t kRequestBlock = 256;
inline constexpr std::size_t kReplyBlock = 32768;
inline constexpr std::size_t kMaxPieceData = kReplyBlock - 13 - 3;

// A listening socket on 127.0.0.1 with an ephemeral port. A receive buffer above 0 is set
// before listening (accepted connections take it over).
class LoopbackListener {
public:
    explicit LoopbackListener(int backlog = 16, int receiveBuffer = 0);
    ~LoopbackListener();
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;
    int port() const { return port_; }
    // One connection, waiting up to `ms`; -1 when none came.
    int Accept(int ms);
    void Close();

private:
    int fd_ = -1;
    int port_ = 0;
};

// A plain blocking connection to 127.0.0.1:port; -1 on failure.
int ConnectLoopback(int port);
bool SendAll(int fd, const Bytes& bytes);
// Reads exactly n bytes within `ms` in all; false on close, error or time out.
bool ReceiveExactly(int fd, std::size_t n, int ms, Bytes* out);
void CloseFd(int fd);

// A reply block: tag, zero byte, the length, the payload, zeros up to 32,768 bytes.
Bytes ReplyBlock(std::string_view tag, const Bytes& payload);
// The same with a length field that need not match the payload (for malformed frames).
Bytes ReplyBlockWithLength(std::string_view tag, int32_t length, const Bytes& payload);

// One file of a package: served from `source` under the package folder; its size and time in
// the list are the file's own unless given.
struct PackageFile {
    char action = 'U';
    char folderKey = 'M';
    std::string subfolder;
    std::string name;
    std::string source;
    std::optional<uint32_t> size = std::nullopt;
    std::optional<uint32_t> time = std::nullopt;
};

enum class ServerFault {
    kNone,
    kErrorMessage,    // answers "_GSECTN:" with "_PERMSG:" and the error number
    kMalformedFirst,  // sends an unknown tag and an oversized length before the list
    kCloseAfterList,  // closes the connection once the list is sent
    kCloseMidFile,    // sends the first piece of the first requested file (after the signature), then closes
    kStall,           // reads the request and never answers
    kTrickle,         // answers "_GSECTN:" with one byte every 20 ms, never a whole block
    kFlood,           // answers "_GSECTN:" with blocks of an unknown tag, without end
    kFloodEmpty,      // the same with blocks of zeros
    kEarlyEnd,        // answers "_GSECTN:" with "_PAREND:" alone
    kRepeatFile,      // sends the signature, the first requested file twice, no other, then "_PAREND:"
    kErrorThenFiles,  // answers the request with "_PERMSG:", then every file and "_PAREND:" at once
    kSlowPieces,      // sends the files in pieces of one byte, 50 ms apart
    kFileBeforeSignature,  // sends the other requested files before the signature
};

// How the server signs its lists.
enum class SigningFault {
    kNone,       // "update.sig" listed last, signed with the server's key
    kUnsigned,   // no "update.sig": a server of the old kind
    kOtherKey,   // signed with a key the client does not know
    kWrongHash,  // signed, but the first file's hash in it is not the served file's
};

class UpdateTestServer {
public:
    UpdateTestServer();
    ~UpdateTestServer();
    UpdateTestServer(const UpdateTestServer&) = delete;
    UpdateTestServer& operator=(const UpdateTestServer&) = delete;

    int port() const { return listener_.port(); }
    void AddPackage(const std::string& name, const std::string& folder, std::vector<PackageFile> files);
    void SetFault(ServerFault fault, std::string errorNumber = "17");
    void SetPieceSize(std::size_t bytes);
    void SetEntriesPerListMessage(std::size_t entries);
    // Lists are signed with this key once it is set (and not at all before).
    void SetSigningKey(const UpdateSecretKey& key);
    void SetSigningFault(SigningFault fault);

    // What the server saw, in order.
    std::vector<std::string> PackagesAsked() const;
    // The indexes of each "_GFNDEX:" message, and its continuation byte (-1 for an empty one).
    std::vector<std::vector<uint16_t>> IndexRequests() const;
    std::vector<int> ContinuationBytes() const;
    int Connections() const { return connections_.load(); }

private:
    struct Package {
        std::string folder;
        std::vector<PackageFile> files;
        Bytes signature;  // served as the file after the listed ones; empty: not listed
    };

    void AcceptLoop();
    void Serve(int fd);
    bool SendList(int fd, const Package& package);
    // Sends the file's pieces; with `firstPieceOnly` only the first. false when sending failed.
    bool SendFile(int fd, const Package& package, uint16_t index, bool firstPieceOnly);
    // Reads one request block, watching the stop flag; false when the client closed.
    bool ReadRequest(int fd, Bytes* block);
    // The package's "update.sig" as the signing settings make it (empty: none).
    Bytes SignatureOf(const std::string& name, const Package& package);
    uint32_t ListedSize(const Package& package, const PackageFile& f) const;
    // Sends the block again and again until the client goes or the server stops.
    void SendEndlessly(int fd, const Bytes& block);

    LoopbackListener listener_;
    std::atomic<bool> stop_{false};
    std::atomic<int> connections_{0};
    std::thread acceptThread_;
    mutable std::mutex mutex_;
    std::vector<std::thread> handlers_;
    std::map<std::string, Package> packages_;
    ServerFault fault_ = ServerFault::kNone;
    std::string errorNumber_ = "17";
    std::size_t pieceSize_ = kMaxPieceData;
    std::size_t entriesPerMessage_ = 1000;
    std::optional<UpdateSecretKey> signingKey_;
    SigningFault signingFault_ = SigningFault::kNone;
    std::vector<std::string> asked_;
    std::vector<std::vector<uint16_t>> requests_;
    std::vector<int> continuation_;
};

}  // namespace update_testing
