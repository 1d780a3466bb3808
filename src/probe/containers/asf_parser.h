// ASF (wma, wmv, asf) reader: values fetched by object identifier search, not by walking the
// object tree. Every query takes a restore flag; with it set the file is left where it was found.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "probe/probe_types.h"

// File properties object fields (distance from the identifier, bytes).
enum AsfFilePropertyCode : int {
    FPVAL_OBJECT_SIZE = 1,           // 16, 8
    FPVAL_FILE_SIZE = 2,             // 40, 8
    FPVAL_CREATION_DATE = 3,         // 48, 8
    FPVAL_DATA_PACKETS_COUNT = 4,    // 56, 8
    FPVAL_PLAY_DURATION = 5,         // 64, 8 (100 ns units)
    FPVAL_SEND_DURATION = 6,         // 72, 8
    FPVAL_PREROLL = 7,               // 80, 8 (milliseconds)
    FPVAL_MINIMUM_PACKET_SIZE = 8,   // 92, 4
    FPVAL_MAXIMUM_PACKET_SIZE = 9,   // 96, 4
    FPVAL_MAXIMUM_BITRATE = 10,      // 100, 4 (bit/s)
};

// Data object: its offset, size, packet count and where the first packet begins.
enum AsfDataObjectCode : int {
    DOVAL_GUID_POINT = 101,
    DOVAL_OBJECT_SIZE = 102,
    DOVAL_TOTAL_PACKETS = 103,
    DOVAL_PAYLOAD_POINT = 104,
};

// Simple index object.
enum AsfSimpleIndexCode : int {
    DXVAL_GUID_POINT = 201,
    DXVAL_OBJECT_SIZE = 202,
    DXVAL_ENTRY_INTERVAL = 203,
    DXVAL_MAXIMUM_PACKET_COUNT = 204,
    DXVAL_ENTRIES_COUNT = 205,
    DXVAL_ENTRIES_POINT = 206,
};

// Stream properties object: 1xx of the audio stream, 2xx of the video stream, 30x kind tests.
enum AsfStreamCode : int {
    SPVALA_EXIST = 101,
    SPVALA_TIME_OFFSET = 102,
    SPVALA_CODEC_ID = 103,  // the format tag as a codec index 0..4, or -1
    SPVALA_CHANNELS = 104,
    SPVALA_SAMPLE_PSEC = 105,
    SPVALA_AVG_BYTES_PSEC = 106,
    SPVALA_BLOCK_ALIGN = 107,
    SPVALA_BITS_PER_SAMPLE = 108,
    SPVALA_FORMAT_TAG = 109,  // the WAVE format tag itself, for tags outside the codec index
    SPVALV_EXIST = 201,
    SPVALV_TIME_OFFSET = 202,
    SPVALV_ENCODED_WIDTH = 203,
    SPVALV_ENCODED_HEIGHT = 204,
    SPVALV_WIDTH = 205,
    SPVALV_HEIGHT = 206,
    SPVALV_BIT_COUNT = 207,
    SPVALV_COMPRESS_ID = 208,  // four raw bytes (a FourCC)
    SPVAL_HAS_AUDIO = 301,
    SPVAL_HAS_VIDEO = 302,
};

// Codec list texts of the first audio (entry type 2) or video (type 1) entry.
enum AsfCodecListCode : int {
    CLVALA_CODEC_NAME = 101,
    CLVALA_CODEC_DESCRIPTION = 102,
    CLVALV_CODEC_NAME = 201,
    CLVALV_CODEC_DESCRIPTION = 202,
};

// Audio codec names by the codec index of SPVALA_CODEC_ID.
inline constexpr const char* kAsfAudioCodecNames[5] = {"WMA", "WMA9Pro", "WMA9Voice", "GSM-AMR CBR", "GSM-AMR VBR"};

// Searches reach from the current position to the end of the header object (its size bounded to
// 16 MiB), and at least this far.
inline constexpr int64_t kAsfSearchWindow = 10240;
inline constexpr int64_t kAsfMaxHeaderReach = int64_t{16} << 20;

// Field of the file properties object, found from the current position. 1 with `out` set
// (8-byte fields whole), 0 when the object is missing, the code unknown or the read short.
int AsfFileProperty(std::FILE* file, uint64_t* out, int code, bool restore);

// Field of the data object, found from the current position; 1 or 0.
int AsfDataObject(std::FILE* file, uint64_t* out, int code, bool restore);

// Field of the simple index object. With `at` above 0 the object is taken to start there;
// otherwise it is searched for from the end of the data object. 1 or 0.
int AsfSimpleIndex(std::FILE* file, uint64_t* out, int code, bool restore, int64_t at);

// Stream properties query; for 301 and 302, 1 when such a stream exists. For 208 `out` gets the
// four raw bytes of the FourCC; for 103 the codec index (-1 for an unknown tag).
int AsfStreamQuery(std::FILE* file, uint32_t* out, int code, bool restore);

// Name or description of the first audio or video codec list entry, narrowed into `out`
// (cleared first); `out` when found, nullptr otherwise.
char* AsfCodecListText(std::FILE* file, char* out, std::size_t outSize, int code, bool restore);

// Play time in whole seconds: the play duration less the preroll, or, when the play duration is
// 0, the estimate from the maximum packet size, packet count and maximum bit rate (0 when that
// rate is 0). -1 when the file properties cannot be read. The position is always restored.
int AsfDuration(std::FILE* file);

// Fill the probe result from an ASF file positioned at its header; 1 on success, 0 when the file
// has no audio (RunWma) or no video (RunWmv) stream. Both restore the position.
int RunWma(std::FILE* file, MediaProbeResult* result);
int RunWmv(std::FILE* file, MediaProbeResult* result);
