#include "probe/streams/avc_sps.h"

#include <limits>
#include <vector>

#include "probe/io/bit_reader.h"
#include "probe/streams/nal_unit.h"

namespace {

// Profiles whose sets carry chroma format, bit depths and scaling matrices.
bool HasChromaFields(uint32_t profile) {
    switch (profile) {
        case 100: case 110: case 122: case 244: case 44: case 83: case 86: case 118: case 128: case 138: case 139:
        case 134: case 135: case 144:
            return true;
        default:
            return false;
    }
}

void SkipScalingList(BitReader& r, int size) {
    int64_t lastScale = 8, nextScale = 8;
    for (int j = 0; j < size && r.good(); ++j) {
        if (nextScale != 0) {
            const int64_t delta = r.se();
            nextScale = ((lastScale + delta) % 256 + 256) % 256;
        }
        if (nextScale != 0) lastScale = nextScale;
    }
}

// Video usability information up to its timing fields: frames per second, or 0 when the set gives
// no timing or ends before it.
double VuiFrameRate(BitReader& r) {
    SkipVuiPictureFields(r);
    if (!r.flag()) return 0;  // timing_info_present_flag
    // A tick is one field: two make a frame.
    return ReadVuiTickRate(r) / 2;
}

}  // namespace

std::optional<SequenceFacts> ReadAvcSps(std::span<const uint8_t> nal) {
    if (nal.size() < 2) return std::nullopt;
    const std::vector<uint8_t> rbsp = UnescapeNalPayload(nal.subspan(1));  // after the NAL header
    BitReader r(rbsp);
    const uint32_t profile = r.bits(8);
    r.skip(16);  // constraint flags, level_idc
    r.ue();      // seq_parameter_set_id
    uint32_t chromaFormat = 1;  // 4:2:0 unless the set says otherwise
    bool separateColourPlanes = false;
    if (HasChromaFields(profile)) {
        chromaFormat = r.ue();
        if (chromaFormat > 3) return std::nullopt;
        if (chromaFormat == 3) separateColourPlanes = r.flag();
        r.ue();       // bit_depth_luma_minus8
        r.ue();       // bit_depth_chroma_minus8
        r.skip(1);    // qpprime_y_zero_transform_bypass_flag
        if (r.flag()) {  // seq_scaling_matrix_present_flag
            const int lists = chromaFormat != 3 ? 8 : 12;
            for (int i = 0; i < lists && r.good(); ++i)
                if (r.flag()) SkipScalingList(r, i < 6 ? 16 : 64);
        }
    }
    r.ue();  // log2_max_frame_num_minus4
    const uint32_t pocType = r.ue();
    if (pocType == 0) {
        r.ue();  // log2_max_pic_order_cnt_lsb_minus4
    } else if (pocType == 1) {
        r.skip(1);  // delta_pic_order_always_zero_flag
        r.se();     // offset_for_non_ref_pic
        r.se();     // offset_for_top_to_bottom_field
        const uint32_t cycle = r.ue();
        if (cycle > 255) return std::nullopt;
        for (uint32_t i = 0; i < cycle && r.good(); ++i) r.se();
    }
    r.ue();      // max_num_ref_frames
    r.skip(1);   // gaps_in_frame_num_value_allowed_flag
    const uint64_t widthMbs = uint64_t{r.ue()} + 1;
    const uint64_t heightUnits = uint64_t{r.ue()} + 1;
    const bool frameMbsOnly = r.flag();
    if (!r.good()) return std::nullopt;

    int64_t width = static_cast<int64_t>(widthMbs * 16);
    int64_t height = static_cast<int64_t>((frameMbsOnly ? 1 : 2) * heightUnits * 16);
    constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
    if (width > kMax || height > kMax) return std::nullopt;

    if (!frameMbsOnly) r.skip(1);  // mb_adaptive_frame_field_flag
    r.skip(1);                     // direct_8x8_inference_flag
    bool complete = true;          // every field up to here was there
    if (r.flag()) {                // frame_cropping_flag
        const int64_t left = r.ue(), right = r.ue(), top = r.ue(), bottom = r.ue();
        const uint32_t chromaArrayType = separateColourPlanes ? 0 : chromaFormat;
        const int64_t unitX = (chromaArrayType == 1 || chromaArrayType == 2) ? 2 : 1;
        const int64_t unitY = (chromaArrayType == 1 ? 2 : 1) * (frameMbsOnly ? 1 : 2);
        const int64_t croppedWidth = width - unitX * (left + right);
        const int64_t croppedHeight = height - unitY * (top + bottom);
        // A set cut inside the cropping fields, or cropping away the whole picture, keeps the
        // coded size.
        complete = r.good();
        if (complete && croppedWidth > 0 && croppedHeight > 0) {
            width = croppedWidth;
            height = croppedHeight;
        }
    }
    SequenceFacts facts;
    facts.width = static_cast<int>(width);
    facts.height = static_cast<int>(height);
    if (complete && r.flag()) facts.frameRate = VuiFrameRate(r);  // vui_parameters_present_flag
    return facts;
}

std::optional<AvcPictureSize> ReadAvcSpsPictureSize(std::span<const uint8_t> nal) {
    const auto facts = ReadAvcSps(nal);
    if (!facts) return std::nullopt;
    return AvcPictureSize{facts->width, facts->height};
}

std::optional<AvcPictureSize> ReadAvcPictureSize(std::span<const uint8_t> bytes) {
    if (bytes.empty()) return std::nullopt;
    return ReadAvcSpsPictureSize(bytes.subspan(1));
}
