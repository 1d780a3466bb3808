#include "store/build_media_row.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "diag/debug_log.h"
#include "platform/paths.h"
#include "platform/file_status.h"
#include "probe/io/file_io.h"
#include "probe/media_probe.h"

namespace {

constexpr const char* kRowLog = "debug.log";

// Seconds since 1970 as the row's 32-bit time field (the low 32 bits, as the format has it).
int32_t TimeField(int64_t seconds) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(seconds))); }

void FillFileTimes(const char* path, MediaRow& row) {
    int64_t modified = 0, created = 0;
    if (!FileStatusTimes(path, &modified, &created)) return;  // status unreadable: both times stay 0
    row.tModified = TimeField(modified);
    row.tCreated = TimeField(created);
}

// The full path of directory/fileName, with the folder as a row keeps it (no trailing
// separator). False when the name or the folder would not fit its field: a row that cut either
// would name another file, so such files are not indexed.
bool RowPathParts(const char* fileName, const char* directory, std::string* folder, std::string* path) {
    if (!fileName) return false;
    if (directory) {
        *folder = directory;
        if (!folder->empty() && folder->back() == kPathSeparator) folder->pop_back();
        *path = *folder + kPathSeparator + fileName;
    } else {
        folder->clear();
        *path = fileName;
    }
    if (std::strlen(fileName) >= sizeof MediaRow::sFileName || folder->size() >= sizeof MediaRow::sDirectory) {
        DebugLog(kRowLog, "Name Too Long : %s", path->c_str());
        return false;
    }
    return true;
}

}  // namespace

std::unique_ptr<MediaRow> MakeMediaRow(const char* fileName, const char* directory, int addedOrder,
                                       RowRefusal* why) {
    RowRefusal unused;
    if (!why) why = &unused;
    *why = RowRefusal::kTooLong;
    std::string folder, path;
    if (!RowPathParts(fileName, directory, &folder, &path)) return nullptr;

    // Only regular files: a pipe would hold the caller in the open until a writer came.
    *why = RowRefusal::kUnreadable;
    InputFile file(path.c_str(), OpenKind::kRegularOnly);
    if (!file) return nullptr;
    MediaProbeResult result;
    DebugLog(nullptr, "sFilePath:%s", path.c_str());
    const int code = getMediaInfo(file.get(), &result, path.c_str());
    if (code < 1) {
        DebugLog(nullptr, "Error:%s", path.c_str());
        *why = RowRefusal::kNotMedia;
        return nullptr;
    }
    *why = RowRefusal::kNone;
    DebugLog(nullptr, "sMediaType:%s", MediaTypeName(code));
    DebugLog(nullptr, "%s,%f,%lld,%lld", path.c_str(), result.dFrameRate, static_cast<long long>(result.llDataEnd),
             static_cast<long long>(result.llSize));

    auto row = std::make_unique<MediaRow>();
    std::memset(row.get(), 0, sizeof(MediaRow));
    row->iMediaType = code;
    CopyIntoField(row->sFileName, sizeof row->sFileName, fileName);
    CopyIntoField(row->sFileType, sizeof row->sFileType, result.sKind);
    if (result.pAudio) {
        CopyIntoField(row->sAudioCodec, sizeof row->sAudioCodec, result.pAudio->s_cdc);
        row->iSampleRate = result.pAudio->i_val0;
        row->iAudioBitrate = result.pAudio->i_val1;
        row->iChannels = result.pAudio->i_val2;
    }
    if (result.pVideo) {
        CopyIntoField(row->sVideoCodec, sizeof row->sVideoCodec, result.pVideo->s_cdc);
        row->iWidth = result.pVideo->i_val0;
        row->iHeight = result.pVideo->i_val1;
    }
    row->iDuration = result.iDuration;
    // All ones means the probe could not tell; the file system can.
    row->llFileSize = result.llSize == -1 ? FileSize64(path.c_str()) : result.llSize;
    row->iFileBitrate = result.iBitrate;
    const double rate100 = result.dFrameRate * 100.0;
    row->iFrameRate100 = (rate100 > -2147483648.0 && rate100 < 2147483648.0) ? static_cast<int32_t>(rate100) : 0;
    CopyIntoField(row->sDirectory, sizeof row->sDirectory, directory ? folder.c_str() : "");
    if (addedOrder >= 0) row->iAddedOrder = addedOrder;
    FillFileTimes(path.c_str(), *row);
    row->iMark = 0;
    return row;
}

int BuildMediaRow(CSectInfo& store, int box, const char* fileName, const char* directory, int addedOrder, int slot) {
    std::string folder, path;
    if (!RowPathParts(fileName, directory, &folder, &path)) return -1;
    if (slot == -1 && store.iFindRow(path, box) >= 0) return -1;
    std::unique_ptr<MediaRow> row = MakeMediaRow(fileName, directory, addedOrder);
    if (!row) return -1;
    return store.iStoreRow(box, std::move(row), slot);
}
