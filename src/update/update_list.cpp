/*
 * Works through the server's file list. ParseFileList turns a list payload into entries,
 * ExamineLocalFile and IsFileNeeded decide for each entry whether it must be fetched, and
 * BuildIndexRequests packs the indexes of the needed files into request payloads that fit one send
 * block once the frame header is added.
 */
#include "update/update_list.h"

#include "probe/io/byte_order.h"
#include "platform/file_status.h"
#include "update/update_frame.h"

#include <filesystem>

bool ParseFileList(std::span<const uint8_t> payload, FileListMessage* out) {
    *out = FileListMessage{};
    ByteReader r(payload);
    const uint8_t more = r.u8();
    const uint32_t total = r.le32();
    const uint32_t count = r.le32();
    // The reader's good() is checked once, after all three header reads. The count is capped by
    // what the remaining bytes could hold at kMinListEntryBytes per entry, which keeps the reserve
    // below within bounds.
    if (!r.good() || total > kMaxUpdateFiles || count > r.remaining() / kMinListEntryBytes) return false;
    // A first byte of 0 marks the last part of the list.
    out->bLast = more == 0;
    out->iTotal = total;
    out->entries.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        UpdateFileEntry e;
        e.cAction = static_cast<char>(r.u8());
        e.cFolderKey = static_cast<char>(r.u8());
        const uint16_t subLen = r.le16();
        const uint16_t nameLen = r.le16();
        const auto sub = r.bytes(subLen);
        const auto name = r.bytes(nameLen);
        e.iSize = r.le32();
        e.tModified = r.le32();
        // Overreads and overlong texts are only caught after the whole entry has been read, and
        // any bad entry fails the whole parse.
        if (!r.good() || subLen > kMaxEntryText || nameLen > kMaxEntryText) return false;
        e.sSubFolder.assign(sub.begin(), sub.end());
        e.sName.assign(name.begin(), name.end());
        out->entries.push_back(std::move(e));
    }
    return true;
}

LocalFile ExamineLocalFile(const std::string& path) {
    LocalFile f;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        // Something that is not a file (a folder) still counts as present, so it is not replaced.
        f.bExists = std::filesystem::exists(path, ec);
        return f;
    }
    int64_t modified = 0, created = 0;
    f.bExists = true;
    f.llSize = FileSize64(path.c_str());
    // When the times cannot be read, tModified keeps its default value.
    if (FileStatusTimes(path.c_str(), &modified, &created)) f.tModified = modified;
    return f;
}

bool IsFileNeeded(const UpdateFileEntry& entry, const LocalFile& local) {
    switch (entry.cAction) {
        case 'D':
            return false;
        // Times within 59 seconds of each other count as equal: local 1000 against 1059 is equal
        // (apart -59), against 1060 it is not. The file is needed unless both the time and the
        // size match.
        case 'U': {
            if (!local.bExists) return true;
            const int64_t apart = local.tModified - static_cast<int64_t>(entry.tModified);
            const bool sameTime = apart > -60 && apart < 60;
            return !(sameTime && local.llSize == static_cast<int64_t>(entry.iSize));
        }
        case 'G':
            // The file is needed unless a local copy exists that is no older than the list entry.
            return !(local.bExists && local.tModified >= static_cast<int64_t>(entry.tModified));
        default:  // 'C' and any other letter
            return !local.bExists;
    }
}

std::vector<std::vector<uint8_t>> BuildIndexRequests(std::span<const uint16_t> indexes, int sendBlock) {
    std::vector<std::vector<uint8_t>> out;
    // One byte is kept for the flag: with sendBlock 256 the room is 242, so 121 indexes fit in
    // each message.
    const std::size_t room = static_cast<std::size_t>(sendBlock > kUpdateFrameHeader + 1 ? sendBlock - kUpdateFrameHeader - 1 : 0);
    const std::size_t perMessage = room / 2;
    std::size_t next = 0;
    if (perMessage > 0) {
        // Strictly greater, so a remainder of exactly perMessage goes into the last message. With
        // 300 indexes, two messages of 121 carry flag 1, and the last, with 58 indexes, carries
        // flag 0.
        while (indexes.size() - next > perMessage) {
            std::vector<uint8_t> payload{1};
            for (std::size_t i = 0; i < perMessage; ++i, ++next) {
                payload.push_back(static_cast<uint8_t>(indexes[next] & 0xFF));
                payload.push_back(static_cast<uint8_t>(indexes[next] >> 8));
            }
            out.push_back(std::move(payload));
        }
    }
    std::vector<uint8_t> last;
    if (next < indexes.size() && perMessage > 0) {
        last.push_back(0);
        for (; next < indexes.size(); ++next) {
            last.push_back(static_cast<uint8_t>(indexes[next] & 0xFF));
            last.push_back(static_cast<uint8_t>(indexes[next] >> 8));
        }
    }
    // An empty last entry is pushed when there are no indexes, or when perMessage is 0.
    out.push_back(std::move(last));
    return out;
}
