/*
 * Decides a media file's kind and hands the open stream to that kind's parser. getMediaType first
 * tries the kind the extension names (getMediaTypeOne), then the other kinds in a fixed order
 * (getMediaTypeAll). Each trial starts after any leading ID3v2 tag, looks at the next 128 bytes,
 * and restores the stream's position on return. getMediaInfo then seeks past the tag, fills the
 * length fields and dispatches on the returned kind text. That pointer comes from the table Kind
 * reads, so pointer equality picks the parser.
 */
#include "probe/media_probe.h"

#include <array>
#include <cstring>
#include <string_view>

#include "diag/debug_log.h"
#include "platform/paths.h"
#include "probe/containers/asf_parser.h"
#include "probe/containers/avi_parser.h"
#include "probe/io/byte_order.h"
#include "probe/io/file_io.h"
#include "probe/containers/flv_parser.h"
#include "probe/containers/mkv_parser.h"
#include "probe/containers/mpeg_audio.h"
#include "probe/containers/mpeg_ps_parser.h"
#include "probe/containers/mpeg_ts_parser.h"
#include "probe/containers/ogg_parser.h"
#include "probe/containers/quicktime_parser.h"

namespace {

// Diagnostic lines of the probe name no log, so they are silent.
constexpr const char* kProbeLog = nullptr;
// The head examined by the kind tests, separate from the reading layer's own head size.
constexpr std::size_t kHeadBytes = 128;

// Every kind this file returns comes from here, which is what lets getMediaInfo compare kinds by
// pointer.
const char* Kind(int index) { return kMediaKindTexts[index]; }

// The state both kind tests start from: tag skipped, first 128 bytes read, a trial result.
struct KindTrial {
    // Kept only when all 128 bytes were read, so a short file cannot match on a partial signature.
    std::array<uint8_t, kHeadBytes> head{};
    bool haveHead = false;
    MediaProbeResult trial;

    // The head is read at the tag's end, not at 0, and the stream is left at the tag for the
    // parsers that RunMp3 and RunMpg start.
    explicit KindTrial(std::FILE* file) {
        const int tag = getID3v2Size(file);
        trial.iTagLength = tag;
        trial.llFileLength = FileLength64(file);
        haveHead = ReadAt(file, tag, head) == kHeadBytes;
        FileSeek64(file, tag);
    }
    std::string_view text() const {
        return haveHead ? std::string_view(reinterpret_cast<const char*>(head.data()), head.size()) : std::string_view();
    }
    bool startsWith(std::string_view sig) const { return haveHead && text().substr(0, sig.size()) == sig; }
    bool contains(std::string_view needle) const { return haveHead && text().find(needle) != std::string_view::npos; }
    const char* oggKind() const { return contains("video") ? Kind(kMediaOgm) : Kind(kMediaOgg); }
};

// KindTrial left the stream at the tag, so the query begins 128 bytes past it. The guard undoes
// both the seek and whatever the query reads.
bool AsfHas(std::FILE* file, int query) {
    // The search starts where the 128-byte head read ended.
    PositionGuard guard(file);
    const int64_t here = FileTell64(file);
    FileSeek64(file, here + static_cast<int64_t>(kHeadBytes));
    uint32_t out = 0;
    return AsfStreamQuery(file, &out, query, true) == 1;
}

bool EqualsIgnoringCase(std::string_view a, const char* b) { return EqualsNoCase(a, b); }

constexpr const char* kAtomTypes[] = {
    "ftyp", "mdat", "free", "skip", "wide", "moov", "trak", "clip", "matt", "edts", "tref", "mdia", "minf", "dinf",
    "udta", "stbl", "cmov", "rmra", "rmda", "gmhd", "play", "WLOC", "LOOP", "SelO", "AllF", "name", "MCPS", "@PRM",
    "@PRQ", "cmvd", "dcom", "rdrf", "url ", "alis", "rsrc", "rmqu", "rmcs", "rmvc", "rmcd", "rmdr", "rmla", "stsd",
    "stts", "stss", "stsc", "stsz", "stco", "dref", "gmin", "smhd", "vmhd", "hdlr", "mdhd", "pnot", "crgn", "load",
    "tmcd", "chap", "sync", "scpt", "ssrc", "elst", "kmat", "ctab", "mvhd", "tkhd", "meta", "nsav", "ctyp", "pano",
    "imgt", "FXTC", "PrmA", "code"};

constexpr const char* kUserDataTypes[] = {"cpy", "day", "dir", "ed1", "ed2", "ed3", "ed4", "ed5", "ed6", "ed7",
                                          "ed8", "ed9", "fmt", "inf", "prd", "prf", "req", "src", "wrt", "nam",
                                          "cmt", "wrn", "hst", "mak", "mod", "PRD", "swr", "aut", "ART", "trk",
                                          "alb", "com", "gen", "ope", "url", "enc"};

}  // namespace

// A path without a dot gives 0 and an unknown extension gives -1; a null path also gives -1.
// Indexes 1 to 15 match the kind texts themselves, and the aliases map other extensions onto those
// same indexes.
int getExtIndex(const char* path) {
    if (!path) return -1;
    const std::string_view p = path;
    const std::size_t dot = p.rfind('.');
    if (dot == std::string_view::npos) return 0;
    const std::string_view ext = p.substr(dot + 1);
    for (int i = 1; i <= 15; ++i)
        if (EqualsIgnoringCase(ext, Kind(i))) return i;
    struct Alias {
        const char* ext;
        int index;
    };
    constexpr Alias kAliases[] = {{"mpeg", 5},  {"vob", 5},  {"mp2", 1},  {"k3g", 12}, {"skm", 12},
                                  {"3gp", 12},  {"mts", 15}, {"ts", 15},  {"tp", 15},  {"m2ts", 15},
                                  {"webm", 8},  {"mka", 8},  {"opus", 2}, {"oga", 2},  {"m4b", 10}};
    for (const Alias& a : kAliases)
        if (EqualsIgnoringCase(ext, a.ext)) return a.index;
    return -1;
}

// The first byte of the size field must be zero and the type is read from bytes 4 to 7, so the
// buffer needs at least 8 bytes. When byte 4 is 0xA9, only the three bytes after it are compared
// against the user-data names.
int IsAtom(const uint8_t* buffer) {
    if (!buffer || buffer[0] != 0) return 0;
    const std::string_view type(reinterpret_cast<const char*>(buffer + 4), 4);
    for (const char* t : kAtomTypes)
        if (type == t) return 1;
    if (buffer[4] == 0xA9) {
        const std::string_view rest = type.substr(1);
        for (const char* t : kUserDataTypes)
            if (rest == t) return 1;
    }
    return 0;
}

// The result is where the media data begins: the size field in bytes 6 to 9 plus the 10-byte
// header. With no tag, or fewer than 10 bytes, the stream is rewound to 0 and 0 is returned.
int getID3v2Size(std::FILE* file) {
    if (!file) return 0;
    uint8_t header[10];
    if (ReadAt(file, 0, header) < sizeof header) {
        FileSeek64(file, 0);
        return 0;
    }
    if (std::memcmp(header, "ID3", 3) != 0) {
        FileSeek64(file, 0);
        return 0;
    }
    return static_cast<int>(ReadBigEndian(header + 6, 4, true)) + 10;
}

// Accepts only the kind named by index; a null result sends getMediaType on to getMediaTypeAll
// with the same index.
const char* getMediaTypeOne(std::FILE* file, int index) {
    if (!file) return nullptr;
    PositionGuard guard(file);
    KindTrial t(file);
    DebugLog(kProbeLog, "getMediaTypeOne:%d", index);
    const char* kind = nullptr;
    // A file shorter than 128 bytes after its tag has no kind; transport streams are taken unseen.
    if (!t.haveHead && index != kMediaMts) index = 0;
    switch (index) {
        case kMediaMp3:
            // A file named as MP3 that is really Ogg, WMA or MP4 is not claimed here. For example,
            // a .mp3 starting with "OggS" returns null, and getMediaTypeAll then returns the Ogg
            // kind. Each nested call has its own guard and trial.
            if (getMediaTypeOne(file, kMediaOgg) || getMediaTypeOne(file, kMediaWma) || getMediaTypeOne(file, kMediaM4a))
                break;
            if (RunMp3(file, &t.trial, true, 0) == 1) kind = Kind(kMediaMp3);
            break;
        case kMediaOgg:
        case kMediaOgm:
            if (t.startsWith("OggS")) kind = t.oggKind();
            break;
        case kMediaWma:
            if (t.haveHead && AsfHas(file, SPVAL_HAS_AUDIO)) kind = Kind(kMediaWma);
            break;
        case kMediaWmv:
            if (t.haveHead && AsfHas(file, SPVAL_HAS_VIDEO)) kind = Kind(kMediaWmv);
            break;
        case kMediaMpg:
            if (RunMpg(file, &t.trial, true) == 1) kind = Kind(kMediaMpg);
            break;
        case kMediaAvi:
            if (t.startsWith("RIFF")) kind = Kind(kMediaAvi);
            break;
        case kMediaMkv:
            // The names may appear anywhere in the 128 bytes, not only at the start.
            if (t.contains("matroska") || t.contains("webm")) kind = Kind(kMediaMkv);
            break;
        case kMediaAsf:
            // Video wins over audio, so a file with both is reported as WMV.
            if (t.haveHead && AsfHas(file, SPVAL_HAS_VIDEO))
                kind = Kind(kMediaWmv);
            else if (t.haveHead && AsfHas(file, SPVAL_HAS_AUDIO))
                kind = Kind(kMediaWma);
            break;
        case kMediaM4a:
        case kMediaM4v:
        case kMediaMp4:
        // All four extensions give the same kind; getMediaInfo later tells M4V from M4A by whether
        // the parser found video.
        case kMediaMov: {
            const int atom = t.haveHead ? IsAtom(t.head.data()) : 0;
            DebugLog(kProbeLog, "IsAtom:%d", atom);
            if (atom == 1) kind = Kind(kMediaM4a);
            break;
        }
        case kMediaFlv:
            if (t.startsWith("FLV")) kind = Kind(kMediaFlv);
            break;
        case kMediaMts:
            kind = Kind(kMediaMts);
            break;
        default:
            break;
    }
    DebugLog(kProbeLog, "psType:%s", kind ? kind : "");
    return kind;
}

// Skips each test that getMediaTypeOne has already run for this index. With index -1 every test
// runs, in this order.
const char* getMediaTypeAll(std::FILE* file, int index) {
    if (!file) return nullptr;
    PositionGuard guard(file);
    KindTrial t(file);
    // A file shorter than 128 bytes after its tag has no kind.
    if (!t.haveHead) return nullptr;
    if (index != kMediaAvi && t.startsWith("RIFF")) return Kind(kMediaAvi);
    if (index != kMediaFlv && t.startsWith("FLV")) return Kind(kMediaFlv);
    if (index != kMediaOgg && index != kMediaOgm && t.startsWith("OggS")) return t.oggKind();
    if (index != kMediaMkv && (t.contains("matroska") || t.contains("webm"))) return Kind(kMediaMkv);
    // The range test skips the four QuickTime indexes handled together above.
    if ((index < kMediaM4a || index > kMediaMov) && IsAtom(t.head.data()) == 1) return Kind(kMediaM4a);
    if (index != kMediaWmv && index != kMediaAsf && AsfHas(file, SPVAL_HAS_VIDEO)) return Kind(kMediaWmv);
    if (index != kMediaWma && index != kMediaAsf && AsfHas(file, SPVAL_HAS_AUDIO)) return Kind(kMediaWma);
    // MP3 is tried only when the extension named MPEG; every other index gets the MPEG test
    // instead.
    if (index == kMediaMpg) {
        if (RunMp3(file, &t.trial, true, 0) == 1) return Kind(kMediaMp3);
    } else if (RunMpg(file, &t.trial, true) == 1) {
        return Kind(kMediaMpg);
    }
    DebugLog(kProbeLog, "Oops");
    return nullptr;
}

// An extension of 0 (no dot) is never accepted by getMediaTypeOne, so the full trial runs for it.
const char* getMediaType(std::FILE* file, const char* path) {
    const int index = getExtIndex(path);
    DebugLog(kProbeLog, "iExtNdx:%d", index);
    if (index < 0) return getMediaTypeAll(file, -1);
    const char* kind = getMediaTypeOne(file, index);
    return kind ? kind : getMediaTypeAll(file, index);
}

int getMediaInfo(std::FILE* file, MediaProbeResult* result, const char* path) {
    if (!file || !result) return kMediaFail;
    const char* kind = getMediaType(file, path);
    if (!kind) return kMediaFail;
    // The trials restored the caller's position, so the tag is measured again and the stream
    // placed after it before any parser runs.
    result->iTagLength = getID3v2Size(file);
    FileSeek64(file, result->iTagLength);
    result->llSize = result->llFileLength = FileLength64(file);
    result->sKind = kind;

    // Pointer comparison works because kind came from Kind(), never from a copy of the text.
    if (kind == Kind(kMediaMp3)) return RunMp3(file, result, false, 0) == 1 ? kMediaMp3 : kMediaFail;
    if (kind == Kind(kMediaOgg)) return RunOgg(file, result) == 1 ? kMediaOgg : kMediaFail;
    if (kind == Kind(kMediaWma)) return RunWma(file, result) == 1 ? kMediaWma : kMediaFail;
    if (kind == Kind(kMediaWmv)) return RunWmv(file, result) == 1 ? kMediaWmv : kMediaFail;
    if (kind == Kind(kMediaMpg)) return RunMpg(file, result, false) == 1 ? kMediaMpg : kMediaFail;
    if (kind == Kind(kMediaAvi)) {
        // RunAvi gets the path, not the stream, while file is still open here.
        RunAvi(path, result);  // an AVI stays an AVI even when its headers could not be read
        return kMediaAvi;
    }
    if (kind == Kind(kMediaOgm)) return RunOgm(file, result) == 1 ? kMediaOgm : kMediaFail;
    if (kind == Kind(kMediaMkv)) return RunMkv(file, result) == 1 ? kMediaMkv : kMediaFail;
    if (kind == Kind(kMediaM4a)) {
        DebugLog(kProbeLog, "Start Parsing MP4 Format : %s\n", path ? path : "");
        if (QuicktimeParseFile(file, result) != 1) {
            DebugLog(kProbeLog, "End Parsing MP4 Format(None MP4) : %s\n", path ? path : "");
            return kMediaFail;
        }
        if (result->pVideo) {
            result->sKind = Kind(kMediaM4v);
            DebugLog(kProbeLog, "End Parsing MP4 Format(M4V) : %s\n", path ? path : "");
            return kMediaM4v;
        }
        result->sKind = Kind(kMediaM4a);
        DebugLog(kProbeLog, "End Parsing MP4 Format(M4A) : %s\n", path ? path : "");
        return kMediaM4a;
    }
    if (kind == Kind(kMediaFlv)) return RunFlv(file, result) == 1 ? kMediaFlv : kMediaFail;
    if (kind == Kind(kMediaMts)) {
        RunMts(file, result);  // a file that is no transport stream keeps its kind, without facts
        return kMediaMts;
    }
    return kMediaFail;
}

// The stream opened here stays open until getMediaInfo returns, and closes when file goes out of
// scope.
int ProbeMediaFile(const char* path, MediaProbeResult* result) {
    InputFile file(path);
    if (!file) return kMediaFail;
    return getMediaInfo(file.get(), result, path);
}
