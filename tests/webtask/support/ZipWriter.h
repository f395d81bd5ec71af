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
            put32(&out, 0x04034b50);
            common(&out, entry, crc, size);
            put16(&out, 0); // extra field length
            out += entry.name;
            out += entry.data;

            put32(&directory, 0x02014b50);
            put16(&directory, (3 << 8) | 30); // made by Unix, zip 3.0
            common(&directory, entry, crc, size);
            put16(&directory, 0); // extra field length
            put16(&directory, 0); // comment length
            put16(&directory, 0); // disk number
            put16(&directory, 0); // internal attributes
            put32(&directory, entry.mode << 16);
            put32(&directory, offset);
            directory += entry.name;
        }
        const uint32_t directoryOffset = static_cast<uint32_t>(out.size());
        out += directory;
        put32(&out, 0x06054b50);
        put16(&out, 0);
        put16(&out, 0);
        put16(&out, static_cast<uint16_t>(m_entries.size()));
        put16(&out, static_cast<uint16_t>(m_entries.size()));
        put32(&out, static_cast<uint32_t>(directory.size()));
        put32(&out, directoryOffset);
        put16(&out, 0);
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

    static void put16(std::string* out, uint32_t value) {
        out->push_back(static_cast<char>(value & 0xFF));
        out->push_back(static_cast<char>((value >> 8) & 0xFF));
    }
    static void put32(std::string* out, uint32_t value) {
        put16(out, value & 0xFFFF);
        put16(out, value >> 16);
    }
    // The fields both headers share, from "version needed" to the name length.
    static void common(std::string* out, const Entry& entry, uint32_t crc, uint32_t size) {
        put16(out, 20);     // version needed
        put16(out, 0x0800); // names are UTF-8
        put16(out, 0);      // stored
        put16(out, 0);      // time 00:00
        put16(out, 0x21);   // date 1980-01-01
        put32(out, crc);
        put32(out, size);
        put32(out, size);
        put16(out, static_cast<uint16_t>(entry.name.size()));
    }

    std::vector<Entry> m_entries;
};

} // namespace qk::test
