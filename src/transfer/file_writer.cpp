/*
 * Provides the plain IFileWriter: StdioWriterFactory wraps the temporary file's descriptor in an
 * unbuffered stdio stream, and StdioWriter writes through that stream and reports flush and close
 * errors from Finish.
 */
#include "transfer/file_writer.h"

#include <cstdio>

#if defined(_WIN32)
#include <io.h>
// On Windows the POSIX names map to the runtime's underscored functions, so the code below is
// shared.
#define fdopen _fdopen
#define close _close
#else
#include <unistd.h>
#endif

namespace {

class StdioWriter final : public IFileWriter {
public:
    explicit StdioWriter(std::FILE* file) : m_file(file) {}
    ~StdioWriter() override {
        if (m_file) std::fclose(m_file);
    }
    bool Write(const uint8_t* data, std::size_t size) override {
        return m_file && std::fwrite(data, 1, size, m_file) == size;
    }
    bool Finish() override {
        if (!m_file) return false;
        const bool flushed = std::fflush(m_file) == 0;
        // fclose reports errors the system kept back until the close (a full network disk).
        const bool closed = std::fclose(m_file) == 0;
        // Cleared so the destructor does not close the stream a second time and later calls return
        // false.
        m_file = nullptr;
        return flushed && closed;
    }

private:
    std::FILE* m_file;
};

}  // namespace

std::unique_ptr<IFileWriter> StdioWriterFactory::Create(int fd, const std::string&) {
    std::FILE* file = fdopen(fd, "wb");
    if (!file) {
        // The descriptor is closed when wrapping fails, keeping the rule that the writer side
        // always owns it.
        close(fd);
        return nullptr;
    }
    std::setvbuf(file, nullptr, _IONBF, 0);
    return std::make_unique<StdioWriter>(file);
}
