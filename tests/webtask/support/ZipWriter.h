#pragma once

// Zip archives for the tests, written here byte by byte (stored entries, no
// compression) so that the archives the unpacking tool gets do not depend on
// the code under test. Entries carry Unix modes, so the tool restores a
// runtime's executable bits, and any name at all, "../" and "/" included.

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace qk::test {

class ZipWriter {
public:
    // A file entry; mode holds the permission bits.
    void file(const std::string& name, const std::string& data, unsigned mode = 0644) {
        m_entries.push_back({name, data, 0100000u | mode});
    }
    // A folder entry; the name gets its trailing "/".
    void folder(const std::string& name) {
        m_entries.push_back({name.back() == '/' ? name : name + "/", "", 0040755u});
    }
    // A symbolic link entry to target.
    void link(const std::string& name, const std::string& target) {
        m_entries.push_back({name, target, 0120777u});
    }

    // The whole archive.
    std::string bytes() const {
        std::string out;
        std::string directory;
        for (const Entry& entry : m_entries) {
            const uint32_t offset = static_cast<uint32_t>(out.size());
            const uint32_t crc = crc32(entry.data);
            const uint32_t size = static_cast<uint32_t>(entry.data.size());
            _put32(&out, 0x04034b50);
            _common(&out, entry, crc, size);
            _put16(&out, 0); // extra field length
            out += entry.name;
            out += entry.data;

            _put32(&directory, 0x02014b50);
            _put16(&directory, (3 << 8) | 30); // made by Unix, zip 3.0
            _common(&directory, entry, crc, size);
            _put16(&directory, 0); // extra field length
            _put16(&directory, 0); // comment length
            _put16(&directory, 0); // disk number
            _put16(&directory, 0); // internal attributes
            _put32(&directory, entry.mode << 16);
            _put32(&directory, offset);
            directory += entry.name;
        }
        const uint32_t directoryOffset = static_cast<uint32_t>(out.size());
        out += directory;
        _put32(&out, 0x06054b50);
        _put16(&out, 0);
        _put16(&out, 0);
        _put16(&out, static_cast<uint16_t>(m_entries.size()));
        _put16(&out, static_cast<uint16_t>(m_entries.size()));
        _put32(&out, static_cast<uint32_t>(directory.size()));
        _put32(&out, directoryOffset);
        _put16(&out, 0);
        return out;
    }

    bool save(const std::string& path) const {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << bytes();
        return out.good();
    }

    static uint32_t crc32(const std::string& data) {
        uint32_t crc = 0xFFFFFFFFu;
        for (unsigned char byte : data) {
            crc ^= byte;
            for (int bit = 0; bit < 8; ++bit) {
                crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
            }
        }
        return ~crc;
    }

private:
    struct Entry {
        std::string name;
        std::string data;
        uint32_t mode;
    };

    static void _put16(std::string* out, uint32_t value) {
        out->push_back(static_cast<char>(value & 0xFF));
        out->push_back(static_cast<char>((value >> 8) & 0xFF));
    }
    static void _put32(std::string* out, uint32_t value) {
        _put16(out, value & 0xFFFF);
        _put16(out, value >> 16);
    }
    // The fields both headers share, from "version needed" to the name length.
    static void _common(std::string* out, const Entry& entry, uint32_t crc, uint32_t size) {
        _put16(out, 20);     // version needed
        _put16(out, 0x0800); // names are UTF-8
        _put16(out, 0);      // stored
        _put16(out, 0);      // time 00:00
        _put16(out, 0x21);   // date 1980-01-01
        _put32(out, crc);
        _put32(out, size);
        _put32(out, size);
        _put16(out, static_cast<uint16_t>(entry.name.size()));
    }

    std::vector<Entry> m_entries;
};

} // namespace qk::test
