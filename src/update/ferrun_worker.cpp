// The update worker: takes the TCP client's received messages one at a time and acts on them.
#include <cctype>
#include <filesystem>
#include <thread>

#include "diag/debug_log.h"
#include "update/ferrun_core.h"
#include "update/install_file.h"
#include "update/update_owner.h"

namespace {

// The tag as printable text for a log line.
std::string TagText(std::string_view tag) {
    std::string out;
    for (char c : tag) out += std::isprint(static_cast<unsigned char>(c)) ? c : '?';
    return out;
}

// The server's error number: decimal digits after an optional sign, at most nine of them.
int32_t ServerErrorNumber(std::span<const uint8_t> payload) {
    std::size_t i = 0;
    bool negative = false;
    if (i < payload.size() && (payload[i] == '-' || payload[i] == '+')) negative = payload[i++] == '-';
    int32_t n = 0;
    for (int digits = 0; i < payload.size() && digits < 9 && std::isdigit(payload[i]); ++i, ++digits)
        n = n * 10 + (payload[i] - '0');
    return negative ? -n : n;
}

bool SendRequests(FerrunCore& c, const std::vector<uint16_t>& indexes) {
    for (const auto& payload : BuildIndexRequests(indexes, c.messageBuffer)) {
        std::vector<uint8_t> frame;
        if (!BuildUpdateFrame(kTagFileIndex, payload, c.messageBuffer, &frame) ||
            c.socket.iQuickSend(frame.data(), static_cast<int>(frame.size())) < 0) {
            DebugLog(c.logName1, "Dist - Request Failed:%s", c.socket.LastErrorText().c_str());
            return false;
        }
    }
    return true;
}

// The list is complete: decide which files are needed and ask for them.
bool BuildRequests(FerrunCore& c) {
    std::vector<uint16_t> indexes;
    int64_t expected = 0;
    for (std::size_t i = 0; i < c.entries.size(); ++i) {
        UpdateFileEntry& e = c.entries[i];
        const std::string* folder = c.folders.Find(e.cFolderKey);
        const char* why = "unknown folder key";
        std::string full;
        bool contained = folder && BuildContainedPath(*folder, e.sSubFolder, e.sName, &full, &why);
        if (contained && CrossesLink(*folder, full)) {
            contained = false;
            why = "linked folder";
        }
        if (!contained) {
            DebugLog(c.logName1, "Dist - Refused Entry(%s):%c %c %s|%s", why, e.cAction, e.cFolderKey,
                     e.sSubFolder.c_str(), e.sName.c_str());
            continue;
        }
        e.sFullPath = full;
        std::error_code ec;
        if (!e.sSubFolder.empty() && e.cAction != 'D') std::filesystem::create_directories(FolderOf(full), ec);
        if (e.cAction == 'D') {
            std::filesystem::remove(full, ec);
            if (ec) DebugLog("debug.log", "Delete Err: %s", full.c_str());
            continue;
        }
        e.bNeeded = IsFileNeeded(e, ExamineLocalFile(full));
        if (!e.bNeeded) continue;
        indexes.push_back(static_cast<uint16_t>(i));
        expected += e.iSize;
        std::filesystem::create_directories(FolderOf(full), ec);
    }
    c.bytesExpected = expected;
    c.filesNeeded = static_cast<int>(indexes.size());
    return SendRequests(c, indexes);
}

}  // namespace

bool HandleListMessage(FerrunCore& c, const UpdateFrame& frame) {
    FileListMessage message;
    if (c.listComplete || !ParseFileList(frame.payload, &message)) {
        DebugLog(c.logName1, "Dist - Exception Processed(Length or Header):%ld or %s...", static_cast<long>(frame.length),
                 "_PFLIST:");
        return false;
    }
    if (!c.listStarted) {
        c.listStarted = true;
        c.announcedTotal = message.iTotal;
        c.entries.reserve(message.iTotal);  // bounded by ParseFileList
    }
    // The array was sized by the announced total; a list that runs past it is not taken.
    if (c.entries.size() + message.entries.size() > c.announcedTotal) {
        DebugLog(c.logName1, "Dist - Exception Processed(List Count):%u of %u", static_cast<unsigned>(c.entries.size() + message.entries.size()),
                 c.announcedTotal);
        return false;
    }
    for (auto& e : message.entries) c.entries.push_back(std::move(e));
    if (!message.bLast) return false;
    c.listComplete = true;
    return !BuildRequests(c);
}

void FerrunWorker(std::shared_ptr<FerrunCore> core) {
    FerrunCore& c = *core;
    c.workerRunning = 1;
    c.state = CFerrun::kStateWorking;
    const std::size_t blockSize = static_cast<std::size_t>(c.socket.iRecvBlockSize());
    bool end = false;
    while (!end && !c.stop) {
        const uint8_t* block = c.socket.pRecvFront();
        if (!block) {
            // Messages already received are handled before an ended connection ends the worker.
            if (c.socket.bHasEnded()) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        UpdateFrame frame;
        const FrameCheck check = ReadUpdateFrame(std::span(block, blockSize), c.largestMessage, &frame);
        if (check != FrameCheck::kOk) {
            DebugLog(c.logName1, "Dist - Exception Processed(Length or Header):%ld or %s...",
                     static_cast<long>(frame.length), TagText(frame.tag).c_str());
        } else if (frame.tag == kTagError) {
            c.state = CFerrun::kStateError;
            const int32_t number = ServerErrorNumber(frame.payload);
            DebugLog(c.logName1, "Dist - Server Error:%d", number);
            c.Error(-number);
        } else if (frame.tag == kTagFileList) {
            end = HandleListMessage(c, frame);
        } else if (frame.tag == kTagFileSave) {
            if (!c.download) {
                c.state = CFerrun::kStateUpdating;
                end = true;
            } else {
                end = HandleFilePiece(c, frame);
            }
        } else if (frame.tag == kTagPackageEnd) {
            end = true;
            // Complete only when every needed file arrived whole; otherwise the end is a failure.
            if (c.download && (c.tempFile || c.filesInstalled < c.filesNeeded)) {
                DebugLog(c.logName1, "Dist - Package Incomplete:%d of %d", c.filesInstalled, c.filesNeeded);
                c.Error(kUpdateErrInstall);
            } else {
                c.state = CFerrun::kStateComplete;
            }
        } else {
            DebugLog(c.logName2, "Dist - Unused Header:%s...", TagText(frame.tag).c_str());
        }
        c.socket.iRecvShift();
    }
    AbandonTempFile(c);
    c.entries.clear();
    c.entries.shrink_to_fit();
    c.socket.Disconnect();
    c.Notify(kUpdateProgressNotice, kUpdateFileNotice, 0);
    DebugLog(c.logName1, "FERRUN.Thread End(DIST)");
}
