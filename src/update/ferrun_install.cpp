// Receiving a file's pieces into its ".bnu" file and installing it once complete.
#include <filesystem>

#include "diag/debug_log.h"
#include "platform/paths.h"
#include "probe/io/byte_order.h"
#include "update/ferrun_core.h"
#include "update/install_file.h"
#include "update/update_owner.h"

namespace {

void Percent(FerrunCore& c) {
    const int64_t expected = c.bytesExpected;
    const int64_t received = c.bytesReceived;
    const int32_t percent = expected > 0 ? static_cast<int32_t>(received * 100 / expected) : 100;
    c.Notify(kUpdateProgressNotice, kUpdatePercentNotice, percent);
}

// Installs every file unpacked into `from` into `toFolder`; false when one could not be.
bool InstallUnpacked(FerrunCore& c, const std::string& from, const std::vector<std::string>& files,
                     const std::string& toFolder) {
    bool all = true;
    for (const std::string& rel : files) {
        const std::string source = JoinPath(from, rel);
        const std::string target = JoinPath(toFolder, rel);
        if (CrossesLink(toFolder, target)) {
            DebugLog(c.logName1, "Dist - Refused Archive Entry(linked folder):%s", rel.c_str());
            continue;
        }
        std::error_code ec;
        std::filesystem::create_directories(FolderOf(target), ec);
        if (HasExtension(target, ".exe")) EndRunningProgram(target);
        if (InstallCopy(source, target)) {
            if (IsSelfRegisteringComponent(target)) RegisterComponent(target, c.logName1);
            continue;
        }
        DebugLog("debug.log", "Copy Exception: %s->%s", source.c_str(), target.c_str());
        if (IsSelfRegisteringComponent(target)) {
            // A component in use cannot be replaced; it is registered from the temporary folder.
            const std::string aside = JoinPath(c.folders.temp, NameOf(rel));
            if (InstallCopy(source, aside)) {
                RegisterComponent(aside, c.logName1);
                continue;
            }
        }
        all = false;
    }
    return all;
}

// Unpacks an installed archive into a private folder under the temporary folder and installs
// its files beside the archive.
bool UnpackArchive(FerrunCore& c, const std::string& archive, bool cabinet) {
    if (c.folders.temp.empty()) return false;
    ScopedFolder scratch(MakePrivateFolder(c.folders.temp));
    if (scratch.path().empty()) {
        DebugLog(c.logName1, "Dist - No Unpack Folder:%s", c.folders.temp.c_str());
        return false;
    }
    const UnpackResult unpacked = cabinet ? UnpackCab(archive, scratch.path(), c.limits.archive, c.logName1)
                                          : UnpackZip(archive, scratch.path(), c.limits.archive, c.logName1);
    if (!unpacked.bOk) return false;
    return InstallUnpacked(c, scratch.path(), unpacked.files, FolderOf(archive));
}

// The last piece arrived: the file is complete. false when it could not be installed (the
// error has been reported).
bool FinishFile(FerrunCore& c) {
    UpdateFileEntry& e = c.entries[static_cast<std::size_t>(c.tempIndex)];
    const std::string temp = c.tempPath;
    const bool flushed = CloseFlushed(c.tempFile);
    c.tempFile = nullptr;
    c.tempIndex = -1;
    std::error_code ec;
    if (!flushed) {
        std::filesystem::remove(temp, ec);
        c.Error(kUpdateErrWriteTemp);
        return false;
    }
    // A file shorter than listed is never put in place.
    if (c.tempWritten != e.iSize) {
        DebugLog(c.logName1, "Dist - Size Mismatch:%llu of %u %s", static_cast<unsigned long long>(c.tempWritten),
                 e.iSize, e.sFullPath.c_str());
        std::filesystem::remove(temp, ec);
        c.Error(kUpdateErrInstall);
        return false;
    }
    const std::string& target = e.sFullPath;
    if (HasExtension(target, ".exe")) EndRunningProgram(target);
    if (!ReplaceFile(temp, target)) {
        DebugLog("debug.log", "Copy Exception: %s->%s", temp.c_str(), target.c_str());
        bool registeredAside = false;
        if (IsSelfRegisteringComponent(target)) {
            const std::string aside = JoinPath(c.folders.temp, NameOf(target));
            registeredAside = InstallCopy(temp, aside) && RegisterComponent(aside, c.logName1);
        }
        std::filesystem::remove(temp, ec);
        if (!registeredAside) {
            c.Error(kUpdateErrInstall);
            return false;
        }
        ++c.filesInstalled;
        return true;
    }
    if (IsSelfRegisteringComponent(target)) RegisterComponent(target, c.logName1);
    const bool zip = HasExtension(target, ".zip");
    const bool cab = HasExtension(target, ".cab");
    if ((zip || cab) && !UnpackArchive(c, target, cab)) {
        DebugLog(c.logName1, "Dist - Unpack Failed:%s", target.c_str());
        if (cab) std::filesystem::remove(target, ec);
        c.Error(kUpdateErrInstall);
        return false;
    }
    if (cab)
        std::filesystem::remove(target, ec);
    else
        SetModifiedTime(target, e.tModified);  // so the next comparison finds it current
    ++c.filesInstalled;
    return true;
}

}  // namespace

void AbandonTempFile(FerrunCore& c) {
    if (!c.tempFile) return;
    std::fclose(c.tempFile);
    c.tempFile = nullptr;
    c.tempIndex = -1;
    std::error_code ec;
    std::filesystem::remove(c.tempPath, ec);
    DebugLog(c.logName1, "Dist - Incomplete File Removed:%s", c.tempPath.c_str());
}

bool HandleFilePiece(FerrunCore& c, const UpdateFrame& frame) {
    ByteReader r(frame.payload);
    const uint8_t more = r.u8();
    const uint16_t index = r.le16();
    if (!r.good() || index >= c.entries.size() || !c.entries[index].bNeeded) {
        DebugLog(c.logName1, "Dist - Exception Processed(Length or Header):%ld or %s...", static_cast<long>(frame.length),
                 "_PFSAVE:");
        return false;
    }
    const auto data = frame.payload.subspan(3);
    UpdateFileEntry& e = c.entries[index];
    if (c.tempFile && c.tempIndex != index) AbandonTempFile(c);  // the server moved on mid-file
    if (!c.tempFile) {
        c.tempPath = e.sFullPath + ".bnu";
        c.tempFile = CreateFreshFile(c.tempPath);
        if (!c.tempFile) {
            DebugLog("debug.log", "File Open Error for Writing : %s", c.tempPath.c_str());
            c.Error(kUpdateErrCreateTemp);
            return true;
        }
        c.tempIndex = index;
        c.tempWritten = 0;
        c.state = CFerrun::kStateUpdating;
        c.Notify(kUpdateProgressNotice, kUpdateFileNotice, 11);
    }
    // More data than the list announced is refused before it is written.
    const bool fits = c.tempWritten + data.size() <= e.iSize;
    if (!fits || (!data.empty() && std::fwrite(data.data(), 1, data.size(), c.tempFile) != data.size())) {
        if (!fits) DebugLog(c.logName1, "Dist - File Longer Than Listed:%s", e.sFullPath.c_str());
        AbandonTempFile(c);
        c.Error(kUpdateErrWriteTemp);
        return true;
    }
    c.tempWritten += data.size();
    c.bytesReceived += static_cast<int64_t>(data.size());
    Percent(c);
    if (more != 0) return false;
    return !FinishFile(c);
}
