// The MPEG audio decoder's working record and its frame search; internal to the MPEG audio
// reader, exposed for its tests.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

// Bytes of the file from a start offset, read on demand in growing steps so that a stream whose
// first frame sits at the start costs one small read.
class FrameWindow {
public:
    // `limit` bounds how far past `start` the window may ever read.
    FrameWindow(std::FILE* file, int64_t start, int64_t limit);

    int64_t start() const { return start_; }
    // Bytes [offset, offset + n) of the file, as many of them as exist within the limit.
    std::span<const uint8_t> at(int64_t offset, std::size_t n);
    // Number of bytes available from the start, after trying to have at least `n`.
    std::size_t ensure(std::size_t n);
    // Read calls made (for the tests and the measurements).
    int reads() const { return reads_; }

private:
    std::FILE* file_;
    int64_t start_;
    int64_t limit_;
    bool exhausted_ = false;
    int reads_ = 0;
    std::vector<uint8_t> data_;
};

struct MpegAudioInfo {
    FrameWindow* window = nullptr;  // the file's bytes, as far as the search may read them
    char dataFormat[4] = {};        // "mp3" once a frame was accepted
    int64_t frameOffset = 0;
    int64_t fileLength = 0;
    double version = 0;  // 1.0, 2.0, 2.5
    int versionTenths = 0;
    int layer = 0;
    int channelMode = 0;
    int channels = 0;
    int sampleRate = 0;
    bool hasCrc = false;
    bool isPrivate = false;
    bool copyright = false;
    bool originalCopy = false;
    uint16_t crc = 0;
    bool padding = false;
    int headerBitRate = 0;  // bit/s; -1 free format
    int frameLength = 0;    // bytes; -1 free format
    char bitRateMode[4] = {};
    std::string vbrMethod;
    bool decoded = false;
    std::string codec;
    int audioBitRate = 0;  // bit/s
    int reportedChannels = 0;
    int reportedSampleRate = 0;
    std::string warning;
    std::string error;
};

// The largest span the search looks at from its start offset.
constexpr int64_t kMpegSyncWindow = 131072;
// Bytes one header decode looks at (the header and what a Xing, VBRI or LAME tag needs).
constexpr std::size_t kMpegHeaderBuffer = 226;
// The largest free-format frame looked through for the headers that follow it.
constexpr int64_t kMaxFreeFrame = 12288;
// Room past the search window for the last candidate's decode and the frames that must follow it
// (two free-format frames at most).
constexpr int64_t kMpegWindowSlack = 2 * (kMaxFreeFrame + 4) + 4;

// Decodes the header at a file offset into `info` (and any Xing/Info, VBRI or LAME tag in its
// frame); 1 for a valid frame header, 0 otherwise with info.error set.
int DecodeMPEGaudioHeaderEx(MpegAudioInfo& info, int64_t offset);

// Finds the first frame at or after offset that decodes and is followed by a frame of the same
// stream; 1 when found (info holds it), 0 otherwise.
int FindMPEGaudioSync(MpegAudioInfo& info, int64_t offset);
