// Where a copy writes its bytes. The copy goes through this interface so that a failing disk can
// be stood in for: a writer that fails part way or reports a full disk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class IFileWriter {
public:
    virtual ~IFileWriter() = default;
    // Writes all `size` bytes; false on any error (a full disk included).
    virtual bool Write(const uint8_t* data, std::size_t size) = 0;
    // Flushes and closes; false when data could not be put on the disk. Called once.
    virtual bool Finish() = 0;
};

class IFileWriterFactory {
public:
    virtual ~IFileWriterFactory() = default;
    // A writer for the temporary file `path` that the copy has just created, empty and
    // exclusively, and opened as `fd`. The writer owns the descriptor (and closes it even when
    // it returns null).
    virtual std::unique_ptr<IFileWriter> Create(int fd, const std::string& path) = 0;
};

// The plain writer: the descriptor as a stream without library buffering, so each 64 KiB chunk
// is one write to the system.
class StdioWriterFactory final : public IFileWriterFactory {
public:
    std::unique_ptr<IFileWriter> Create(int fd, const std::string& path) override;
};
