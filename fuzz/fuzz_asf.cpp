// Fuzzes the ASF reader: both probes, the kind tests and the other queries, from the start and
// from a position taken from the input.
#include "fuzz_common.h"
#include "probe/containers/asf_parser.h"
#include "probe/io/file_io.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzStream stream(data, size);
    std::FILE* file = stream.get();
    if (!file) return 0;
    const int64_t length = static_cast<int64_t>(size);

    MediaProbeResult wma;
    wma.llFileLength = wma.llSize = length;
    RunWma(file, &wma);
    MediaProbeResult wmv;
    wmv.llFileLength = wmv.llSize = length;
    RunWmv(file, &wmv);

    // The kind tests start 128 bytes in, as the probe entry's do.
    uint32_t out32 = 0;
    FileSeek64(file, size > 128 ? 128 : 0);
    AsfStreamQuery(file, &out32, SPVAL_HAS_AUDIO, true);
    AsfStreamQuery(file, &out32, SPVAL_HAS_VIDEO, true);

    // A few more queries, chosen by the first byte, from a position given by the second.
    if (size >= 2) {
        FileSeek64(file, data[1] % (size / 2 + 1));
        uint64_t out64 = 0;
        char text[256];
        const int pick = data[0];
        AsfFileProperty(file, &out64, 1 + pick % 11, pick & 1);
        AsfDataObject(file, &out64, 101 + pick % 5, true);
        AsfSimpleIndex(file, &out64, 201 + pick % 7, true, (pick & 2) ? static_cast<int64_t>(data[1]) * 64 : 0);
        AsfStreamQuery(file, &out32, (pick & 4) ? 101 + pick % 9 : 201 + pick % 9, pick & 1);
        AsfCodecListText(file, text, sizeof text, (pick & 8) ? 101 + pick % 2 : 201 + pick % 2, true);
        AsfDuration(file);
    }
    return 0;
}
