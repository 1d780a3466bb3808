// CFerrun: the update client of one package. It asks the server for the package's file list
// ("_GSECTN:"), compares each listed file with the local one, requests the files that differ
// ("_GFNDEX:"), receives them in pieces ("_PFSAVE:") into ".bnu" files beside their targets and
// installs them: plain files, self-registering components (Windows), ZIP and cabinet archives.
// Without downloading it only finds out whether an update is due. A worker thread consumes the
// TCP client's received messages; the caller polls the state.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "update/archive_unpack.h"
#include "update/orv_socket.h"
#include "update/update_paths.h"
#include "update/update_signature.h"

class IUpdateOwner;
struct FerrunCore;

struct FerrunLimits {
    OrvSocketLimits socket;
    std::chrono::milliseconds workerStart{1000};  // wait for the worker to report that it runs
    std::chrono::milliseconds stopPause{500};     // pause after stopping the TCP client's threads
    std::chrono::milliseconds workerStop{3000};   // then wait this long for the worker (it is joined)
    ArchiveLimits archive;
    // A server cannot hold a run: the list exchange (and, without downloading, the whole check)
    // ends within `listExchange`; no block that advances the protocol for `progressIdle` ends
    // it; so does a download slower than `minBytesPerSecond` over any `rateWindow`, and more
    // than `maxUselessBlocks` blocks that do nothing (unknown tags, empty or malformed ones).
    std::chrono::milliseconds listExchange{30000};
    std::chrono::milliseconds progressIdle{30000};
    int64_t minBytesPerSecond = 4096;
    std::chrono::milliseconds rateWindow{30000};
    int maxUselessBlocks = 32;
    // The needed files of one package together, whatever the list says.
    uint64_t maxPackageBytes = 2ull << 30;
    // Free bytes of the file system holding a folder; null: asked of the file system.
    std::function<int64_t(const std::string& folder)> freeSpace;
};

class CFerrun {
public:
    // Update states.
    static constexpr int kStateIdle = 0;
    static constexpr int kStateWorking = 1;
    static constexpr int kStateUpdating = 2;  // an update is due, or files are being received
    static constexpr int kStateComplete = 3;  // the server ended the package
    static constexpr int kStateError = -1;    // the server reported an error

    // Results of iStartUpdate besides the send result.
    static constexpr int kStartNotConnected = -2;
    static constexpr int kStartNoMainFolder = -3;
    static constexpr int kStartBadRequest = -1;

    // Clears the folder table and relocates the two log names ("debug.log" and none).
    CFerrun();
    // Stops the worker if it runs and closes the connection.
    ~CFerrun();
    CFerrun(const CFerrun&) = delete;
    CFerrun& operator=(const CFerrun&) = delete;

    // Message buffer (request block), largest message (reply block), send and receive slots.
    int iSetSize(int messageBuffer, int largestMessage, int sendSlots, int receiveSlots);
    void SetLimits(const FerrunLimits& limits);
    void SetOwner(IUpdateOwner* owner);
    void SetFolders(const UpdateFolderTable& folders);
    // The key the package's signed list must verify with; all zeros (the default): none, and
    // nothing is installed.
    void SetPublicKey(const UpdatePublicKey& key);
    // Replaces the two log names (as given, not relocated); null or "" is silent.
    void SetLogNames(const char* first, const char* second);
    const char* FirstLogName() const;

    // Connects through the TCP client; 1 when connected.
    int iConnect(const char* server, int port, int checkFirst = 0);
    bool bIsConnected() const;

    // Starts the worker and sends "_GSECTN:" with the package name. -2 not connected, -3 no main
    // folder, -1 the request cannot be built (or a worker already runs), else the send result.
    int iStartUpdate(const char* package, int download);

    int iGetState() const;
    // The TCP client reports that its connection ended.
    bool bIsFinished() const;
    // The worker has ended (every message it took was handled).
    bool bWorkerEnded() const;
    // The run failed (a file not installed, a time limit, a refused list or signature, a server
    // that ended early or repeated a file); nothing further is installed and the state stays.
    bool bFailed() const;

    // Sets the stop flag, stops the TCP client's threads and joins the worker, which sees the
    // flag between blocks and between files.
    void Stop();

    // Bytes of the needed files, and of them received so far.
    int64_t llBytesExpected() const;
    int64_t llBytesReceived() const;

private:
    std::shared_ptr<FerrunCore> m_core;
    std::thread m_worker;
    std::shared_ptr<std::atomic<bool>> m_workerDone;
};
