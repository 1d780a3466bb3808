// tovalux-probe: probes media files with the indexer's own parsers and prints what it found.
//   tovalux-probe [--json] PATH...
// With --json, one JSON object per file per line. A path that cannot be opened is reported and
// makes the exit status 1 once every path was handled.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "probe/io/file_io.h"
#include "probe/media_probe.h"

namespace {

// An absent stream becomes JSON null, so the "audio" and "video" keys are always present. The
// meaning of i_val0..2 depends on the kind: audio gives rate, bit rate, channels; video gives
// width, height, bit rate. i_val3 is "extra" for both.
nlohmann::json StreamJson(const MediaStreamInfo* s, bool audio) {
    if (!s) return nullptr;
    nlohmann::json j;
    j["codec"] = std::string(s->s_cdc);
    if (audio) {
        j["sample_rate"] = s->i_val0;
        j["bitrate"] = s->i_val1;
        j["channels"] = s->i_val2;
    } else {
        j["width"] = s->i_val0;
        j["height"] = s->i_val1;
        j["bitrate"] = s->i_val2;
    }
    j["extra"] = s->i_val3;
    return j;
}

nlohmann::json ResultJson(const std::string& path, int code, const MediaProbeResult& r) {
    nlohmann::json j;
    j["path"] = path;
    j["code"] = code;
    // A missing kind is written as null rather than left out.
    j["kind"] = r.sKind ? nlohmann::json(std::string(r.sKind)) : nlohmann::json(nullptr);
    j["tag_length"] = r.iTagLength;
    j["size"] = r.llSize;
    j["file_length"] = r.llFileLength;
    j["duration"] = r.iDuration;
    j["bitrate"] = r.iBitrate;
    j["frame_rate"] = r.dFrameRate;
    j["index_entries"] = r.iIndexEntries;
    j["data_begin"] = r.iDataBegin;
    j["data_end"] = r.llDataEnd;
    j["audio"] = StreamJson(r.pAudio.get(), true);
    j["video"] = StreamJson(r.pVideo.get(), false);
    return j;
}

void PrintText(const std::string& path, int code, const MediaProbeResult& r) {
    std::printf("%s\n", path.c_str());
    std::printf("  code %d, kind %s\n", code, r.sKind ? r.sKind : "(none)");
    std::printf("  size %lld, duration %d s, bit rate %d kbit/s, frame rate %.3f\n", static_cast<long long>(r.llSize),
                r.iDuration, r.iBitrate, r.dFrameRate);
    std::printf("  tag length %d, index entries %d, data %d..%lld\n", r.iTagLength, r.iIndexEntries, r.iDataBegin,
                static_cast<long long>(r.llDataEnd));
    // Uses the same field mapping as StreamJson, and skips a stream line when that stream is
    // absent.
    if (r.pAudio)
        std::printf("  audio %s, %d Hz, %d kbit/s, %d channels (extra %d)\n", r.pAudio->s_cdc, r.pAudio->i_val0,
                    r.pAudio->i_val1, r.pAudio->i_val2, r.pAudio->i_val3);
    if (r.pVideo)
        std::printf("  video %s, %dx%d, %d kbit/s (extra %d)\n", r.pVideo->s_cdc, r.pVideo->i_val0, r.pVideo->i_val1,
                    r.pVideo->i_val2, r.pVideo->i_val3);
}

}  // namespace

int main(int argc, char** argv) {
    bool json = false;
    std::vector<std::string> paths;
    // Every argument is scanned before any work. --help anywhere prints usage and exits 0 even
    // when paths were given, --json anywhere applies to every path, and anything else, including
    // unknown options, is taken as a path.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--json")
            json = true;
        else if (arg == "--help" || arg == "-h") {
            std::printf("usage: tovalux-probe [--json] PATH...\n");
            return 0;
        } else
            paths.push_back(arg);
    }
    // With no paths, usage goes to standard error and the exit code is 2.
    if (paths.empty()) {
        std::fprintf(stderr, "usage: tovalux-probe [--json] PATH...\n");
        return 2;
    }
    int status = 0;
    for (const std::string& path : paths) {
        std::error_code ec;
        // An error from is_directory is ignored and counts as not a folder. A folder gets a null
        // path, and the failure then reads "is a folder" instead of errno's text.
        const bool isFolder = std::filesystem::is_directory(path, ec);
        InputFile file(isFolder ? nullptr : path.c_str());
        if (!file) {
            // errno is read right after the failed open, before any other call can change it.
            const std::string error = isFolder ? std::string("is a folder") : std::string(std::strerror(errno));
            // An unopenable path sets status 1, but the loop goes on to the remaining paths.
            status = 1;
            if (json)
                std::cout << nlohmann::json{{"path", path}, {"error", error}}.dump() << '\n';
            else
                std::fprintf(stderr, "%s: cannot open: %s\n", path.c_str(), error.c_str());
            continue;
        }
        MediaProbeResult result;
        // The probe's code is printed as is; a nonzero code does not change the exit status, since
        // only paths that could not be opened do.
        const int code = getMediaInfo(file.get(), &result, path.c_str());
        if (json)
            std::cout << ResultJson(path, code, result).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)
                      << '\n';
        else
            PrintText(path, code, result);
    }
    // Flushes the JSON lines written through cout before the status is returned.
    std::cout.flush();
    return status;
}
