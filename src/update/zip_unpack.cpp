/*
 * Unpacks a zip archive into a folder with libzip in two passes. First every entry is stat'ed and
 * handed to CheckArchiveMember with a running total shared across entries, which may refuse the
 * whole archive, skip the entry or give its relative path. Only after that are the kept entries
 * written: folders are created, and files are streamed in 64 KiB pieces into fresh files. Any
 * failure removes the partial file and returns with bOk still false, while result.files keeps the
 * paths already written.
 */
#include <zip.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "diag/debug_log.h"
#include "platform/paths.h"
#include "update/archive_unpack.h"
#include "update/install_file.h"
#include "update/update_paths.h"

namespace {

// Deleters so the archive and entry handles are released on every early return; zip_discard closes
// the archive without writing anything back.
struct ZipCloser {
    void operator()(zip_t* z) const { zip_discard(z); }
};
struct ZipFileCloser {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};

// An entry that passed the checks, with the index it is reopened by and the size the archive
// declares for it.
struct Member {
    zip_uint64_t index;
    std::string path;  // relative, platform separators
    zip_uint64_t size;
    bool folder;
};

void ZipError(const std::string& archive, const char* what) {
    DebugLog("debug.log", "ExceptErr[%s: %s]", archive.c_str(), what);
}

}  // namespace

UnpackResult UnpackZip(const std::string& archive, const std::string& folder, const ArchiveLimits& limits,
                       const char* logName) {
    UnpackResult result;
    int error = 0;
    // ZIP_CHECKCONS makes libzip check the archive's consistency on open; a failure's code comes
    // back in `error` and is turned into text below.
    std::unique_ptr<zip_t, ZipCloser> zip(zip_open(archive.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error));
    if (!zip) {
        zip_error_t e;
        zip_error_init_with_code(&e, error);
        ZipError(archive, zip_error_strerror(&e));
        zip_error_fini(&e);
        return result;
    }
    const zip_int64_t count = zip_get_num_entries(zip.get(), 0);
    // A negative count is a libzip failure; too many entries refuse the archive before any entry
    // is stat'ed.
    if (count < 0 || static_cast<uint64_t>(count) > limits.maxEntries) {
        DebugLog(logName, "Dist - Archive Refused(Entries):%lld %s", static_cast<long long>(count), archive.c_str());
        return result;
    }

    // Every name and size is checked before anything is written.
    std::vector<Member> members;
    uint64_t total = 0;
    for (zip_uint64_t i = 0; i < static_cast<zip_uint64_t>(count); ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        // Both name and size must be known, since the checks and the write bound below rely on
        // them.
        if (zip_stat_index(zip.get(), i, 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME) || !(st.valid & ZIP_STAT_SIZE)) {
            ZipError(archive, zip_strerror(zip.get()));
            return result;
        }
        const std::string name = st.name;
        // A trailing slash or backslash marks a folder, which is checked with size 0 so its
        // declared size adds nothing to the total.
        const bool isFolder = !name.empty() && (name.back() == '/' || name.back() == '\\');
        std::string path;
        const MemberCheck check =
            CheckArchiveMember(name, isFolder ? 0 : st.size, limits, &total, &path, &result, logName);
        // kRefuseArchive returns before anything is written; kSkip drops only this entry.
        if (check == MemberCheck::kRefuseArchive) return result;
        if (check == MemberCheck::kSkip) continue;
        members.push_back({i, path, st.size, isFolder});
    }

    // One buffer is reused for every entry.
    std::vector<char> buffer(64 * 1024);
    for (const Member& m : members) {
        const std::string target = JoinPath(folder, m.path);
        std::error_code ec;
        if (m.folder) {
            std::filesystem::create_directories(target, ec);
            continue;
        }
        // The parent folder is made even when the archive lists no folder entry for it; an error
        // here is ignored and shows up when the file is opened.
        std::filesystem::create_directories(FolderOf(target), ec);
        std::unique_ptr<zip_file_t, ZipFileCloser> in(zip_fopen_index(zip.get(), m.index, 0));
        if (!in) {
            ZipError(archive, zip_strerror(zip.get()));
            return result;
        }
        std::FILE* out = CreateFreshFile(target);
        if (!out) {
            DebugLog("debug.log", "File Open Error for Writing : %s", target.c_str());
            return result;
        }
        uint64_t written = 0;
        bool ok = true;
        zip_int64_t n;
        // The loop stops at end of data (n == 0), at a read error (n < 0), or at the first piece
        // that takes the count past the declared size: with 100000 bytes declared, a second
        // 65536-byte piece brings written to 131072, and that piece is not written.
        while (ok && (n = zip_fread(in.get(), buffer.data(), buffer.size())) > 0) {
            written += static_cast<uint64_t>(n);
            // The declared size bounds what is written, whatever the data inflates to.
            ok = written <= m.size && std::fwrite(buffer.data(), 1, static_cast<std::size_t>(n), out) == static_cast<std::size_t>(n);
        }
        if (n < 0) {
            ZipError(archive, zip_file_strerror(in.get()));
            ok = false;
        }
        // CloseFlushed comes first so the file is always closed; an entry that yields fewer bytes
        // than declared also fails, as 80 of 100 gives written != m.size.
        ok = CloseFlushed(out) && ok && written == m.size;
        if (!ok) {
            // The cut file is removed, while files written before it stay on disk and in
            // result.files.
            std::filesystem::remove(target, ec);
            DebugLog(logName, "Dist - Archive Entry Failed:%s", m.path.c_str());
            return result;
        }
        result.files.push_back(m.path);
    }
    // Set only once every kept entry has been written.
    result.bOk = true;
    return result;
}
