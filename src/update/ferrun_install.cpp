// Receiving a file's pieces into its ".bnu" file and installing it once complete.
#include <filesystem>
#include <unordered_map>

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
        if (c.stop) return false;
        const std::string source = JoinPath(from, rel);
        const std::string target = JoinPath(toFolder, rel);
        if (CrossesLink(toFolder, target)) {
            DebugLog(c.logName1, "Dist - Refused Archive Entry(linked folder):%s", rel.c_str());
            continue;
        }
        c.madeFolders.Make(FolderOf(target));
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
    const Sha256Digest hash = c.tempHash->Finish();
    c.tempHash.reset();
    std::error_code ec;
    if (!flushed) {
        std::filesystem::remove(temp, ec);
        c.Fail(kUpdateErrWriteTemp, "Dist - Write Failed:%s", temp.c_str());
        return false;
    }
    // A file shorter than listed is never put in place.
    if (c.tempWritten != e.iSize) {
        std::filesystem::remove(temp, ec);
        c.Fail(kUpdateErrInstall, "Dist - Size Mismatch:%llu of %u %s", static_cast<unsigned long long>(c.tempWritten),
               e.iSize, e.sFullPath.c_str());
        return false;
    }
    // Nor is one that is not the file the release signed.
    if (hash != c.signedHash[static_cast<std::size_t>(&e - c.entries.data())]) {
        std::filesystem::remove(temp, ec);
        c.Fail(kUpdateErrInstall, "Dist - Hash Mismatch:%s is not the signed file; not installed", e.sFullPath.c_str());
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
            c.Fail(kUpdateErrInstall, "Dist - Not Installed:%s", target.c_str());
            return false;
        }
        ++c.filesInstalled;
        return true;
    }
    if (IsSelfRegisteringComponent(target)) RegisterComponent(target, c.logName1);
    const bool zip = HasExtension(target, ".zip");
    const bool cab = HasExtension(target, ".cab");
    if ((zip || cab) && !UnpackArchive(c, target, cab)) {
        if (cab) std::filesystem::remove(target, ec);
        c.Fail(kUpdateErrInstall, "Dist - Unpack Failed:%s", target.c_str());
        return false;
    }
    if (cab)
        std::filesystem::remove(target, ec);
    else
        SetModifiedTime(target, e.tModified);  // so the next comparison finds it current
    ++c.filesInstalled;
    return true;
}

// Every entry of the list must be in the signed list as it was sent: same action, folder, name
// and size. The signed hashes are kept for the files as they arrive.
bool MatchSignedList(FerrunCore& c, const std::vector<SignedFile>& signedFiles) {
    // Looked up by a key of all the compared fields, so a list of 65,536 files is matched at once.
    const auto key = [](char action, char folder, const std::string& sub, const std::string& name, uint32_t size) {
        std::string k{action, folder};
        k += sub;
        k += '\0';
        k += name;
        k += '\0';
        k += std::to_string(size);
        return k;
    };
    std::unordered_map<std::string, const SignedFile*> byKey;
    for (const SignedFile& f : signedFiles) byKey.emplace(key(f.cAction, f.cFolderKey, f.sSubFolder, f.sName, f.iSize), &f);
    c.signedHash.assign(c.entries.size(), Sha256Digest{});
    for (std::size_t i = 0; i < c.entries.size(); ++i) {
        if (static_cast<int>(i) == c.sigIndex) continue;
        const UpdateFileEntry& e = c.entries[i];
        const auto found = byKey.find(key(e.cAction, e.cFolderKey, e.sSubFolder, e.sName, e.iSize));
        if (found == byKey.end()) {
            c.Fail(kUpdateErrInstall, "Dist - Signature Refused(entry not signed:%c %c %s|%s); nothing installed", e.cAction,
                   e.cFolderKey, EscapeForLog(e.sSubFolder).c_str(), EscapeForLog(e.sName).c_str());
            return false;
        }
        c.signedHash[i] = found->second->hash;
    }
    return true;
}

// A piece of "update.sig", kept in memory; once whole it is verified, and only then does the
// run install anything.
BlockOutcome ReceiveSignature(FerrunCore& c, bool more, std::span<const uint8_t> data) {
    const UpdateFileEntry& e = c.entries[static_cast<std::size_t>(c.sigIndex)];
    if (c.sigData.size() + data.size() > e.iSize) {
        c.Fail(kUpdateErrInstall, "Dist - Signature Refused(longer than listed); nothing installed");
        return BlockOutcome::kEnd;
    }
    c.sigData.insert(c.sigData.end(), data.begin(), data.end());
    c.rate.Add(static_cast<int64_t>(data.size()));
    c.SetState(CFerrun::kStateUpdating);
    if (more) return data.empty() ? BlockOutcome::kUseless : BlockOutcome::kAdvanced;
    std::vector<SignedFile> signedFiles;
    const SignatureCheck check =
        c.sigData.size() != e.iSize ? SignatureCheck::kBadSignature : VerifySignedList(c.sigData, c.publicKey, c.package, &signedFiles);
    c.sigData.clear();
    c.sigData.shrink_to_fit();
    if (check != SignatureCheck::kOk) {
        c.Fail(kUpdateErrInstall, "Dist - Signature Refused(%s); nothing installed", SignatureCheckText(check));
        return BlockOutcome::kEnd;
    }
    if (!MatchSignedList(c, signedFiles)) return BlockOutcome::kEnd;
    c.signatureOk = true;
    c.done[static_cast<std::size_t>(c.sigIndex)] = 1;
    ++c.filesInstalled;
    DebugLog(c.logName1, "Dist - Signature Verified:%s", c.package.c_str());
    return BlockOutcome::kAdvanced;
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

BlockOutcome HandleFilePiece(FerrunCore& c, const UpdateFrame& frame) {
    ByteReader r(frame.payload);
    const uint8_t more = r.u8();
    const uint16_t index = r.le16();
    if (!r.good() || index >= c.entries.size() || !c.entries[index].bNeeded) {
        c.warnings.Warn("Dist - Exception Processed(Length or Header):" + std::to_string(frame.length) + " or _PFSAVE:...");
        return BlockOutcome::kUseless;
    }
    const auto data = frame.payload.subspan(3);
    UpdateFileEntry& e = c.entries[index];
    if (c.done[index]) {
        c.Fail(kUpdateErrInstall, "Dist - Repeated File:%s; the run is not complete",
               static_cast<int>(index) == c.sigIndex ? "update.sig" : e.sFullPath.c_str());
        return BlockOutcome::kEnd;
    }
    if (static_cast<int>(index) == c.sigIndex) return ReceiveSignature(c, more != 0, data);
    if (!c.signatureOk) {
        c.Fail(kUpdateErrInstall, "Dist - Signature Refused(a file came before it); nothing installed");
        return BlockOutcome::kEnd;
    }
    if (c.tempFile && c.tempIndex != index) {
        c.Fail(kUpdateErrInstall, "Dist - File Interrupted:%s", c.entries[static_cast<std::size_t>(c.tempIndex)].sFullPath.c_str());
        return BlockOutcome::kEnd;
    }
    if (!c.tempFile) {
        c.tempPath = e.sFullPath + ".bnu";
        c.madeFolders.Make(FolderOf(e.sFullPath));
        c.tempFile = CreateFreshFile(c.tempPath);
        if (!c.tempFile) {
            DebugLog("debug.log", "File Open Error for Writing : %s", c.tempPath.c_str());
            c.Fail(kUpdateErrCreateTemp, "Dist - Not Installed:%s", e.sFullPath.c_str());
            return BlockOutcome::kEnd;
        }
        c.tempIndex = index;
        c.tempWritten = 0;
        c.tempHash = std::make_unique<Sha256>();
        c.SetState(CFerrun::kStateUpdating);
        c.Notify(kUpdateProgressNotice, kUpdateFileNotice, 11);
    }
    // More data than the list announced is refused before it is written.
    const bool fits = c.tempWritten + data.size() <= e.iSize;
    if (!fits || (!data.empty() && std::fwrite(data.data(), 1, data.size(), c.tempFile) != data.size())) {
        AbandonTempFile(c);
        c.Fail(kUpdateErrWriteTemp, fits ? "Dist - Write Failed:%s" : "Dist - File Longer Than Listed:%s", e.sFullPath.c_str());
        return BlockOutcome::kEnd;
    }
    c.tempHash->Add(data);
    c.tempWritten += data.size();
    c.bytesReceived += static_cast<int64_t>(data.size());
    c.rate.Add(static_cast<int64_t>(data.size()));
    Percent(c);
    if (more != 0) return data.empty() ? BlockOutcome::kUseless : BlockOutcome::kAdvanced;
    if (!FinishFile(c)) return BlockOutcome::kEnd;
    c.done[index] = 1;
    // Installing (unpacking an archive, say) is the client's own time, not the server's: the
    // rate is judged afresh from here. The signed list bounds how often this can happen.
    c.rate.Start(std::chrono::steady_clock::now());
    return BlockOutcome::kAdvanced;
}
