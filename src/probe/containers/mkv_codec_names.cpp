/*
 * Maps a Matroska CodecID to a short name by an exact, case-sensitive search of a fixed table,
 * where the first match wins.
 */
#include "probe/containers/mkv_codec_names.h"

namespace {

struct CodecNameRow {
    std::string_view codecId;
    std::string_view name;
};

// Several ids share one name: both PCM byte orders give "pcm" and every V_REAL id gives "real".
constexpr CodecNameRow kCodecNames[] = {
    {"A_AAC", "aac"},
    {"A_AAC/MPEG2/LC", "aac"},
    {"A_AC3", "ac3"},
    {"A_DTS", "dts"},
    {"A_FLAC", "flac"},
    {"A_MPEG/L1", "mp1"},
    {"A_MPEG/L2", "mp2"},
    {"A_MPEG/L3", "mp3"},
    {"A_PCM/INT/LIT", "pcm"},
    {"A_PCM/INT/BIG", "pcm"},
    {"A_QUICKTIME/QDMC", "quicktime"},
    {"A_QUICKTIME/QDM2", "quicktime"},
    {"V_QUICKTIME", "quicktime"},
    {"A_VORBIS", "vorbis"},
    {"V_MPEG1", "mpeg"},
    {"V_THEORA", "theora"},
    {"V_REAL/RV10", "real"},
    {"V_REAL/RV20", "real"},
    {"V_REAL/RV30", "real"},
    {"V_REAL/RV40", "real"},
    {"V_MPEG4/ISO/SP", "mpeg4"},
    {"V_MPEG4/ISO/ASP", "mpeg4"},
    {"V_MPEG4/ISO/AP", "mpeg4"},
    {"V_MPEG4/ISO/AVC", "h264"},
};

}  // namespace

std::string_view MkvCodecName(std::string_view codecId) {
    for (const CodecNameRow& row : kCodecNames)
        if (row.codecId == codecId) return row.name;
    // An unlisted id comes back as the caller's own view, valid only as long as its text.
    return codecId;
}
