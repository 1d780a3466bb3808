// Ogg pages (RFC 3533) and the Vorbis header pages the Ogg reader looks at.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Every page is read through one read of at most this many bytes.
constexpr std::size_t kOggPageRead = 16384;

// The working record shared by the page functions for one run.
struct OggStreamInfo {
    std::string format;  // "vorbis"; "fLaC" or "Speex" for refused streams
    int32_t vorbisVersion = 0;
    int32_t channels = 0;
    int32_t sampleRate = 0;
    int32_t bitRateKind = 0;  // 2 when the maximum and minimum rates are given, else 1
    double bitRate = 0;       // bit/s
    int64_t duration = 0;     // seconds
    std::vector<int32_t> segmentTable;  // lacing values of the last page read
    int32_t segmentCount = 0;
    int64_t dataBegin = 0;  // just after the Vorbis comment header's comment count
    // End of the whole comment packet (0 when unknown): comments may run to many KB or pages
    // (cover pictures), and are no audio data.
    int64_t commentEnd = 0;
    int64_t dataEnd = 0;    // start of the last page
    int64_t granule = 0;    // of the last page read
    std::string error;
    int64_t pageStart = 0;
    int32_t pageEnd = 0;  // header length + body length
    int32_t bodyLength = 0;
    int32_t pageSequence = 0;
    int32_t nominalBitRate = 0;  // -1 in the header is kept as 0
    int32_t minimumBitRate = 0;
    int32_t maximumBitRate = 0;
    // The bytes read for the last page (the header and as much of the body as the read held).
    std::vector<uint8_t> page;

    int32_t headerLength() const { return 27 + segmentCount; }
};

// Reads the page header at the current position and leaves the file at the page body.
// 1; -1 nothing could be read; -2 no "OggS" there.
int ParseOggPageHeader(std::FILE* file, OggStreamInfo& info);

// The body of the page just parsed, taken from the page read when it holds all of it; cut short
// at the end of the file. Leaves the file after the bytes taken.
std::vector<uint8_t> ReadOggPageBody(std::FILE* file, const OggStreamInfo& info);

// Reads the next page as a Vorbis identification header. 1; -1 page or body unreadable or too
// long; -101 FLAC, -102 Speex, -110 anything else. Leaves the file after the body.
int ReadStreamHeaderPage(std::FILE* file, OggStreamInfo& info);

// After ParseOggPageHeader read the comment header page: sets dataBegin just past the comment
// count field. 1; -1 an impossible vendor length; -101, -102, -110 for non-Vorbis formats.
// The position is restored.
int ReadCommentHeaderPage(std::FILE* file, OggStreamInfo& info);

// The end of the packet that begins the page just parsed, following it over continuation pages
// (only their headers are read, at most a bounded number). 0 when it cannot be followed.
int64_t FindFirstPacketEnd(std::FILE* file, const OggStreamInfo& info);

// The same for the first `packets` packets from the page at `pageStart` on: where the last of them
// ends. 0 when they cannot be followed.
int64_t FindPacketsEnd(std::FILE* file, int64_t pageStart, int packets);

// The serial number of the page just parsed.
uint32_t PageSerial(const OggStreamInfo& info);

// Finds the last page within the last 16 KiB (or `window` bytes) before dataEnd (from the file's
// start when it is shorter), makes its start dataEnd and reads its header. 1, or -1 when nothing
// could be read or no page starts there.
int ReadLastOggPage(std::FILE* file, OggStreamInfo& info, std::size_t window = kOggPageRead);

// The longest page: its header with 255 lacing values and 255 segments of 255 bytes.
constexpr std::size_t kLargestOggPage = 27 + 255 + 255 * 255;
