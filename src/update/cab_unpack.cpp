/*
 * Unpacks a single cabinet into a folder through libmspack. CabReader owns the decompressor and
 * the opened cabinet and closes both when it goes. UnpackCab first walks every member, counting
 * entries and checking names and sizes, so a limit refuses the archive before any file is written.
 * Only then are the accepted members extracted, in cabinet order. The first extraction error ends
 * the run with bOk false, and files already written stay in the folder.
 */
#include <mspack.h>

#include <filesystem>
#include <vector>

#include "diag/debug_log.h"
#include "platform/paths.h"
#include "update/archive_unpack.h"
#include "update/update_paths.h"

namespace {

struct Member {
    mscabd_file* file;
    std::string path;
};

class CabReader {
public:
    // A null decompressor makes Open fail and Error report MSPACK_ERR_NOMEMORY.
    CabReader() : m_cabd(mspack_create_cab_decompressor(nullptr)) {}
    ~CabReader() {
        // The cabinet is closed through the decompressor before that decompressor is destroyed.
        if (m_cab) m_cabd->close(m_cabd, m_cab);
        if (m_cabd) mspack_destroy_cab_decompressor(m_cabd);
    }
    CabReader(const CabReader&) = delete;
    CabReader& operator=(const CabReader&) = delete;

    bool Open(const std::string& path) {
        if (!m_cabd) return false;
        m_cab = m_cabd->open(m_cabd, path.c_str());
        return m_cab != nullptr;
    }
    int Error() const { return m_cabd ? m_cabd->last_error(m_cabd) : MSPACK_ERR_NOMEMORY; }
    mscabd_cabinet* cab() const { return m_cab; }
    int Extract(mscabd_file* file, const std::string& to) { return m_cabd->extract(m_cabd, file, to.c_str()); }

private:
    mscab_decompressor* m_cabd;
    mscabd_cabinet* m_cab = nullptr;
};

// Cabinet names are ISO-8859-1 unless flagged as UTF-8; file names here are UTF-8 off Windows.
std::string MemberName(const mscabd_file* file) {
    // A member without a name becomes empty, which the member check then skips.
    std::string name = file->filename ? file->filename : "";
#if !defined(_WIN32)
    if (!(file->attribs & MSCAB_ATTRIB_UTF_NAME)) {
        std::string utf8;
        for (unsigned char c : name) {
            if (c < 0x80) {
                utf8 += static_cast<char>(c);
            } else {
                // Each byte from 0x80 up keeps its code point, written as two UTF-8 bytes; for
                // example 0xE9 becomes 0xC3 0xA9.
                utf8 += static_cast<char>(0xC0 | (c >> 6));
                utf8 += static_cast<char>(0x80 | (c & 0x3F));
            }
        }
        name = utf8;
    }
#endif
    return name;
}

}  // namespace

UnpackResult UnpackCab(const std::string& archive, const std::string& folder, const ArchiveLimits& limits,
                       const char* logName) {
    UnpackResult result;
    CabReader reader;
    if (!reader.Open(archive)) {
        DebugLog(logName, "Dist - Cabinet Error(%d):%s", reader.Error(), archive.c_str());
        return result;
    }
    // A cabinet set would need its other parts; only single cabinets are installed.
    if (reader.cab()->flags & (MSCAB_HDR_PREVCAB | MSCAB_HDR_NEXTCAB)) {
        DebugLog(logName, "Dist - Archive Refused(Cabinet Set):%s", archive.c_str());
        return result;
    }

    std::vector<Member> members;
    uint64_t total = 0;
    uint32_t count = 0;
    for (mscabd_file* f = reader.cab()->files; f; f = f->next) {
        // The count rises before the check, so the cabinet is refused when member maxEntries+1
        // appears.
        if (++count > limits.maxEntries) {
            DebugLog(logName, "Dist - Archive Refused(Entries):%u %s", count, archive.c_str());
            return result;
        }
        std::string path;
        const MemberCheck check = CheckArchiveMember(MemberName(f), f->length, limits, &total, &path, &result, logName);
        if (check == MemberCheck::kRefuseArchive) return result;
        if (check == MemberCheck::kSkip) continue;
        members.push_back({f, path});
    }

    for (const Member& m : members) {
        const std::string target = JoinPath(folder, m.path);
        std::error_code ec;
        // Errors from creating the folder or removing an old file are not checked here.
        std::filesystem::create_directories(FolderOf(target), ec);
        std::filesystem::remove(target, ec);  // a name repeated in the cabinet: the later one holds
        const int error = reader.Extract(m.file, target);
        if (error != MSPACK_ERR_OK) {
            // A partly written target is removed so the failed member leaves no file.
            std::filesystem::remove(target, ec);
            DebugLog(logName, "Dist - Cabinet Error(%d):%s", error, m.path.c_str());
            return result;
        }
        result.files.push_back(m.path);
    }
    result.bOk = true;
    return result;
}
