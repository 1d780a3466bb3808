#include "probe/containers/ogg_opus_flac.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

#include "probe/io/byte_order.h"
#include "probe/io/file_io.h"

namespace {

// Opus always decodes to 48 kHz, whatever rate its input had; granules count at that rate.
constexpr int kOpusRate = 48000;
constexpr uint8_t kOpusMajorVersionMask = 0xF0;  // versions 0 to 15 share one header layout

// FLAC: the mapping's first packet is 0x7F "FLAC", major and minor version, the number of header
// packets that follow, then the native stream's "fLaC" and its STREAMINFO block; the older mapping
// put the native stream's bytes in the pages directly.
constexpr std::size_t kFlacMappingSignature = 9;  // "fLaC" in the mapping packet
constexpr std::size_t kFlacMappingStreamInfo = 13;  // the STREAMINFO block header after it
constexpr uint8_t kFlacMappingMajor = 1;
constexpr std::size_t kStreamInfoBytes = 18;  // up to the total sample count
constexpr uint8_t kStreamInfoType = 0;
constexpr int kMaxJoinedPages = 4;  // for an old-mapping STREAMINFO that the first page cuts

struct AudioHeader {
    const char* codec = "";
    int sampleRate = 0;
    int channels = 0;
    int64_t granuleOffset = 0;  // granules before the first sample (Opus pre-skip)
    int headerPackets = 0;      // packets before the audio; 0 when unknown
};

int32_t ClampToInt32(double v) {
    if (!(v > 0)) return 0;
    if (v >= 2147483647.0) return INT32_MAX;
    return static_cast<int32_t>(v);
}

// STREAMINFO from its block header on: the block type (low 7 bits), its length, then the block.
bool ReadStreamInfo(std::span<const uint8_t> block, AudioHeader& header) {
    if (block.size() < 4 + kStreamInfoBytes || (block[0] & 0x7F) != kStreamInfoType) return false;
    const uint8_t* b = block.data() + 4;
    header.codec = "flac";
    header.sampleRate = static_cast<int>((uint32_t{b[10]} << 12) | (uint32_t{b[11]} << 4) | (b[12] >> 4));
    header.channels = ((b[12] >> 1) & 7) + 1;
    return header.sampleRate > 0;
}

// The first page's body joined with the bodies of the pages after it, as far as a STREAMINFO
// block needs.
std::vector<uint8_t> JoinedBodies(std::FILE* file, OggStreamInfo& info, std::vector<uint8_t> body) {
    for (int i = 1; i < kMaxJoinedPages && body.size() < 8 + kStreamInfoBytes; ++i) {
        FileSeek64(file, info.pageStart + info.pageEnd);
        if (ParseOggPageHeader(file, info) != 1) break;
        const std::vector<uint8_t> more = ReadOggPageBody(file, info);
        body.insert(body.end(), more.begin(), more.end());
    }
    return body;
}

}  // namespace

std::optional<int> ReadOpusOrFlacInOgg(std::FILE* file, MediaProbeResult* result, OggStreamInfo& info) {
    if (!BytesAre(info.page, 0, "OggS") || info.bodyLength > static_cast<int32_t>(kOggPageRead)) return std::nullopt;
    const int64_t firstPage = info.pageStart;
    const int64_t firstPageEnd = info.pageStart + info.pageEnd;
    const uint32_t serial = PageSerial(info);
    const std::vector<uint8_t> body = ReadOggPageBody(file, info);
    AudioHeader header;
    if (BytesAre(body, 0, "OpusHead")) {
        info.format = "opus";
        ByteReader r(body);
        r.seek(8);
        const uint8_t version = r.u8();
        header.codec = "opus";
        header.channels = r.u8();
        header.granuleOffset = r.le16();
        header.sampleRate = kOpusRate;
        header.headerPackets = 2;  // OpusHead, OpusTags
        if (!r.good() || header.channels == 0) return -1;
        if (version & kOpusMajorVersionMask) return -110;
    } else if (body.size() > kFlacMappingStreamInfo && body[0] == 0x7F && BytesAre(body, 1, "FLAC")) {
        info.format = "flac";
        if (body[5] != kFlacMappingMajor || !BytesAre(body, kFlacMappingSignature, "fLaC") ||
            !ReadStreamInfo(std::span(body).subspan(kFlacMappingStreamInfo), header))
            return -1;
        header.headerPackets = ReadBigEndian(body.data() + 7, 2);
        if (header.headerPackets > 0) ++header.headerPackets;  // the mapping packet itself
    } else if (BytesAre(body, 0, "fLaC")) {
        info.format = "flac";
        const std::vector<uint8_t> stream = JoinedBodies(file, info, body);
        if (!ReadStreamInfo(std::span(stream).subspan(4), header)) return -1;
    } else {
        return std::nullopt;
    }

    // The audio begins after the header packets; where their count is unknown, after the first page.
    int64_t audioBegin = header.headerPackets > 0 ? FindPacketsEnd(file, firstPage, header.headerPackets) : 0;
    if (audioBegin <= 0) audioBegin = firstPageEnd;
    // FLAC writers put many frames in one page: a last page that starts before the usual window
    // is looked for in a window that holds the largest page.
    const int64_t streamEnd = info.dataEnd;
    if (ReadLastOggPage(file, info) != 1) {
        info.dataEnd = streamEnd;
        if (ReadLastOggPage(file, info, kLargestOggPage) != 1) return -1;
    }
    const int64_t audioEnd = std::min(streamEnd, info.dataEnd + info.pageEnd);

    // The last page of another stream (a chained or multiplexed file) says nothing of this one.
    double seconds = 0;
    if (PageSerial(info) == serial && info.granule > header.granuleOffset)
        seconds = static_cast<double>(info.granule - header.granuleOffset) / header.sampleRate;
    const int64_t bytes = std::max<int64_t>(0, audioEnd - audioBegin);
    const double bitRate = seconds > 0 ? static_cast<double>(bytes) * 8 / seconds : 0;

    if (!result->pAudio) {
        MediaStreamInfo& audio = result->Audio();
        audio.SetCodec(header.codec);
        audio.i_val0 = header.sampleRate;
        audio.i_val1 = bitRate > 0 ? ClampToInt32(std::ceil(bitRate / 1000)) : 0;
        audio.i_val2 = header.channels;
        result->iBitrate = audio.i_val1;
        result->iDuration = ClampToInt32(std::floor(seconds + 0.5));
    }
    return 1;
}
