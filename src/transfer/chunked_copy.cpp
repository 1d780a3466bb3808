#include "transfer/chunked_copy.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include "diag/debug_log.h"
#include "transfer/file_writer.h"

namespace fs = std::filesystem;

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

void RemovePartial(const std::string& path) {
    std::error_code ec;
    if (!fs::remove(fs::path(path), ec) && ec) DebugLog("debug.log", "Delete Err: %s", path.c_str());
}

}  // namespace

std::string PartialCopyPath(const std::string& destination) { return destination + ".tovalux-part"; }

int iCopyFileChunked(const std::string& source, const std::string& destination, const std::atomic<bool>& cancel,
                     IChunkProgress* progress, IFileWriterFactory* writers) {
    if (source.empty() || destination.empty()) return kCopyPathMissing;
    std::unique_ptr<std::FILE, FileCloser> in(std::fopen(source.c_str(), "rb"));
    if (!in) {
        DebugLog("debug.log", "File Open Error for Reading : %s", source.c_str());
        return kCopySourceNotOpened;
    }
    std::setvbuf(in.get(), nullptr, _IONBF, 0);
    std::error_code ec;
    const auto sourceSize = fs::file_size(fs::path(source), ec);
    const int64_t size = ec ? 0 : static_cast<int64_t>(sourceSize);

    StdioWriterFactory plain;
    if (!writers) writers = &plain;
    const std::string partial = PartialCopyPath(destination);
    std::unique_ptr<IFileWriter> out = writers->Create(partial);
    if (!out) {
        DebugLog("debug.log", "File Open Error for Writing : %s", destination.c_str());
        return kCopyDestNotCreated;
    }

    std::vector<uint8_t> buffer(kCopyChunkSize);
    int64_t copied = 0;
    int result = kCopyDone;
    for (;;) {
        const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), in.get());
        if (got < buffer.size() && std::ferror(in.get())) {
            DebugLog("debug.log", "Copy Exception: %s->%s", source.c_str(), destination.c_str());
            result = kCopyReadWriteFailed;
            break;
        }
        if (cancel.load(std::memory_order_relaxed)) {
            result = kCopyCancelled;
            break;
        }
        if (got > 0 && !out->Write(buffer.data(), got)) {
            DebugLog("debug.log", "Copy Exception: %s->%s", source.c_str(), destination.c_str());
            result = kCopyReadWriteFailed;
            break;
        }
        copied += static_cast<int64_t>(got);
        if (progress && !progress->OnChunk(copied, size)) {
            result = kCopyCancelled;
            break;
        }
        if (got < buffer.size()) break;
    }
    in.reset();
    const bool finished = out->Finish();
    out.reset();
    if (result == kCopyDone && !finished) {
        DebugLog("debug.log", "Copy Exception: %s->%s", source.c_str(), destination.c_str());
        result = kCopyReadWriteFailed;
    }
    if (result == kCopyDone) {
        // What reached the disk must be what was read; a short file is a failed copy.
        const auto written = fs::file_size(fs::path(partial), ec);
        if (ec || static_cast<int64_t>(written) != copied) result = kCopyReadWriteFailed;
    }
    if (result == kCopyDone) {
        fs::rename(fs::path(partial), fs::path(destination), ec);
        if (ec) {
            DebugLog("debug.log", "File Open Error for Writing : %s", destination.c_str());
            result = kCopyDestNotCreated;
        }
    }
    if (result != kCopyDone) RemovePartial(partial);
    return result;
}
