// The state a CFerrun shares with its worker thread; the worker holds it by shared pointer, so a
// worker left behind after a stop that timed out never touches freed memory.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "update/ferrun.h"
#include "update/update_frame.h"
#include "update/update_list.h"

struct FerrunCore {
    COrvSocket socket;
    UpdateFolderTable folders;
    FerrunLimits limits;
    char logName1[260] = "debug.log";
    char logName2[260] = "";

    std::atomic<int> state{CFerrun::kStateIdle};
    std::atomic<int> stop{0};
    std::atomic<int> workerRunning{0};
    int download = 0;
    int largestMessage = kUpdateRecvBlock;
    int messageBuffer = kUpdateSendBlock;

    // The list as it arrives and the requests built from it.
    std::vector<UpdateFileEntry> entries;
    uint32_t announcedTotal = 0;
    bool listStarted = false;
    bool listComplete = false;
    std::atomic<int64_t> bytesExpected{0};
    std::atomic<int64_t> bytesReceived{0};
    int filesNeeded = 0;
    int filesInstalled = 0;

    // The file being received.
    std::FILE* tempFile = nullptr;
    std::string tempPath;
    int tempIndex = -1;
    uint64_t tempWritten = 0;

    void Notify(unsigned message, uint32_t wParam, int32_t lParam) { socket.PostNotice(message, wParam, lParam); }
    void Error(int32_t code);
};

// The worker's body.
void FerrunWorker(std::shared_ptr<FerrunCore> core);

// Handles one frame; true when the worker has to end.
bool HandleListMessage(FerrunCore& core, const UpdateFrame& frame);
bool HandleFilePiece(FerrunCore& core, const UpdateFrame& frame);
// Closes and removes a file left half received.
void AbandonTempFile(FerrunCore& core);
