// Writers that stand in for a failing disk: one that fails after a number of bytes (a write
// error part way, or a disk that fills up, keeping what fitted), and one whose final flush fails.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "transfer/file_writer.h"
#include "transfer/temp_file.h"

namespace transfer_test {

// Temporary files a copy left in the folder: there must be none once a copy has ended.
inline std::vector<std::string> LeftoverTempFiles(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        if (IsTempFileName(name) || name.find(".part") != std::string::npos) names.push_back(name);
    }
    return names;
}

class FaultWriterFactory final : public IFileWriterFactory {
public:
    enum class Fault { kWriteError, kDiskFull, kFinishError };
    FaultWriterFactory(Fault fault, int64_t failAfter) : m_fault(fault), m_failAfter(failAfter) {}

    std::unique_ptr<IFileWriter> Create(int fd, const std::string& path) override {
        created.push_back(path);
        auto inner = m_plain.Create(fd, path);
        if (!inner) return nullptr;
        return std::make_unique<Writer>(std::move(inner), m_fault, m_failAfter);
    }

    std::vector<std::string> created;

private:
    class Writer final : public IFileWriter {
    public:
        Writer(std::unique_ptr<IFileWriter> inner, Fault fault, int64_t failAfter)
            : m_inner(std::move(inner)), m_fault(fault), m_left(failAfter) {}
        bool Write(const uint8_t* data, std::size_t size) override {
            if (m_fault == Fault::kFinishError) return m_inner->Write(data, size);
            if (static_cast<int64_t>(size) <= m_left) {
                m_left -= static_cast<int64_t>(size);
                return m_inner->Write(data, size);
            }
            // A full disk takes what fits before it refuses; a write error takes nothing.
            if (m_fault == Fault::kDiskFull && m_left > 0) m_inner->Write(data, static_cast<std::size_t>(m_left));
            m_left = 0;
            return false;
        }
        bool Finish() override {
            const bool ok = m_inner->Finish();
            return m_fault == Fault::kFinishError ? false : ok;
        }

    private:
        std::unique_ptr<IFileWriter> m_inner;
        Fault m_fault;
        int64_t m_left;
    };

    StdioWriterFactory m_plain;
    Fault m_fault;
    int64_t m_failAfter;
};

}  // namespace transfer_test
