/*
 * Reads an HEVC sequence parameter set far enough to report the picture size after the conformance
 * window and, when the usability information carries timing, the frame rate. ReadHevcSps drops the
 * two-byte NAL header and the emulation prevention bytes, then reads every field in bitstream
 * order with one BitReader. Helpers skip the profile-tier-level block and the scaling lists.
 * Short-term reference picture sets are decoded rather than skipped, because a predicted set's
 * length depends on the set before it. Once the size is known, a later break or out-of-range value
 * returns the facts gathered so far instead of nothing.
 */
#include "probe/streams/hevc_sps.h"

#include <algorithm>
#include <vector>

#include "probe/io/bit_reader.h"
#include "probe/streams/nal_unit.h"

namespace {

constexpr std::size_t kNalHeaderBytes = 2;
constexpr uint32_t kMaxSubLayers = 7;
// These caps stop parsing on corrupt counts, which also bounds the loops and vector growth below.
constexpr uint32_t kMaxShortTermSets = 64;
constexpr uint32_t kMaxPicturesPerSet = 16;
constexpr uint32_t kMaxLongTermPictures = 32;
constexpr uint32_t kMaxPictureSide = 16888;  // the largest size any level allows

// General and sub-layer profile fields: profile space, tier, profile, 32 compatibility flags,
// four source flags and 43 + 1 reserved or constraint bits.
constexpr int kProfileBits = 2 + 1 + 5 + 32 + 4 + 43 + 1;
constexpr int kLevelBits = 8;

// Skips the general profile and level, one present-flag pair per sub-layer, padding up to eight
// pairs, then the optional sub-layer fields. Example: maxSubLayersMinus1 = 2 reads two flag pairs,
// then 2 * (8 - 2) = 12 padding bits. The caller must keep maxSubLayersMinus1 below 7 so the
// arrays hold every flag.
void SkipProfileTierLevel(BitReader& r, uint32_t maxSubLayersMinus1) {
    r.skip(kProfileBits + kLevelBits);
    bool profilePresent[kMaxSubLayers] = {};
    bool levelPresent[kMaxSubLayers] = {};
    for (uint32_t i = 0; i < maxSubLayersMinus1; ++i) {
        profilePresent[i] = r.flag();
        levelPresent[i] = r.flag();
    }
    // With no sub-layers there are neither flag pairs nor padding.
    if (maxSubLayersMinus1 > 0) r.skip(2 * (8 - maxSubLayersMinus1));  // reserved_zero_2bits
    for (uint32_t i = 0; i < maxSubLayersMinus1; ++i) {
        if (profilePresent[i]) r.skip(kProfileBits);
        if (levelPresent[i]) r.skip(kLevelBits);
    }
}

void SkipScalingListData(BitReader& r) {
    for (int sizeId = 0; sizeId < 4 && r.good(); ++sizeId) {
        // At sizeId 3 only matrixId 0 and 3 are coded, hence the step of 3.
        for (int matrixId = 0; matrixId < 6; matrixId += sizeId == 3 ? 3 : 1) {
            if (!r.flag()) {  // scaling_list_pred_mode_flag: copied from another list
                r.ue();       // scaling_list_pred_matrix_id_delta
                continue;
            }
            // 1 << (4 + 2 * sizeId) gives 16 for sizeId 0, 64 for sizeId 1, and larger sizes are
            // capped at 64.
            const int coefficients = std::min(64, 1 << (4 + (sizeId << 1)));
            // The 16x16 and 32x32 sizes carry a DC coefficient before their list.
            if (sizeId > 1) r.se();  // scaling_list_dc_coef_minus8
            for (int i = 0; i < coefficients && r.good(); ++i) r.se();
        }
    }
}

// The picture order count differences of one short-term reference picture set, kept because a
// later set may be predicted from it.
struct ShortTermSet {
    std::vector<int64_t> negative;  // DeltaPocS0, nearest first
    std::vector<int64_t> positive;  // DeltaPocS1, nearest first
};

// st_ref_pic_set(index) as a sequence parameter set holds it; false on a broken set.
bool ReadShortTermSet(BitReader& r, std::vector<ShortTermSet>& sets) {
    const std::size_t index = sets.size();
    ShortTermSet set;
    // The set's index is its position in `sets`, so sets must be read in order. Only a set after
    // the first may be predicted.
    if (index != 0 && r.flag()) {  // inter_ref_pic_set_prediction_flag: predicted from the set before
        const ShortTermSet& ref = sets[index - 1];
        const int64_t sign = r.flag() ? -1 : 1;
        const uint32_t absMinus1 = r.ue();
        // Keeps deltaRps within plus or minus 2^15 so the sums below stay small.
        if (absMinus1 >= (1u << 15)) return false;
        const int64_t deltaRps = sign * (int64_t{absMinus1} + 1);
        const std::size_t refCount = ref.negative.size() + ref.positive.size();
        // One flag pair per picture of the reference set, and one for deltaRps itself.
        std::vector<bool> useDelta(refCount + 1);
        for (std::size_t j = 0; j <= refCount; ++j) {
            const bool used = r.flag();  // used_by_curr_pic_flag
            // use_delta_flag is coded only when used_by_curr_pic_flag is 0 and is otherwise taken
            // as 1; the || reads it only in that case.
            useDelta[j] = used || r.flag();
        }
        const std::size_t neg = ref.negative.size();
        // useDelta holds the reference negatives at j, its positives at neg + j and deltaRps at
        // refCount. Example: reference negative {-1,-2}, positive {1,3}, deltaRps -5, all flags
        // set: negatives come out {-2,-4,-5,-6,-7}, nearest first, and there are no positives.
        for (std::size_t j = ref.positive.size(); j-- > 0;) {
            const int64_t d = ref.positive[j] + deltaRps;
            if (d < 0 && useDelta[neg + j]) set.negative.push_back(d);
        }
        if (deltaRps < 0 && useDelta[refCount]) set.negative.push_back(deltaRps);
        for (std::size_t j = 0; j < neg; ++j) {
            const int64_t d = ref.negative[j] + deltaRps;
            if (d < 0 && useDelta[j]) set.negative.push_back(d);
        }
        // Positives follow the mirror order: reversed negatives, then deltaRps, then positives in
        // order, so they also come out nearest first.
        for (std::size_t j = neg; j-- > 0;) {
            const int64_t d = ref.negative[j] + deltaRps;
            if (d > 0 && useDelta[j]) set.positive.push_back(d);
        }
        if (deltaRps > 0 && useDelta[refCount]) set.positive.push_back(deltaRps);
        for (std::size_t j = 0; j < ref.positive.size(); ++j) {
            const int64_t d = ref.positive[j] + deltaRps;
            if (d > 0 && useDelta[neg + j]) set.positive.push_back(d);
        }
        // Prediction can produce more pictures than the cap allows, and such a set is refused.
        if (set.negative.size() > kMaxPicturesPerSet || set.positive.size() > kMaxPicturesPerSet) return false;
    } else {
        const uint32_t negatives = r.ue();
        const uint32_t positives = r.ue();
        if (negatives > kMaxPicturesPerSet || positives > kMaxPicturesPerSet) return false;
        // Explicit deltas add up. Minus-one values 0 then 2 store -1, then -4.
        int64_t poc = 0;
        for (uint32_t i = 0; i < negatives && r.good(); ++i) {
            poc -= int64_t{r.ue()} + 1;  // delta_poc_s0_minus1
            r.skip(1);                   // used_by_curr_pic_s0_flag
            set.negative.push_back(poc);
        }
        poc = 0;
        for (uint32_t i = 0; i < positives && r.good(); ++i) {
            poc += int64_t{r.ue()} + 1;  // delta_poc_s1_minus1
            r.skip(1);                   // used_by_curr_pic_s1_flag
            set.positive.push_back(poc);
        }
    }
    // The set is appended before the reader's state is checked; a false return ends the caller's
    // loop in either case.
    sets.push_back(std::move(set));
    return r.good();
}

// Video usability information up to its timing fields: frames per second, or 0.
double VuiFrameRate(BitReader& r) {
    SkipVuiPictureFields(r);
    r.skip(3);  // neutral_chroma_indication_flag, field_seq_flag, frame_field_info_present_flag
    // The four window offsets are read only to move the reader past them.
    if (r.flag()) {  // default_display_window_flag
        for (int i = 0; i < 4; ++i) r.ue();
    }
    if (!r.flag()) return 0;  // vui_timing_info_present_flag
    return ReadVuiTickRate(r);
}

}  // namespace

std::optional<SequenceFacts> ReadHevcSps(std::span<const uint8_t> nal) {
    // A unit of two bytes or fewer has nothing after its header.
    if (nal.size() <= kNalHeaderBytes) return std::nullopt;
    const std::vector<uint8_t> rbsp = UnescapeNalPayload(nal.subspan(kNalHeaderBytes));
    BitReader r(rbsp);
    r.skip(4);  // sps_video_parameter_set_id
    const uint32_t maxSubLayersMinus1 = r.bits(3);
    // Keeps the sub-layer count within the seven-entry arrays of SkipProfileTierLevel.
    if (maxSubLayersMinus1 >= kMaxSubLayers) return std::nullopt;
    r.skip(1);  // sps_temporal_id_nesting_flag
    SkipProfileTierLevel(r, maxSubLayersMinus1);
    r.ue();  // sps_seq_parameter_set_id
    const uint32_t chromaFormat = r.ue();
    if (chromaFormat > 3) return std::nullopt;
    // The flag is coded only for 4:4:4. When set, ChromaArrayType becomes 0, which changes the
    // crop units below.
    const bool separateColourPlanes = chromaFormat == 3 && r.flag();
    const uint32_t width = r.ue();
    const uint32_t height = r.ue();
    if (!r.good() || width == 0 || height == 0 || width > kMaxPictureSide || height > kMaxPictureSide)
        return std::nullopt;

    SequenceFacts facts;
    facts.width = static_cast<int>(width);
    facts.height = static_cast<int>(height);
    if (r.flag()) {  // conformance_window_flag: offsets in chroma sample units
        const uint32_t chromaArrayType = separateColourPlanes ? 0 : chromaFormat;
        // Example: 4:2:0 (format 1) at 1920x1088 with a bottom offset of 4 gives 1088 - 2 * 4 =
        // 1080.
        const int64_t unitX = (chromaArrayType == 1 || chromaArrayType == 2) ? 2 : 1;
        const int64_t unitY = chromaArrayType == 1 ? 2 : 1;
        const int64_t left = r.ue(), right = r.ue(), top = r.ue(), bottom = r.ue();
        const int64_t croppedWidth = int64_t{width} - unitX * (left + right);
        const int64_t croppedHeight = int64_t{height} - unitY * (top + bottom);
        if (!r.good()) return facts;
        // A crop that would leave no picture keeps the coded size.
        if (croppedWidth > 0 && croppedHeight > 0) {
            facts.width = static_cast<int>(croppedWidth);
            facts.height = static_cast<int>(croppedHeight);
        }
    }
    r.ue();  // bit_depth_luma_minus8
    r.ue();  // bit_depth_chroma_minus8
    // This length is needed for the long-term entries later. Above 16 bits, parsing stops with the
    // size only.
    const uint32_t pocLsbBits = r.ue() + 4;  // log2_max_pic_order_cnt_lsb_minus4
    if (pocLsbBits > 16) return facts;
    const bool orderingForAll = r.flag();  // sps_sub_layer_ordering_info_present_flag
    // Without per-sub-layer info, only the highest sub-layer's triple is coded.
    for (uint32_t i = orderingForAll ? 0 : maxSubLayersMinus1; i <= maxSubLayersMinus1; ++i) {
        r.ue();  // sps_max_dec_pic_buffering_minus1
        r.ue();  // sps_max_num_reorder_pics
        r.ue();  // sps_max_latency_increase_plus1
    }
    for (int i = 0; i < 6; ++i) r.ue();  // coding and transform block sizes, hierarchy depths
    // The && reads the data-present flag only when scaling lists are enabled.
    if (r.flag() && r.flag()) SkipScalingListData(r);  // scaling_list_enabled, sps_scaling_list_data_present
    r.skip(2);       // amp_enabled_flag, sample_adaptive_offset_enabled_flag
    if (r.flag()) {  // pcm_enabled_flag
        r.skip(8);   // sample bit depths
        // These are the two PCM coding block size fields, log2 minimum and difference.
        r.ue();
        r.ue();
        r.skip(1);  // pcm_loop_filter_disabled_flag
    }
    const uint32_t shortTermSets = r.ue();
    if (!r.good() || shortTermSets > kMaxShortTermSets) return facts;
    std::vector<ShortTermSet> sets;
    // The sets are read in order because each may be predicted from the one before.
    for (uint32_t i = 0; i < shortTermSets; ++i)
        if (!ReadShortTermSet(r, sets)) return facts;
    if (r.flag()) {  // long_term_ref_pics_present_flag
        const uint32_t longTerm = r.ue();
        if (longTerm > kMaxLongTermPictures) return facts;
        // Each long-term entry is a pocLsbBits-wide POC LSB plus its used flag.
        for (uint32_t i = 0; i < longTerm; ++i) r.skip(pocLsbBits + 1);  // lt_ref_pic_poc_lsb_sps, used flag
    }
    r.skip(2);  // sps_temporal_mvp_enabled_flag, strong_intra_smoothing_enabled_flag
    // Reached only with the reader intact. Any earlier stop leaves frameRate as SequenceFacts
    // initialises it.
    if (r.good() && r.flag()) facts.frameRate = VuiFrameRate(r);  // vui_parameters_present_flag
    return facts;
}
