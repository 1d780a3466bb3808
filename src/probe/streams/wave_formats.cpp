/*
 * Maps a 16-bit audio format tag to a short name, a long name and a vendor through one constant
 * table kept in ascending tag order. A compile-time check proves that order, and FindWaveFormat
 * relies on it to binary-search the table. LookupWaveFormat copies a found row's texts into caller
 * buffers, while WaveFormatDisplayName returns a pointer into the table. All texts are string
 * literals with static storage, so the pointers that rows and callers hold stay valid for the
 * whole run.
 */
#include "probe/streams/wave_formats.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// Vendor texts shared by several rows; each such row stores the same pointer, so rows of one
// vendor show identical text.
constexpr const char* kMicrosoft = "Microsoft Corporation";
constexpr const char* kVoxware = "Voxware Inc";
constexpr const char* kSipro = "Sipro Lab Telecom Inc.";
constexpr const char* kOlivetti = "Ing C. Olivetti & C., S.p.A.";
constexpr const char* kLernout = "Lernout & Hauspie";
constexpr const char* kAtt = "AT&T Labs, Inc.";
constexpr const char* kDsp = "DSP Solutions, Inc.";
constexpr const char* kAntex = "Antex Electronics Corporation";
constexpr const char* kVorbis = "Ogg Vorbis";

// The long names keep the odd spacing and wording the rows have always shown.
constexpr std::array<WaveFormatRow, 143> kRows = {{
    {0x0000, "_", "unknown", "unknown"},
    {0x0001, "PCM", "PCM", kMicrosoft},
    {0x0002, "_", "ADPCM", kMicrosoft},
    {0x0003, "_", "IEEE_FLOAT", "Microsoft Corporation IEEE754"},
    {0x0004, "_", "VSELP", "Compaq Computer Corp."},
    {0x0005, "_", "IBM_CVSD", "IBM Corporation"},
    {0x0006, "_", "ALAW", kMicrosoft},
    {0x0007, "_", "MULAW", kMicrosoft},
    {0x0008, "DTS", "DTS", kMicrosoft},
    {0x0010, "_", "OKI_ADPCM", "OKI"},
    {0x0011, "_", "DVI_ADPCM", "Intel Corporation"},
    {0x0012, "_", "MEDIASPACE_ADPCM", "Videologic"},
    {0x0013, "_", "SIERRA_ADPCM", "Sierra Semiconductor Corp"},
    {0x0014, "_", "G723_ADPCM", kAntex},
    {0x0015, "_", "DIGISTD", kDsp},
    {0x0016, "_", "DIGIFIX", kDsp},
    {0x0017, "_", "DIALOGIC_OKI_ADPCM", "Dialogic Corporation"},
    {0x0018, "_", "MEDIAVISION_ADPCM", "Media Vision, Inc."},
    {0x0019, "_", "CU_CODEC", "Hewlett-Packard Company"},
    {0x0020, "_", "YAMAHA_ADPCM", "Yamaha Corporation of America"},
    {0x0021, "_", "SONARC", "Speech Compression"},
    {0x0022, "_", "DSPGROUP_TRUESPEECH", "DSP Group, Inc"},
    {0x0023, "_", "ECHOSC1 Echo", "Speech Corporation"},
    {0x0024, "_", "AUDIOFILE_AF36", "Virtual Music, Inc."},
    {0x0025, "_", "APTX", "Audio Processing Technology"},
    {0x0026, "_", "AUDIOFILE_AF10", "Virtual Music, Inc."},
    {0x0027, "_", "PROSODY_1612", "Aculab plc"},
    {0x0028, "LRC", "LRC", "Merging Technologies S.A."},
    {0x0030, "AC2", "DOLBY_AC2", "Dolby Laboratories"},
    {0x0031, "_", "GSM610", kMicrosoft},
    {0x0032, "MSN", "MSNAUDIO", kMicrosoft},
    {0x0033, "_", "ANTEX_ADPCME", kAntex},
    {0x0034, "_", "CONTROL_RES_VQLPC", "Control Resources Limited"},
    {0x0035, "_", "DIGIREAL", kDsp},
    {0x0036, "_", "DIGIADPCM", kDsp},
    {0x0037, "_", "CONTROL_RES_CR10", "Control Resources Limited"},
    {0x0038, "_", "NMS_VBXADPCM", "Natural MicroSystems"},
    {0x0039, "_", "CS_IMAADPCM", "Crystal Semiconductor IMA ADPCM"},
    {0x003A, "_", "ECHOSC3", "Echo Speech Corporation"},
    {0x003B, "_", "ROCKWELL_ADPCM", "Rockwell International"},
    {0x003C, "_", "ROCKWELL_DIGITALK", "Rockwell International"},
    {0x003D, "_", "XEBEC Xebec", "Multimedia Solutions Limited"},
    {0x0040, "_", "G721_ADPCM", kAntex},
    {0x0041, "_", "G728_CELP", kAntex},
    {0x0042, "_", "MSG723", kMicrosoft},
    {0x0050, "MP2", "MPEG (MP1/MP2)", kMicrosoft},
    {0x0052, "_", "RT24", "InSoft, Inc."},
    {0x0053, "_", "PAC", "InSoft, Inc."},
    {0x0055, "MP3", "MPEGLAYER3 (MP3)", "ISO/MPEG"},
    {0x0059, "_", "LUCENT_G723", "Lucent Technologies"},
    {0x0060, "_", "CIRRUS", "Cirrus Logic"},
    {0x0061, "_", "ESPCM", "ESS Technology"},
    {0x0062, "_", "VOXWARE", kVoxware},
    {0x0063, "VOX", "CANOPUS_ATRAC", "Canopus, co., Ltd."},
    {0x0064, "_", "G726_ADPCM", "APICOM"},
    {0x0065, "_", "G722_ADPCM", "APICOM"},
    {0x0066, "_", "DSAT", kMicrosoft},
    {0x0067, "_", "DSAT_DISPLAY", kMicrosoft},
    {0x0069, "VOX", "VOXWARE_BYTE_ALIGNED", kVoxware},
    {0x0070, "VOX", "VOXWARE_AC8", kVoxware},
    {0x0071, "VOX", "VOXWARE_AC10", kVoxware},
    {0x0072, "VOX", "VOXWARE_AC16", kVoxware},
    {0x0073, "VOX", "VOXWARE_AC20", kVoxware},
    {0x0074, "VOX", "VOXWARE_RT24", kVoxware},
    {0x0075, "VOX", "VOXWARE_RT29", kVoxware},
    {0x0076, "VOX", "VOXWARE_RT29HW", kVoxware},
    {0x0077, "VOX", "VOXWARE_VR12", kVoxware},
    {0x0078, "VOX", "VOXWARE_VR18", kVoxware},
    {0x0079, "VOX", "VOXWARE_TQ40", kVoxware},
    {0x0080, "_", "SOFTSOUND", "Softsound, Ltd."},
    {0x0081, "VOX", "VOXWARE_TQ60", kVoxware},
    {0x0082, "_", "MSRT24", kMicrosoft},
    {0x0083, "_", "G729A", kAtt},
    {0x0084, "_", "MVI_MVI2", "Motion Pixels"},
    {0x0085, "_", "DF_G726", "DataFusion Systems (Pty) (Ltd)"},
    {0x0086, "_", "DF_GSM610", "DataFusion Systems (Pty) (Ltd)"},
    {0x0088, "_", "ISIAUDIO", "Iterated Systems, Inc."},
    {0x0089, "_", "ONLIVE", "OnLive! Technologies, Inc."},
    {0x0091, "SBC", "SBC24", "Siemens Business Communications Systems"},
    {0x0092, "AC3", "DOLBY_AC3_SPDIF", "Sonic Foundry"},
    {0x0093, "_", "MEDIASONIC_G723", "MediaSonic"},
    {0x0094, "_", "PROSODY_8KBPS", "Aculab plc"},
    {0x0097, "_", "ZYXEL_ADPCM", "ZyXEL Communications, Inc."},
    {0x0098, "_", "PHILIPS_LPCBB", "Philips Speech Processing"},
    {0x0099, "_", "PACKED Studer", "Professional Audio AG"},
    {0x00A0, "_", "MALDEN_PHONYTALK", "Malden Electronics Ltd."},
    {0x0100, "_", "RHETOREX_ADPCM", "Rhetorex Inc."},
    {0x0101, "_", "IRAT", "BeCubed Software Inc."},
    {0x0111, "VVO", "VIVO_G723", "Vivo Software"},
    {0x0112, "VVO", "VIVO_SIREN", "Vivo Software"},
    {0x0123, "_", "DIGITAL_G723", "Digital Equipment Corporation"},
    {0x0125, "_", "SANYO_LD_ADPCM", "Sanyo Electric Co., Ltd."},
    {0x0130, "_", "SIPROLAB_ACEPLNET", kSipro},
    {0x0131, "_", "SIPROLAB_ACELP4800", kSipro},
    {0x0132, "_", "SIPROLAB_ACELP8V3", kSipro},
    {0x0133, "_", "SIPROLAB_G729", kSipro},
    {0x0134, "_", "SIPROLAB_G729A", kSipro},
    {0x0135, "_", "SIPROLAB_KELVIN", kSipro},
    {0x0140, "_", "G726ADPCM", "Dictaphone Corporation"},
    {0x0150, "_", "QUALCOMM_PUREVOICE", "Qualcomm, Inc."},
    {0x0151, "_", "QUALCOMM_HALFRATE", "Qualcomm, Inc."},
    {0x0155, "_", "TUBGSM", "Ring Zero Systems, Inc."},
    {0x0160, "MSA", "MSAUDIO1 (ALSO DIVX)", kMicrosoft},
    {0x0161, "DIV", "DIVX (same as WMA)", "DivX Networks"},
    {0x0200, "_", "CREATIVE_ADPCM", "Creative Labs, Inc"},
    {0x0202, "_", "CREATIVE_FASTSPEECH8", "Creative Labs, Inc"},
    {0x0203, "_", "CREATIVE_FASTSPEECH10", "Creative Labs, Inc"},
    {0x0210, "_", "UHER_ADPCM", "UHER informatic GmbH"},
    {0x0220, "_", "QUARTERDECK", "Quarterdeck Corporation"},
    {0x0230, "_", "ILINK_VC", "I-link Worldwide"},
    {0x0240, "_", "RAW_SPORT", "Aureal Semiconductor"},
    {0x0250, "_", "IPI_HSX", "Interactive Products, Inc."},
    {0x0251, "_", "IPI_RPELP", "Interactive Products, Inc."},
    {0x0260, "_", "CS2", "Consistent Software"},
    {0x0270, "_", "SONY_SCX", "Sony Corp."},
    {0x0300, "_", "FM_TOWNS_SND", "Fujitsu Corp."},
    {0x0400, "_", "BTV_DIGITAL", "Brooktree Corporation"},
    {0x0401, "_", "Intel Music Coder (IMC)", "Intel Corporation"},
    {0x0450, "_", "QDESIGN_MUSIC", "QDesign Corporation"},
    {0x0680, "_", "VME_VMPCM", kAtt},
    {0x0681, "_", "TPC", kAtt},
    {0x1000, "_", "OLIGSM", kOlivetti},
    {0x1001, "_", "OLIADPCM", kOlivetti},
    {0x1002, "_", "OLICELP", kOlivetti},
    {0x1003, "_", "OLISBC", kOlivetti},
    {0x1004, "_", "OLIOPR", kOlivetti},
    {0x1100, "_", "LH_CODEC", kLernout},
    {0x1101, "_", "L & H CELP codec", kLernout},
    {0x1102, "_", "L & H SBC codec", kLernout},
    {0x1103, "_", "L & H SBC codec", kLernout},
    {0x1104, "_", "L & H SBC codec", kLernout},
    {0x1400, "_", "NORRIS", "Norris Communications, Inc."},
    {0x1401, "_", "ISIAUDIO", kAtt},
    {0x1500, "_", "SOUNDSPACE_MUSICOMPRESS", kAtt},
    {0x181C, "VOX", "VoxWare RT24 speech codec", kVoxware},
    {0x1FC4, "_", "NCT ALF2CD codec", "NCT Soft"},
    {0x2000, "AC3", "Dolby Digital AC3", "Dolby Laboratories, Inc"},
    {0x674F, "OGG", "OGG_VORBIS_1", kVorbis},
    {0x6750, "OGG", "OGG_VORBIS_2", kVorbis},
    {0x6751, "OGG", "OGG_VORBIS_3", kVorbis},
    {0x676F, "OGG", "OGG_VORBIS_1_PLUS", kVorbis},
    {0x6770, "OGG", "OGG_VORBIS_2_PLUS", kVorbis},
    {0x6771, "OGG", "OGG_VORBIS_3_PLUS", kVorbis},
}};

// Runs at compile time over the table: each tag must be greater than the one before, which rules
// out both a row out of order and two rows with the same tag.
constexpr bool StrictlyAscending() {
    // Starts at 1 so each row is compared with its predecessor; with a single row the loop does
    // nothing and the table counts as ascending.
    for (std::size_t i = 1; i < kRows.size(); ++i)
        if (kRows[i - 1].tag >= kRows[i].tag) return false;
    return true;
}
// Adding a row out of place, say 0x0045 after 0x0050, stops the build here instead of leaving
// lower_bound to miss tags without notice.
static_assert(StrictlyAscending(), "the lookup is a binary search over ascending tags");

// Copies into a caller buffer of at least 64 bytes, always terminated.
void CopyName(char* out, const char* text) {
    // The size every caller promises for its buffers; one byte of it is held back for the
    // terminating zero.
    constexpr std::size_t kBuffer = 64;
    // Longer texts are cut: a 70-character name keeps its first 63 characters, and the zero goes
    // at index 63.
    const std::size_t n = std::min(std::strlen(text), kBuffer - 1);
    std::memcpy(out, text, n);
    out[n] = '\0';
}

}  // namespace

// Exposes the rows for listing; the span views the static table, so it stays valid for as long as
// the program runs.
std::span<const WaveFormatRow> WaveFormatTable() { return kRows; }

// Binary search: lower_bound gives the first row whose tag is not less than the one asked for,
// which is the matching row when the tag is present.
std::optional<WaveFormatRow> FindWaveFormat(uint16_t tag) {
    // The comparator takes the row first and the tag second, the order in which lower_bound passes
    // them.
    const auto it = std::lower_bound(kRows.begin(), kRows.end(), tag,
                                     [](const WaveFormatRow& row, uint16_t t) { return row.tag < t; });
    // A tag between rows lands on the next greater row, for example 0x0009 on 0x0010, and a tag
    // above 0x6771 lands on the end; both give nothing.
    if (it == kRows.end() || it->tag != tag) return std::nullopt;
    // Returns a copy of the row, whose text pointers still point into the static literals.
    return *it;
}

// Reports 1 or 0 instead of an optional, for callers that work with plain character buffers.
int LookupWaveFormat(uint16_t tag, char* shortName, char* longName, char* vendor) {
    const std::optional<WaveFormatRow> row = FindWaveFormat(tag);
    // Nothing is written on a miss, so the buffers keep whatever they held.
    if (!row) return 0;
    // Each buffer is checked on its own, so a caller can ask for just the vendor by passing null
    // for the other two.
    if (shortName) CopyName(shortName, row->shortName);
    if (longName) CopyName(longName, row->longName);
    if (vendor) CopyName(vendor, row->vendor);
    return 1;
}

// Picks one name to show, without copying anything.
const char* WaveFormatDisplayName(uint16_t tag) {
    const std::optional<WaveFormatRow> row = FindWaveFormat(tag);
    // An unknown tag yields an empty literal rather than null, so the result can be printed
    // directly.
    if (!row) return "";
    // Rows whose short name is the placeholder "_" fall back to the long name: 0x0001 gives "PCM"
    // from its short name, while 0x0002 gives "ADPCM" from its long one.
    return std::strcmp(row->shortName, "_") == 0 ? row->longName : row->shortName;
}
