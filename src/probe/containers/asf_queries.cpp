/*
 * Answers ASF queries by finding an object's identifier in an AsfWindow and reading fields at
 * fixed distances from it, using tables of code, distance and width. The functions ending in In
 * work on a window already read and return an AsfAnswer holding ok, the value and the offset just
 * past what was read. The file-level wrappers at the bottom take the current position, build a
 * ForSearch window from it, run one such function and then call Settle, which seeks back or past
 * the field. The simple index is read straight from the file, at a given offset or one found in a
 * fixed window after the data object. Codec list texts are searched from the header's start
 * whatever the current position is.
 */
#include "probe/containers/asf_queries.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

#include "diag/debug_log.h"
#include "probe/containers/asf_parser.h"
#include "probe/io/byte_order.h"
#include "probe/io/file_io.h"
#include "probe/io/text_helpers.h"

namespace {

constexpr const char* kProbeLog = nullptr;  // the probe's diagnostic lines are silent

// One fixed field of an object: the query code that selects it, its distance from the identifier's
// first byte and its width in bytes.
struct Field {
    int code;
    int distance;  // from the first byte of the object's identifier
    int bytes;
};

// The 16-byte identifier, the 8-byte size and a 16-byte file id put the file size at 40; no code
// reads the four bytes at 88, so the minimum packet size sits at 92.
constexpr Field kFileFields[] = {
    {FPVAL_OBJECT_SIZE, 16, 8},         {FPVAL_FILE_SIZE, 40, 8},          {FPVAL_CREATION_DATE, 48, 8},
    {FPVAL_DATA_PACKETS_COUNT, 56, 8},  {FPVAL_PLAY_DURATION, 64, 8},      {FPVAL_SEND_DURATION, 72, 8},
    {FPVAL_PREROLL, 80, 8},             {FPVAL_MINIMUM_PACKET_SIZE, 92, 4}, {FPVAL_MAXIMUM_PACKET_SIZE, 96, 4},
    {FPVAL_MAXIMUM_BITRATE, 100, 4},
};
// Only the two stored fields are listed; DOVAL_GUID_POINT and DOVAL_PAYLOAD_POINT are offsets
// computed from the object's position and never reach FindField.
constexpr Field kDataFields[] = {{DOVAL_OBJECT_SIZE, 16, 8}, {DOVAL_TOTAL_PACKETS, 40, 8}};
// The 8-byte entry interval at 40 puts the two 4-byte counts at 48 and 52; the last ends at 56,
// which is kIndexHeaderSize and where the entries begin.
constexpr Field kIndexFields[] = {
    {DXVAL_OBJECT_SIZE, 16, 8},
    {DXVAL_ENTRY_INTERVAL, 40, 8},
    {DXVAL_MAXIMUM_PACKET_COUNT, 48, 4},
    {DXVAL_ENTRIES_COUNT, 52, 4},
};
// Audio fields lie in the type-specific data (a WAVEFORMATEX at 78), video fields in its image
// sizes and BITMAPINFOHEADER.
constexpr Field kAudioFields[] = {
    {SPVALA_TIME_OFFSET, 56, 8}, {SPVALA_CODEC_ID, 78, 2},       {SPVALA_CHANNELS, 80, 2},
    {SPVALA_SAMPLE_PSEC, 82, 4}, {SPVALA_AVG_BYTES_PSEC, 86, 4}, {SPVALA_BLOCK_ALIGN, 90, 2},
    {SPVALA_BITS_PER_SAMPLE, 92, 2}, {SPVALA_FORMAT_TAG, 78, 2},
};
// After the two 4-byte image sizes at 78 and 82 come one byte and a 2-byte size, so the
// BITMAPINFOHEADER starts at 89 and its width, height, bit count and compression fall at 93, 97,
// 103 and 105.
constexpr Field kVideoFields[] = {
    {SPVALV_TIME_OFFSET, 56, 8}, {SPVALV_ENCODED_WIDTH, 78, 4}, {SPVALV_ENCODED_HEIGHT, 82, 4},
    {SPVALV_WIDTH, 93, 4},       {SPVALV_HEIGHT, 97, 4},        {SPVALV_BIT_COUNT, 103, 2},
    {SPVALV_COMPRESS_ID, 105, 4},
};

constexpr int64_t kDataHeaderSize = 50;   // identifier, size, file id, packet count, reserved
constexpr int64_t kIndexHeaderSize = 56;  // identifier, size, file id, interval, two counts

// Linear scan that returns null for a code missing from the table; callers that range-check the
// code first may dereference the result directly.
template <std::size_t N>
const Field* FindField(const Field (&table)[N], int code) {
    for (const Field& f : table)
        if (f.code == code) return &f;
    return nullptr;
}

// A field cut off by the window's end gives a default answer (ok false, end -1). For example,
// FPVAL_PREROLL of an object at 1000 reads bytes 1080 to 1087 and sets end to 1088.
AsfAnswer ReadField(const AsfWindow& w, int64_t object, const Field& f) {
    AsfAnswer a;
    if (!w.ReadLe(object + f.distance, f.bytes, a.value)) return {};
    a.ok = true;
    a.end = object + f.distance + f.bytes;
    return a;
}

// The value is itself an offset and end is that same offset, so a query that does not restore
// leaves the file at the object or at its payload.
AsfAnswer PointAnswer(int64_t offset) { return {true, static_cast<uint64_t>(offset), offset}; }

// Leaves the file where a query asked it to be: back where it was, or after what was read.
void Settle(std::FILE* file, int64_t here, const AsfAnswer& a, bool restore) {
    // The file also goes back to `here` on failure, or when the answer carries no end (-1).
    FileSeek64(file, (restore || !a.ok || a.end < 0) ? here : a.end);
}

// The index follows the order of kAsfAudioCodecNames; any other tag gives -1, which
// AsfStreamQueryIn stores as 0xFFFFFFFF in its uint32 value.
int CodecIndexOfTag(uint16_t tag) {
    switch (tag) {
        case 0x0161: return 0;
        case 0x0162: return 1;
        case 0x0163: return 2;
        case 0x7A21: return 3;
        case 0x7A22: return 4;
        default: return -1;
    }
}

// Whole seconds, rounded to the nearest, never negative, within 32 bits.
int RoundSeconds(double seconds) {
    // Writing !(seconds > 0) also catches NaN, so an invalid estimate becomes 0 rather than an
    // undefined conversion.
    if (!(seconds > 0)) return 0;
    // Adding 0.5 and then truncating rounds halves up: 2.5 seconds gives 3 and 2.4 gives 2.
    const double rounded = seconds + 0.5;
    // Values at or above INT_MAX are clamped, so the conversion to int never goes out of range.
    return rounded >= static_cast<double>(INT_MAX) ? INT_MAX : static_cast<int>(rounded);
}

// In a codec list entry, type 2 means audio and type 1 means video; the two codes passed in say
// whether the name or the description is wanted.
bool MatchesCodecEntry(unsigned type, int code, int audioCode, int videoCode) {
    return (type == 2 && code == audioCode) || (type == 1 && code == videoCode);
}

}  // namespace

// The code is checked before any search, so an unknown code costs no scan; Find keeps the result
// of the search from the window's start for later queries.
AsfAnswer AsfFilePropertyIn(const AsfWindow& w, int code) {
    const Field* f = FindField(kFileFields, code);
    if (!f) return {};
    const int64_t object = w.Find(AsfObject::kFileProperties, w.from());
    return object < 0 ? AsfAnswer{} : ReadField(w, object, *f);
}

AsfAnswer AsfDataObjectIn(const AsfWindow& w, int code) {
    // This range check means FindField below cannot return null for 102 and 103.
    if (code < DOVAL_GUID_POINT || code > DOVAL_PAYLOAD_POINT) return {};
    const int64_t object = w.Find(AsfObject::kData, w.from());
    if (object < 0) return {};
    if (code == DOVAL_GUID_POINT) return PointAnswer(object);
    if (code == DOVAL_PAYLOAD_POINT) return PointAnswer(object + kDataHeaderSize);
    return ReadField(w, object, *FindField(kDataFields, code));
}

// The 56-byte index header is read from the file rather than from a window, because the index
// follows the data object and may lie beyond any search window. The point codes need no read at
// all.
AsfAnswer AsfSimpleIndexAt(std::FILE* file, int64_t at, int code) {
    if (!file || at < 0 || code < DXVAL_GUID_POINT || code > DXVAL_ENTRIES_POINT) return {};
    if (code == DXVAL_GUID_POINT) return PointAnswer(at);
    if (code == DXVAL_ENTRIES_POINT) return PointAnswer(at + kIndexHeaderSize);
    uint8_t head[kIndexHeaderSize];
    // A short read, such as an index too close to the end of the file, fails the whole query.
    if (ReadAt(file, at, head) != sizeof head) return {};
    const Field& f = *FindField(kIndexFields, code);
    // The furthest field ends exactly at 56, so every table distance plus its width stays inside
    // `head`.
    return {true, ReadLittleEndian64(head + f.distance, f.bytes), at + f.distance + f.bytes};
}

int64_t AsfSimpleIndexSearchStart(const AsfWindow& w) {
    const int64_t data = w.Find(AsfObject::kData, w.from());
    uint64_t size = 0;
    // The data object's size field lies 16 bytes after its identifier.
    if (data < 0 || !w.ReadLe(data + 16, 8, size)) return -1;
    // ffmpeg and Windows Media writers put the simple index right after the data object, so its
    // end is where the search starts. A size that cannot be an object's leaves no place to look.
    if (size < static_cast<uint64_t>(kDataHeaderSize) || size > static_cast<uint64_t>(INT64_MAX - data)) return -1;
    // For example, a data object at 5000 with size 1050 starts the search at 6050.
    return data + static_cast<int64_t>(size);
}

int64_t AsfFindSimpleIndex(std::FILE* file, const AsfWindow& w) {
    const int64_t start = AsfSimpleIndexSearchStart(w);
    if (start < 0) return -1;
    // A fixed 10240-byte window starting at the data object's end; ForSearch would size its window
    // from the header object instead.
    const AsfWindow near = AsfWindow::Fixed(file, start, kAsfSearchWindow);
    return near.Find(AsfObject::kSimpleIndex, start);
}

// At most two stream properties objects are examined; the stream type identifier lies 24 bytes
// into each, after the object's identifier and size.
AsfAnswer AsfStreamQueryIn(const AsfWindow& w, int code) {
    bool audio = false, video = false;
    int64_t selected = -1;
    int64_t at = w.from();
    // Only the first two stream properties objects are looked at: one audio, one video stream.
    for (int examined = 0; examined < 2; ++examined) {
        const int64_t object = w.Find(AsfObject::kStreamProperties, at);
        // Running out of stream objects fails the query, which the public query reports in the
        // same way as a missing stream for the 301 and 302 codes.
        if (object < 0) return {};
        const std::span<const uint8_t> type = w.Bytes(object + 24, 16);
        if (type.empty()) return {};
        // The next search starts past this object's type field, so the same object is never found
        // twice.
        at = object + 40;
        // Compared in the on-disk layout: the same as comparing the GUID texts, without formatting them.
        if (std::equal(type.begin(), type.end(), AsfAudioStreamTypeId().begin())) {
            audio = true;
            if (code == SPVAL_HAS_AUDIO) break;
            if (code >= 101 && code <= 199) {
                selected = object;
                break;
            }
        } else if (std::equal(type.begin(), type.end(), AsfVideoStreamTypeId().begin())) {
            video = true;
            if (code == SPVAL_HAS_VIDEO) break;
            if (code >= 201 && code <= 299) {
                selected = object;
                break;
            }
        }
    }
    // For the 301 and 302 codes, ok carries the answer itself, so AsfStreamQuery returns 0 when
    // the stream is absent.
    if (code == SPVAL_HAS_AUDIO) return {audio, audio ? 1u : 0u, at};
    if (code == SPVAL_HAS_VIDEO) return {video, video ? 1u : 0u, at};
    if (selected < 0) return {};
    // The 101 and 201 codes need no field read; their end lies just past the type field examined
    // last.
    if (code == SPVALA_EXIST || code == SPVALV_EXIST) return {true, 1, at};
    const Field* f = code < 200 ? FindField(kAudioFields, code) : FindField(kVideoFields, code);
    if (!f) return {};
    const std::span<const uint8_t> bytes = w.Bytes(selected + f->distance, static_cast<std::size_t>(f->bytes));
    if (bytes.empty()) return {};
    // For example, SPVALV_WIDTH in an object at 2000 reads bytes 2093 to 2096 and ends at 2097.
    AsfAnswer a{true, 0, selected + f->distance + f->bytes};
    if (code == SPVALA_CODEC_ID) {
        // Reversing the two bytes and reading them big-endian yields the little-endian tag: bytes
        // 61 01 become 01 61, read as 0x0161, which is index 0.
        uint8_t tag[2] = {bytes[0], bytes[1]};
        ReverseBytes(tag, 2);
        a.value = static_cast<uint32_t>(CodecIndexOfTag(static_cast<uint16_t>(ReadBigEndian(tag, 2))));
    } else if (code == SPVALV_COMPRESS_ID) {
        uint32_t raw = 0;
        // The bytes are copied rather than decoded, so the value's memory holds the four
        // characters in file order.
        std::memcpy(&raw, bytes.data(), 4);
        a.value = raw;
    } else {
        a.value = ReadLittleEndian64(bytes.data(), f->bytes);
    }
    return a;
}

bool AsfCodecListTextIn(std::FILE* file, const AsfWindow& w, int code, char* out, std::size_t outSize, int64_t* end) {
    // An outSize of 0 would leave no room for even a terminator, and the codes are checked before
    // any search starts.
    if (!out || outSize == 0) return false;
    if (code != CLVALA_CODEC_NAME && code != CLVALA_CODEC_DESCRIPTION && code != CLVALV_CODEC_NAME &&
        code != CLVALV_CODEC_DESCRIPTION)
        return false;
    // A window read from the header's start already says where that is.
    int64_t start = w.headerStart();
    // A default window, such as the one AsfCodecListText passes, is not valid, so the header is
    // located here instead.
    if (!w.valid()) {
        uint64_t headerSize = 0;
        start = AsfLocateHeader(file, headerSize);
    }
    // Without a recognised header object, the search starts at the beginning of the file.
    if (start < 0) start = 0;
    AsfWindow own;
    const AsfWindow* use = &w;
    // Find cannot look before a window's from(), so a window that starts anywhere else is replaced
    // by a fresh one read from `start`.
    if (w.from() != start) {
        own = AsfWindow::ForSearch(file, start);
        use = &own;
    }
    const int64_t object = use->Find(AsfObject::kCodecList, start);
    DebugLog(kProbeLog, "lWherence:%lld", static_cast<long long>(object));
    if (object < 0) return false;

    // Entries are read only as far as the window reaches; each takes at least six bytes, so the
    // loop ends with the window whatever count the object claims.
    ByteReader r(use->Rest(object));
    // Skips the identifier, the size and a 16-byte id to reach the 32-bit entry count.
    r.skip(16 + 8 + 16);
    const uint32_t count = r.le32();
    DebugLog(kProbeLog, "Check #1:%u", count);
    bool found = false;
    for (uint32_t i = 0; i < count && r.good() && !found; ++i) {
        const unsigned type = r.le16();
        // Lengths count 16-bit characters, so the byte length is twice the count: 5 characters
        // take 10 bytes.
        const std::size_t nameBytes = 2u * r.le16();
        DebugLog(kProbeLog, "Check #2:%u,%u,%zu", i, type, nameBytes / 2);
        std::span<const uint8_t> name;
        // Only names of 1 to 254 bytes are kept; an empty or longer name leaves `name` empty.
        if (nameBytes >= 1 && nameBytes <= 254)
            name = r.bytes(nameBytes);
        else
            r.skip(nameBytes);  // a longer name is passed over unread
        if (!r.good()) break;
        // A name query stops at the first entry of the matching type, before that entry's
        // description is read.
        if (MatchesCodecEntry(type, code, CLVALA_CODEC_NAME, CLVALV_CODEC_NAME)) {
            NarrowWide(name.data(), name.size(), out, outSize);
            found = true;
            break;
        }
        const std::size_t descBytes = 2u * r.le16();
        DebugLog(kProbeLog, "Check #3:%zu", descBytes / 2);
        std::span<const uint8_t> description;
        if (descBytes >= 1 && descBytes <= 254)
            description = r.bytes(descBytes);
        else
            r.skip(descBytes);
        if (!r.good()) break;
        if (MatchesCodecEntry(type, code, CLVALA_CODEC_DESCRIPTION, CLVALV_CODEC_DESCRIPTION)) {
            NarrowWide(description.data(), description.size(), out, outSize);
            found = true;
            break;
        }
        DebugLog(kProbeLog, "Check #4");
        // Skips the codec information, whose length is a byte count and so is not doubled.
        r.skip(r.le16());
        DebugLog(kProbeLog, "Check #5");
    }
    DebugLog(kProbeLog, "Check #7:%d", found ? 1 : 0);
    if (!found) {
        DebugLog(kProbeLog, "Check #8");
        return false;
    }
    // `end` points just past the text that matched: the name for name queries, the description for
    // description queries.
    if (end) *end = object + static_cast<int64_t>(r.pos());
    return true;
}

// For example, a play duration of 312000000 (31.2 s) and a preroll of 3000 ms give 28.2, which
// rounds to 28.
int AsfDurationIn(const AsfWindow& w) {
    const AsfAnswer play = AsfFilePropertyIn(w, FPVAL_PLAY_DURATION);
    const AsfAnswer preroll = AsfFilePropertyIn(w, FPVAL_PREROLL);
    if (!play.ok || !preroll.ok) return -1;
    // Play duration counts 100 ns units and includes the preroll, which counts milliseconds.
    if (play.value != 0)
        return RoundSeconds(static_cast<double>(play.value) / 1e7 - static_cast<double>(preroll.value) / 1e3);
    // No play duration: estimate from how long the packets take at the maximum rate.
    const AsfAnswer packets = AsfFilePropertyIn(w, FPVAL_DATA_PACKETS_COUNT);
    const AsfAnswer packetSize = AsfFilePropertyIn(w, FPVAL_MAXIMUM_PACKET_SIZE);
    const AsfAnswer maxBitrate = AsfFilePropertyIn(w, FPVAL_MAXIMUM_BITRATE);
    if (!packets.ok || !packetSize.ok || !maxBitrate.ok) return -1;
    // A zero maximum bit rate gives 0 instead of a division by zero.
    if (maxBitrate.value == 0) return 0;
    // For example, 3200-byte packets, 1000 of them, at 128000 bit/s give 3200 × 8 × 1000 / 128000
    // = 200 seconds.
    return RoundSeconds(static_cast<double>(packetSize.value) * 8.0 * static_cast<double>(packets.value) /
                        static_cast<double>(maxBitrate.value));
}

// ---- The file-level queries: one window from the current position, then settle the position.

int AsfFileProperty(std::FILE* file, uint64_t* out, int code, bool restore) {
    // The position is taken first so that Settle can return to it; a failing tell ends the query
    // before anything is read.
    const int64_t here = FileTell64(file);
    if (!out || here < 0) return 0;
    // The search starts from the current position, so the caller must be positioned at or before
    // the file properties object.
    const AsfAnswer a = AsfFilePropertyIn(AsfWindow::ForSearch(file, here), code);
    Settle(file, here, a, restore);
    if (!a.ok) return 0;
    *out = a.value;
    return 1;
}

int AsfDataObject(std::FILE* file, uint64_t* out, int code, bool restore) {
    const int64_t here = FileTell64(file);
    if (!out || here < 0) return 0;
    const AsfAnswer a = AsfDataObjectIn(AsfWindow::ForSearch(file, here), code);
    Settle(file, here, a, restore);
    if (!a.ok) return 0;
    *out = a.value;
    return 1;
}

int AsfSimpleIndex(std::FILE* file, uint64_t* out, int code, bool restore, int64_t at) {
    const int64_t here = FileTell64(file);
    if (!out || here < 0) return 0;
    // A value of 0 or less triggers the search, so an index at offset 0 cannot be given
    // explicitly.
    if (at <= 0) at = AsfFindSimpleIndex(file, AsfWindow::ForSearch(file, here));
    // When the search returns -1, the answer fails and Settle restores the position.
    const AsfAnswer a = at > 0 ? AsfSimpleIndexAt(file, at, code) : AsfAnswer{};
    Settle(file, here, a, restore);
    if (!a.ok) return 0;
    *out = a.value;
    return 1;
}

int AsfStreamQuery(std::FILE* file, uint32_t* out, int code, bool restore) {
    const int64_t here = FileTell64(file);
    if (!out || here < 0) return 0;
    const AsfAnswer a = AsfStreamQueryIn(AsfWindow::ForSearch(file, here), code);
    Settle(file, here, a, restore);
    if (!a.ok) return 0;
    *out = static_cast<uint32_t>(a.value);
    return 1;
}

char* AsfCodecListText(std::FILE* file, char* out, std::size_t outSize, int code, bool restore) {
    const int64_t here = FileTell64(file);
    if (!out || outSize == 0 || here < 0) return nullptr;
    // The search looks from the header's start, not from the current position.
    int64_t end = -1;
    // The empty window forces AsfCodecListTextIn to locate the header object itself.
    const bool found = AsfCodecListTextIn(file, AsfWindow(), code, out, outSize, &end);
    // A failed search carries end -1, so the position is restored whatever `restore` says.
    Settle(file, here, AsfAnswer{found, 0, end}, restore);
    return found ? out : nullptr;
}

int AsfDuration(std::FILE* file) {
    const int64_t here = FileTell64(file);
    if (here < 0) return -1;
    const int duration = AsfDurationIn(AsfWindow::ForSearch(file, here));
    // The position is restored unconditionally; this query takes no restore flag.
    FileSeek64(file, here);
    return duration;
}
