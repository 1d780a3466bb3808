// Fuzzes the Ogg Vorbis and OGM readers over the same input.
#include "fuzz_common.h"
#include "probe/io/file_io.h"
#include "probe/containers/ogg_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzStream stream(data, size);
    if (!stream.get()) return 0;
    for (auto* reader : {RunOgg, RunOgm}) {
        MediaProbeResult result;
        result.llFileLength = FileLength64(stream.get());
        reader(stream.get(), &result);
    }
    return 0;
}
