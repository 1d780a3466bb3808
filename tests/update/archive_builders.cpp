/*
 * Builds the archives the update tests serve. WriteZip lends each member's bytes to libzip, which
 * compresses and writes them only when zip_close runs. BuildCabinet joins all members into one
 * stream and cuts it into blocks of at most 32,768 bytes. It can deflate each block through
 * RawDeflate, then writes the header, the folder record and the file records ahead of the blocks,
 * with offsets worked out from the record sizes first.
 */
#include "update/archive_builders.h"

#include <zip.h>
#include <zlib.h>

#include <stdexcept>

namespace update_testing {

using testing_support::ByteBuilder;
using testing_support::Bytes;

void WriteZip(const std::string& path, const std::vector<ArchiveMember>& members) {
    int error = 0;
    zip_t* zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!zip) throw std::runtime_error("zip_open");
    for (const auto& [name, data] : members) {
        zip_source_t* source = zip_source_buffer(zip, data.data(), data.size(), 0);
        const zip_int64_t index = zip_file_add(zip, name.c_str(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) throw std::runtime_error("zip_file_add " + name);
        zip_set_file_compression(zip, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 9);
    }
    // The buffers must live until the archive is written.
    if (zip_close(zip) != 0) throw std::runtime_error("zip_close");
}

namespace {

Bytes RawDeflate(const Bytes& in) {
    z_stream z{};
    // Window bits -15 give a raw deflate stream with no zlib header or trailer, the form an MSZIP
    // block carries after its "CK".
    if (deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) throw std::runtime_error("deflateInit2");
    // Room beyond deflateBound lets a single Z_FINISH call end the stream; any other result
    // throws.
    Bytes out(deflateBound(&z, static_cast<uLong>(in.size())) + 16);
    z.next_in = const_cast<Bytef*>(in.data());
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    if (deflate(&z, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("deflate");
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

}  // namespace

Bytes BuildCabinet(const std::vector<ArchiveMember>& members, CabMethod method) {
    Bytes stream;  // every file's bytes, one after another, as the folder holds them
    for (const auto& m : members) stream.insert(stream.end(), m.second.begin(), m.second.end());

    std::vector<Bytes> blocks;
    // For example, 40,006 bytes make a 32,768-byte block and a 7,238-byte one; an empty stream
    // makes no blocks.
    for (std::size_t at = 0; at < stream.size(); at += 32768) {
        const std::size_t n = std::min<std::size_t>(32768, stream.size() - at);
        blocks.emplace_back(stream.begin() + at, stream.begin() + at + n);
    }

    std::size_t fileRecords = 0;
    // Each file record is 16 fixed bytes plus the name and its terminating zero, so "x.txt" takes
    // 22.
    for (const auto& m : members) fileRecords += 16 + m.first.size() + 1;
    const std::size_t headerSize = 36, folderSize = 8;
    const std::size_t filesAt = headerSize + folderSize;
    // Files start at byte 44 and the data blocks right after the file records, so every offset is
    // known before anything is written.
    const std::size_t dataAt = filesAt + fileRecords;

    ByteBuilder data;
    for (const Bytes& block : blocks) {
        Bytes packed = block;
        if (method == CabMethod::kMsZip) {
            packed = {'C', 'K'};
            const Bytes deflated = RawDeflate(block);
            packed.insert(packed.end(), deflated.begin(), deflated.end());
        }
        // Block header: checksum 0, packed size, unpacked size, then the packed bytes.
        data.le32(0).le16(static_cast<uint16_t>(packed.size())).le16(static_cast<uint16_t>(block.size())).raw(packed);
    }

    ByteBuilder cab;
    cab.str("MSCF").le32(0).le32(static_cast<uint32_t>(dataAt + data.size())).le32(0);
    cab.le32(static_cast<uint32_t>(filesAt)).le32(0).u8(3).u8(1);
    cab.le16(1).le16(static_cast<uint16_t>(members.size())).le16(0).le16(0x1234).le16(0);
    cab.le32(static_cast<uint32_t>(dataAt)).le16(static_cast<uint16_t>(blocks.size())).le16(static_cast<uint16_t>(method));
    uint32_t offset = 0;
    for (const auto& m : members) {
        // date 2020-01-01, time 12:00:00, attribute "archive"
        cab.le32(static_cast<uint32_t>(m.second.size())).le32(offset).le16(0).le16(0x5021).le16(0x6000).le16(0x20);
        cab.str(m.first).u8(0);
        offset += static_cast<uint32_t>(m.second.size());
    }
    cab.raw(data.bytes());
    return cab.bytes();
}

}  // namespace update_testing
