// Fuzzes the FLV reader over the input as a stream, and the two readers it hands tag data to (the
// H.264 parameter set and the AMF0 store) directly over the same bytes, so they are reached without
// first building a valid tag around them.
#include "fuzz_common.h"
#include "probe/containers/amf0_store.h"
#include "probe/streams/avc_sps.h"
#include "probe/io/file_io.h"
#include "probe/containers/flv_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    ReadAvcPictureSize(bytes);

    AmfStore store;
    store.Begin(bytes);
    store.ReadValue();
    store.ReadValue();
    store.Number("duration");
    store.Text("encoder");
    store.End();

    FuzzStream stream(data, size);
    if (!stream.get()) return 0;
    MediaProbeResult result;
    result.llFileLength = result.llSize = FileLength64(stream.get());
    RunFlv(stream.get(), &result);
    return 0;
}
