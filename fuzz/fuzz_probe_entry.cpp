// Fuzzes the probe entry: kind decision by every extension, then the chosen reader.
#include "fuzz_common.h"
#include "probe/media_probe.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const char* const kNames[] = {"x",     "x.mp3", "x.ogg", "x.wma", "x.wmv", "x.mpg", "x.ogm", "x.mkv",
                                         "x.asf", "x.m4a", "x.mp4", "x.mov", "x.flv", "x.ts"};
    if (size < 1) return 0;
    const char* name = kNames[data[0] % (sizeof kNames / sizeof kNames[0])];
    FuzzStream stream(data + 1, size - 1);
    if (!stream.get()) return 0;
    MediaProbeResult result;
    getMediaInfo(stream.get(), &result, name);
    return 0;
}
