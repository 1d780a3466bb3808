// Shared by the fuzz targets: the fuzz input as a read-only C stream, or as a file for readers
// that open by path.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

// A C stream over the input bytes; closed on destruction. Empty input gives an empty tmpfile.
class FuzzStream {
public:
    FuzzStream(const uint8_t* data, size_t size) {
        file_ = size ? fmemopen(const_cast<uint8_t*>(data), size, "rb") : std::tmpfile();
    }
    ~FuzzStream() {
        if (file_) std::fclose(file_);
    }
    std::FILE* get() const { return file_; }

private:
    std::FILE* file_ = nullptr;
};

// The input written to a per-process temporary file, for readers that open by path.
class FuzzFile {
public:
    FuzzFile(const uint8_t* data, size_t size, const char* extension) {
        path_ = "/tmp/tovalux-fuzz-" + std::to_string(getpid()) + extension;
        if (std::FILE* f = std::fopen(path_.c_str(), "wb")) {
            if (size) std::fwrite(data, 1, size, f);
            std::fclose(f);
        }
    }
    ~FuzzFile() { unlink(path_.c_str()); }
    const char* path() const { return path_.c_str(); }

private:
    std::string path_;
};
