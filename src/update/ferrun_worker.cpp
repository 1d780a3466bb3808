// The update worker: takes the TCP client's received messages one at a time and acts on them.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>
#include <thread>

#include "diag/debug_log.h"
#include "update/ferrun_core.h"
#include "update/install_file.h"
#include "update/update_owner.h"

namespace {

using Clock = std::chrono::steady_clock;

long long Ms(Clock::duration d) { return std::chrono::duration_cast<std::chrono::milliseconds>(d).count(); }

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

bool IsSignatureEntry(const UpdateFileEntry& e) {
    return e.cFolderKey == kSignatureFolderKey && e.sSubFolder.empty() && e.sName == kSignatureFileName;
}

int64_t FreeSpaceOf(const FerrunCore& c, const std::string& folder) {
    if (c.limits.freeSpace) return c.limits.freeSpace(folder);
    std::error_code ec;
    const auto info = std::filesystem::space(folder, ec);
    return ec ? -1 : static_cast<int64_t>(info.available);
}

// The nearest folder on the way to `folder` that exists (where its files' bytes will land).
std::string ExistingFolder(std::string folder) {
    std::error_code ec;
    while (!folder.empty() && !std::filesystem::is_directory(folder, ec)) folder = FolderOf(folder);
    return folder;
}

// Every file system the package writes to must hold the whole package, checked before anything
// is asked for (without counting what the replaced files give back).
bool RoomForPackage(FerrunCore& c, const std::vector<uint16_t>& indexes, uint64_t total) {
    std::set<std::string> checked;
    for (uint16_t i : indexes) {
        if (static_cast<int>(i) == c.sigIndex) continue;
        const std::string at = ExistingFolder(FolderOf(c.entries[i].sFullPath));
        if (at.empty() || !checked.insert(at).second) continue;
        const int64_t free = FreeSpaceOf(c, at);
        if (free >= 0 && static_cast<uint64_t>(free) < total) {
            c.Fail(kUpdateErrWriteTemp, "Dist - No Room:%llu bytes needed, %lld free in %s; nothing installed",
                   static_cast<unsigned long long>(total), static_cast<long long>(free), at.c_str());
            return false;
        }
    }
    return true;
}

// The list is complete: decide which files are needed and ask for them. Nothing is created,
// deleted or written here; false when the run has failed.
bool BuildRequests(FerrunCore& c) {
    std::vector<uint16_t> indexes;
    int64_t expected = 0;
    uint64_t total = 0;
    std::set<std::string> targets;
    c.done.assign(c.entries.size(), 0);
    for (std::size_t i = 0; i < c.entries.size() && !c.stop; ++i) {
        UpdateFileEntry& e = c.entries[i];
        if (IsSignatureEntry(e)) {
            if (c.sigIndex < 0) c.sigIndex = static_cast<int>(i);
            continue;
        }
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
                     EscapeForLog(e.sSubFolder).c_str(), EscapeForLog(e.sName).c_str());
            continue;
        }
        if (!targets.insert(full).second) {
            c.Fail(kUpdateErrInstall, "Dist - Duplicate Entry:%s; nothing installed", full.c_str());
            return false;
        }
        e.sFullPath = full;
        const LocalFile local = ExamineLocalFile(full);
        if (e.cAction == 'D') {
            // Deleting changes the installation, so it waits for a download's signed package to be complete.
            if (local.bExists && c.download) c.pendingDeletes.push_back(static_cast<int>(i));
            continue;
        }
        e.bNeeded = IsFileNeeded(e, local);
        if (!e.bNeeded) continue;
        indexes.push_back(static_cast<uint16_t>(i));
        expected += e.iSize;
        total += e.iSize;
    }
    if (c.stop) return false;
    if (!indexes.empty() || !c.pendingDeletes.empty()) {
        if (c.sigIndex < 0) {
            c.Fail(kUpdateErrInstall, "Dist - Unsigned List: the server sent no %.*s; nothing installed",
                   static_cast<int>(kSignatureFileName.size()), kSignatureFileName.data());
            return false;
        }
        const UpdateFileEntry& sig = c.entries[static_cast<std::size_t>(c.sigIndex)];
        if (sig.iSize > kMaxSignatureFileBytes) {
            c.Fail(kUpdateErrInstall, "Dist - Signature Refused(too large:%u bytes); nothing installed", sig.iSize);
            return false;
        }
        if (c.download && std::all_of(c.publicKey.begin(), c.publicKey.end(), [](uint8_t b) { return b == 0; })) {
            c.Fail(kUpdateErrInstall, "Dist - Signature Refused(%s); nothing installed",
                   SignatureCheckText(SignatureCheck::kNoKey));
            return false;
        }
        c.entries[static_cast<std::size_t>(c.sigIndex)].bNeeded = true;
        indexes.insert(indexes.begin(), static_cast<uint16_t>(c.sigIndex));  // the signature comes first
        total += sig.iSize;
    }
    if (total > c.limits.maxPackageBytes) {
        c.Fail(kUpdateErrWriteTemp, "Dist - Package Too Large:%llu bytes (at most %llu); nothing installed",
               static_cast<unsigned long long>(total), static_cast<unsigned long long>(c.limits.maxPackageBytes));
        return false;
    }
    if (c.download && !indexes.empty() && !RoomForPackage(c, indexes, total)) return false;
    c.bytesExpected = expected;
    c.filesNeeded = static_cast<int>(indexes.size());
    if (!SendRequests(c, indexes)) {
        c.failed = 1;
        return false;
    }
    c.requestsSent = true;
    if (c.download) {
        c.rate = TransferRateGuard(c.limits.minBytesPerSecond, c.limits.rateWindow);
        c.rate.Start(Clock::now());
    }
    return true;
}

// A time limit that has run out, as the log line's text; null while the run is within them.
const char* Overdue(FerrunCore& c, Clock::time_point now) {
    const FerrunLimits& l = c.limits;
    if ((!c.requestsSent || !c.download) && l.listExchange.count() > 0 && now - c.started > l.listExchange)
        return c.download ? "the file list did not arrive in time" : "the check did not end in time";
    if (l.progressIdle.count() > 0 && now - c.lastAdvance > l.progressIdle) return "no progress";
    if (c.download && c.requestsSent && c.rate.TooSlow(now)) return "download too slow";
    return nullptr;
}

// "_PAREND:": the package is complete only when it is, by name and once each.
void EndPackage(FerrunCore& c) {
    const char* early = nullptr;
    if (!c.requestsSent) early = "before the file list";
    else if (c.download && (c.tempFile || c.filesInstalled < c.filesNeeded)) early = "files missing";
    else if (!c.download && c.filesNeeded > 0) early = "no file sent";
    if (early) {
        c.Fail(kUpdateErrInstall, "Dist - Package Incomplete(%s):%d of %d", early, c.filesInstalled, c.filesNeeded);
        return;
    }
    // The signed package is complete: only now are the files it drops removed.
    for (int i : c.pendingDeletes) {
        const std::string& path = c.entries[static_cast<std::size_t>(i)].sFullPath;
        std::error_code ec;
        std::filesystem::remove(path, ec);
        if (ec) DebugLog("debug.log", "Delete Err: %s", path.c_str());
    }
    c.pendingDeletes.clear();
    c.SetState(CFerrun::kStateComplete);
}

BlockOutcome HandleBlock(FerrunCore& c, const uint8_t* block, std::size_t blockSize) {
    UpdateFrame frame;
    const FrameCheck check = ReadUpdateFrame(std::span(block, blockSize), c.largestMessage, &frame);
    if (check != FrameCheck::kOk) {
        char line[128];
        std::snprintf(line, sizeof line, "Dist - Exception Processed(Length or Header):%ld or %s...",
                      static_cast<long>(frame.length), TagText(frame.tag).c_str());
        c.warnings.Warn(line);
        return BlockOutcome::kUseless;
    }
    if (frame.tag == kTagError) {
        const int32_t number = ServerErrorNumber(frame.payload);
        DebugLog(c.logName1, "Dist - Server Error:%d", number);
        c.Error(-number);  // told before the state shows it, so a watcher of the state sees the notice
        c.SetState(CFerrun::kStateError);
        return BlockOutcome::kEnd;  // nothing the server sends after its error is taken
    }
    if (frame.tag == kTagFileList) return HandleListMessage(c, frame);
    if (frame.tag == kTagFileSave) {
        if (c.download) return HandleFilePiece(c, frame);
        // Without downloading a piece of a requested file tells that an update is due.
        const uint16_t index = frame.payload.size() >= 3 ? static_cast<uint16_t>(frame.payload[1] | frame.payload[2] << 8) : 0xFFFF;
        if (!c.requestsSent || index >= c.entries.size() || !c.entries[index].bNeeded) {
            c.warnings.Warn("Dist - Exception Processed(Length or Header):" + std::to_string(frame.length) + " or _PFSAVE:...");
            return BlockOutcome::kUseless;
        }
        c.SetState(CFerrun::kStateUpdating);
        return BlockOutcome::kEnd;
    }
    if (frame.tag == kTagPackageEnd) {
        EndPackage(c);
        return BlockOutcome::kEnd;
    }
    c.warnings.Warn("Dist - Unused Header:" + TagText(frame.tag) + "...");
    return BlockOutcome::kUseless;
}

}  // namespace

BlockOutcome HandleListMessage(FerrunCore& c, const UpdateFrame& frame) {
    FileListMessage message;
    if (c.listComplete || !ParseFileList(frame.payload, &message)) {
        c.warnings.Warn("Dist - Exception Processed(Length or Header):" + std::to_string(frame.length) + " or _PFLIST:...");
        return BlockOutcome::kUseless;
    }
    if (!c.listStarted) {
        c.listStarted = true;
        c.announcedTotal = message.iTotal;
        c.entries.reserve(message.iTotal);  // bounded by ParseFileList
    }
    // The array was sized by the announced total; a list that runs past it is not taken.
    if (c.entries.size() + message.entries.size() > c.announcedTotal) {
        c.warnings.Warn("Dist - Exception Processed(List Count):" + std::to_string(c.entries.size() + message.entries.size()) +
                        " of " + std::to_string(c.announcedTotal));
        return BlockOutcome::kUseless;
    }
    const bool empty = message.entries.empty();
    for (auto& e : message.entries) c.entries.push_back(std::move(e));
    if (!message.bLast) return empty ? BlockOutcome::kUseless : BlockOutcome::kAdvanced;
    c.listComplete = true;
    return BuildRequests(c) ? BlockOutcome::kAdvanced : BlockOutcome::kEnd;
}

void FerrunWorker(std::shared_ptr<FerrunCore> core) {
    FerrunCore& c = *core;
    c.started = c.lastAdvance = Clock::now();
    c.workerRunning = 1;
    c.SetState(CFerrun::kStateWorking);
    const std::size_t blockSize = static_cast<std::size_t>(c.socket.iRecvBlockSize());
    bool end = false;
    while (!end && !c.stop) {
        if (const char* late = Overdue(c, Clock::now())) {
            c.Fail(0, "Dist - Run Ended(%s) after %lld ms", late, Ms(Clock::now() - c.started));
            break;
        }
        const uint8_t* block = c.socket.pRecvFront();
        if (!block) {
            // Messages already received are handled before an ended connection ends the worker.
            if (c.socket.bHasEnded()) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        const BlockOutcome outcome = HandleBlock(c, block, blockSize);
        c.socket.iRecvShift();
        if (outcome == BlockOutcome::kAdvanced) c.lastAdvance = Clock::now();
        if (outcome == BlockOutcome::kEnd || c.failed) end = true;
        if (outcome == BlockOutcome::kUseless && ++c.uselessBlocks > c.limits.maxUselessBlocks) {
            c.Fail(0, "Dist - Run Ended(%d blocks that do nothing)", c.uselessBlocks);
            end = true;
        }
    }
    const int state = c.state;
    const bool finished = state == CFerrun::kStateComplete || state == CFerrun::kStateError ||
                          (!c.download && state == CFerrun::kStateUpdating);
    if (!finished && !c.failed)
        c.Fail(0, "Dist - Run Ended(%s):%d of %d", c.stop ? "stopped" : "connection ended", c.filesInstalled, c.filesNeeded);
    AbandonTempFile(c);
    c.madeFolders.RemoveEmpty();
    c.warnings.Flush();
    c.entries.clear();
    c.entries.shrink_to_fit();
    c.socket.Disconnect();
    c.Notify(kUpdateProgressNotice, kUpdateFileNotice, 0);
    DebugLog(c.logName1, "FERRUN.Thread End(DIST)");
}
