// What the head of a transport stream says: its programs, the one to report, the streams'
// first data, the clock references and the first time stamps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "probe/containers/mpeg_ts_clock.h"
#include "probe/containers/mpeg_ts_packets.h"
#include "probe/containers/mpeg_ts_streams.h"

struct TsStreamData {
    TsElementaryStream entry;
    TsCodec codec = TsCodec::kUnknown;
    uint8_t streamId = 0;  // of the first PES packet; what a stream without tables goes by
    std::vector<uint8_t> data;  // from the first PES packet's data on, packet after packet
    bool started = false;
    std::optional<uint64_t> firstPts;  // 90 kHz
};

struct TsDescribed {
    const TsStreamData* stream = nullptr;
    std::optional<TsStreamFacts> facts;
};

struct TsHeadScan {
    TsLayout layout;
    bool tables = false;    // a program map was found
    bool bluray = false;
    bool firstProgram = false;  // the chosen program is the first the association table lists
    uint16_t pcrPid = kNullPid;
    std::vector<TsStreamData> streams;  // the chosen program's known streams, or the PES-scanned PIDs
    TsDescribed video, audio;
    ClockTrack clock;
};

// Scans the head bytes (the file from `headOffset` on). With program tables, the program to
// report is the first with a readable video stream, else the first with a readable audio stream,
// else the first whose map was found: a capture may lack the first program's map, or carry it
// scrambled. Without tables each PID whose packets start PES packets is looked at for a stream
// it can be recognised as.
TsHeadScan ScanTsHead(std::span<const uint8_t> head, const TsLayout& layout, int64_t headOffset);

// True when the head told all it can: the first program, a clock reference, and a readable
// header for the first video stream and for one audio stream, where the program has them.
bool TsHeadComplete(const TsHeadScan& scan);
