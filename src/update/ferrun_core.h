// The state a CFerrun shares with its worker thread; the worker holds it by shared pointer.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "diag/debug_log.h"
#include "update/created_folders.h"
#include "update/ferrun.h"
#include "update/transfer_rate_guard.h"
#include "update/update_frame.h"
#include "update/update_list.h"
#include "update/update_log_text.h"
#include "update/update_signature.h"

struct FerrunCore {
    using Clock = std::chrono::steady_clock;

    COrvSocket socket;
    UpdateFolderTable folders;
    FerrunLimits limits;
    UpdatePublicKey publicKey{};
    char logName1[260] = "debug.log";
    char logName2[260] = "";
    RepeatedWarnings warnings{logName1};

    std::atomic<int> state{CFerrun::kStateIdle};
    std::atomic<int> stop{0};
    std::atomic<int> failed{0};
    std::atomic<int> workerRunning{0};
    int download = 0;
    int largestMessage = kUpdateRecvBlock;
    int messageBuffer = kUpdateSendBlock;
    std::string package;

    // The list as it arrives and the requests built from it.
    std::vector<UpdateFileEntry> entries;
    uint32_t announcedTotal = 0;
    bool listStarted = false;
    bool listComplete = false;
    bool requestsSent = false;
    std::atomic<int64_t> bytesExpected{0};
    std::atomic<int64_t> bytesReceived{0};
    int filesNeeded = 0;     // the needed files, the signature included
    int filesInstalled = 0;  // of them, installed (or, for the signature, verified)
    std::vector<uint8_t> done;  // per entry: installed once already

    // The signature: its entry, its bytes as they arrive, what it signs.
    int sigIndex = -1;
    std::vector<uint8_t> sigData;
    bool signatureOk = false;
    std::vector<Sha256Digest> signedHash;  // per entry, once the signature was verified
    std::vector<int> pendingDeletes;       // "D" entries, done once the signature was verified

    // The file being received.
    std::FILE* tempFile = nullptr;
    std::string tempPath;
    int tempIndex = -1;
    uint64_t tempWritten = 0;
    std::unique_ptr<Sha256> tempHash;
    CreatedFolders madeFolders;

    // Time limits and blocks that do nothing.
    Clock::time_point started;
    Clock::time_point lastAdvance;
    TransferRateGuard rate;
    int uselessBlocks = 0;

    void Notify(unsigned message, uint32_t wParam, int32_t lParam) { socket.PostNotice(message, wParam, lParam); }
    void Error(int32_t code);
    // The run failed: logs the line, tells the owner `code` (none when 0); the worker then ends.
    void Fail(int32_t code, const char* format, ...) TOVALUX_PRINTF(3, 4);
    // Sets the state, except that the server's error state is never left.
    void SetState(int value);
};

// The worker's body.
void FerrunWorker(std::shared_ptr<FerrunCore> core);

// What a handled block did for the run.
enum class BlockOutcome { kAdvanced, kUseless, kEnd };

BlockOutcome HandleListMessage(FerrunCore& core, const UpdateFrame& frame);
BlockOutcome HandleFilePiece(FerrunCore& core, const UpdateFrame& frame);
// Closes and removes a file left half received.
void AbandonTempFile(FerrunCore& core);
