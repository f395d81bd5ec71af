#pragma once

#include <cstdint>

#include "core/Array.h"
#include "core/String.h"

namespace webtask {

// The IP location table (iplib.txt): ranges of IPv4 addresses with a
// location text each, loaded once and answered from memory. Each line holds
// the start address in characters 0-15, the end address in characters
// 16-31 (each a dotted address followed by blanks) and the location from
// character 32; lines end with CR LF and are sorted by start address without
// overlaps. The file comes from Chinese Windows: it is read as UTF-8 when its
// bytes are valid UTF-8, else as GB18030, whatever the locale.
//
// Read-only after construction: any thread may look up.
class IpLib {
public:
    // Fixed size, copied as bytes.
    struct AddrItem {
        // Host byte order; end inclusive.
        std::uint32_t start;
        std::uint32_t end;
        // At most LOCATION_UNITS - 1 units and a NUL.
        char16_t location[40];
    };

    static constexpr int LOCATION_UNITS = 40;
    // Room made before reading, so a table of that size never regrows.
    static constexpr int RESERVED_ITEMS = 600000;
    // The mark the table's publisher puts behind every location; removed
    // wherever it stands.
    static constexpr char16_t PUBLISHER_MARK[] = u"  CZ88.NET";

    // A missing or unreadable file gives an empty table. An empty line ends
    // the table.
    explicit IpLib(const qk::core::String& path);
    virtual ~IpLib();

    // The index of the item whose range holds the dotted address, or of the
    // neighbour where the search stopped when no range holds it; -1 only for
    // an empty table. An address that does not read gives 0.
    int find(const qk::core::String& ip) const;
    // The location of find's item; empty for -1.
    qk::core::String lookup(const qk::core::String& ip) const;

    int count() const { return m_items.count(); }
    const AddrItem& item(int index) const { return m_items[index]; }

private:
    void _load(const qk::core::String& text);
    void _addLine(const char16_t* line, int length);

    qk::core::Array<AddrItem> m_items;
};

} // namespace webtask
