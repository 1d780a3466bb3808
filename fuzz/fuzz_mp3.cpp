// Fuzzes the MPEG audio reader: the frame search in both modes, from the start and from an offset
// the input chooses, and the one-header describer on the first four bytes.
#include "fuzz_common.h"
#include "probe/containers/mpeg_audio.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint8_t flags = data[0];
    const uint8_t* body = data + 1;
    const size_t bodySize = size - 1;

    if (bodySize >= 4) {
        MpegHeaderDescription d;
        DescribeMPEGaudioHeader(body, &d, (flags & 1) != 0, static_cast<int64_t>(bodySize), (flags & 2) != 0);
    }

    FuzzStream stream(body, bodySize);
    if (!stream.get()) return 0;
    const int64_t startOffset = (flags & 4) ? static_cast<int64_t>(flags >> 3) * 37 : 0;
    MediaProbeResult check;
    check.llFileLength = static_cast<int64_t>(bodySize);
    RunMp3(stream.get(), &check, true, startOffset);
    MediaProbeResult full;
    full.llFileLength = static_cast<int64_t>(bodySize);
    RunMp3(stream.get(), &full, false, startOffset);
    MediaProbeResult again;
    ReadMPEGaudioInfo(stream.get(), &again, static_cast<int64_t>(flags), false);
    return 0;
}
