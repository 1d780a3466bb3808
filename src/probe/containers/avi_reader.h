// The RIFF/AVI header reader: walks the top-level chunks and the stream headers of the hdrl list
// and keeps what they say. It never reads frame data or the idx1 entries themselves.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

// One audio stream, in file order.
struct AviTrack {
    int32_t formatTag = 0;     // WAVE format tag of the audio format
    int32_t channels = 0;
    int32_t sampleRate = 0;
    int32_t bitsPerSample = 0;
    int32_t bitRateKbps = 0;   // 8 x average bytes per second / 1000, wrapping in 32 bits
    int32_t streamNumber = 0;  // 99 for track 0 when it has no channels
    int32_t audioBytes = 0;    // stream length x sample size (at least 4)
    char audioTag[4] = {};     // "01wb" for the first track
    int32_t headerOffset = 0;  // file offset of the stream header's type code
    int32_t formatOffset = 0;  // file offset of the audio format data
    uint32_t scale = 0;        // stream header time base: length x scale / rate seconds
    uint32_t rate = 0;
    uint32_t length = 0;
};

constexpr int kAviMaxAudioTracks = 8;

struct AviReader {
    int32_t width = 0;
    int32_t height = 0;  // as stored; a top-down picture stays negative
    double frameRate = 0;
    char compressor[8] = {};   // handler code of the video stream header
    char compressor2[8] = {};  // compression code of the video format
    int32_t videoStream = 0;
    uint32_t videoFrames = 0;
    char videoTag[4] = {};  // "00db" for stream 0
    bool haveVideoHeader = false;
    bool haveVideoFormat = false;
    std::array<AviTrack, kAviMaxAudioTracks> tracks{};
    int32_t audioTracks = 0;
    int32_t currentTrack = 0;
    int32_t indexEntries = 0;
    int64_t idx1Offset = 0;  // offset of the idx1 chunk's size field; 0 without idx1
    int32_t videoHeaderOffset = 0;
    int32_t videoFormatOffset = 0;
    int64_t moviStart = 0;   // just after the "movi" list type
    int64_t moviEnd = 0;     // end of the movi list as its size says
    int64_t fileSize = -1;   // by path; -1 when it cannot be read
    int readCalls = 0;       // reads the walk made (for measurements)
};

// Error codes of the last walk.
enum AviErrorCode : int {
    kAviErrNone = 0,
    kAviErrOpen = 2,
    kAviErrRead = 3,
    kAviErrMemory = 8,
    kAviErrNotAvi = 9,
    kAviErrNoHeaderList = 10,
    kAviErrNoMovi = 11,
    kAviErrNoVideo = 12,
};

struct AviError {
    int code = 0;
    int subCode = 0;  // tells the failing step apart
};

// The error of the last open or walk, process-wide.
AviError AviLastError();

// Opens the file read-only and walks its headers. Nothing when the file cannot be opened; a file
// that is not a valid AVI still gives a reader with whatever the walk found (see AviLastError).
std::unique_ptr<AviReader> OpenAviFile(const char* path);
