// Describes one 4-byte MPEG audio header on its own, as an MP4 sample's first bytes give it. Each
// field goes to the (silent) probe log as one line.
#include <cmath>
#include <cstring>

#include "diag/debug_log.h"
#include "probe/containers/mpeg_audio.h"
#include "probe/streams/mpeg_audio_header.h"

namespace {

constexpr const char* kProbeLog = nullptr;

// Appends as much of text as fits in the 16-byte name, so the terminating NUL always stays in
// place.
void AppendName(MpegHeaderDescription& out, const char* text) {
    const std::size_t used = std::strlen(out.name);
    const std::size_t room = sizeof out.name - 1 - used;
    std::strncat(out.name, text, room);
}

}  // namespace

int DescribeMPEGaudioHeader(const uint8_t header4[4], MpegHeaderDescription* out, bool noDuration, int64_t dataSize,
                            bool strict) {
    if (!header4) return 0;
    MpegHeaderDescription local;
    // With a null out the fields go to a local, so only the return value reaches the caller; each
    // call starts from a reset record, so a call that fails keeps only the fields set before the
    // check that failed.
    MpegHeaderDescription& d = out ? *out : local;
    d = MpegHeaderDescription{};

    const std::span<const uint8_t, 4> bytes(header4, 4);
    const MpegHeaderFields f = SplitMpegHeader(bytes);
    // Strict mode needs 0xFF, then a second byte above 0xE0 with its top three bits set; otherwise
    // the sync flag from SplitMpegHeader decides.
    const bool synced = strict ? (header4[0] == 0xFF && header4[1] > 0xE0 && (header4[1] & 0xE0) == 0xE0) : f.sync;
    if (!synced) return 0;

    int versionTenths = 0;
    switch (f.versionIndex) {
        case 3:
            DebugLog(kProbeLog, "MPEG Version 1 (ISO/IEC 11172-3)\n");
            AppendName(d, "MPEG1");
            versionTenths = 10;
            break;
        case 2:
            DebugLog(kProbeLog, "MPEG Version 2 (ISO/IEC 13818-3)\n");
            AppendName(d, "MPEG2");
            versionTenths = 20;
            break;
        case 0:
            DebugLog(kProbeLog, "MPEG Version 2.5\n");
            AppendName(d, "MPEG2.5");
            versionTenths = 25;
            break;
        // The reserved version leaves versionTenths at 0 and adds no version to the name.
        default:
            DebugLog(kProbeLog, "reserved\n");
            break;
    }
    d.versionCode = versionTenths;

    const int layer = MpegLayer(f.layerIndex);
    // Both tables are indexed by layer number, with 0 standing for the reserved layer.
    static constexpr const char* kLayerLines[4] = {"reserved\n", "Layer I\n", "Layer II\n", "Layer III\n"};
    static constexpr const char* kLayerNames[4] = {"", "L1", "L2", "L3"};
    DebugLog(kProbeLog, "%s", kLayerLines[layer]);
    AppendName(d, kLayerNames[layer]);
    d.layer = layer;
    if (strict && layer != 3) return 0;

    // A protection bit of 0 means a CRC follows, so the flag is the bit inverted.
    d.crcFlag = f.protection ? 0 : 1;
    DebugLog(kProbeLog, "%s", d.crcFlag ? "Protected by CRC (16bit crc follows header)\n" : "Not protected\n");

    const int bitRate = MpegBitRate(versionTenths, layer, f.bitRateIndex);
    if (bitRate <= 0) return 0;  // free format, index 15, or no version/layer
    d.bitRateKbps = bitRate / 1000;
    DebugLog(kProbeLog, "BitRate:%dkbps\n", d.bitRateKbps);

    d.sampleRate = MpegSampleRate(versionTenths, f.sampleRateIndex);
    if (d.sampleRate == 0) return 0;
    DebugLog(kProbeLog, "SamplingRate:%dHz\n", d.sampleRate);

    // One formula for every version, as the header alone gives it.
    if (layer == 1)
        d.frameSize = (f.padding + d.bitRateKbps * 12000 / d.sampleRate) * 4;
    else
        d.frameSize = f.padding + d.bitRateKbps * 144000 / d.sampleRate;
    DebugLog(kProbeLog, "iFrameSize:%d bytes\n", d.frameSize);
    if (d.frameSize <= 0) return 0;

    // Channel mode 3 is mono; every other mode counts as two channels.
    d.channels = f.channelMode == 3 ? 1 : 2;
    DebugLog(kProbeLog, "Channels:%d\n", d.channels);

    if (!noDuration && dataSize > 0) {
        // Divides by bytes per second, for example 4,000,000 bytes at 128 kbit/s give
        // 4,000,000/16000 = 250 s. The result is rounded half up and capped at the int range.
        const double seconds = static_cast<double>(dataSize) / (d.bitRateKbps * 1000 * 0.125);
        const double rounded = std::floor(seconds + 0.5);
        d.durationSeconds = rounded > 2147483647.0 ? 2147483647 : static_cast<int>(rounded);
    }
    return 1;
}
