/*
 * Loads a fixed-column text table of address ranges into an array and answers lookups by binary
 * search. The constructor reads and decodes the file, strips the publisher's mark and cuts the
 * text into lines, each of which becomes one item. Nothing here sorts or checks the ranges, so the
 * search relies on the order in the file.
 */
#include "webtask/util/IpLib.h"

#include <algorithm>
#include <cstring>

#include "core/Binary.h"
#include "core/Charset.h"
#include "core/File.h"
#include "net/socket/IpAddress.h"

namespace webtask {

using qk::core::Binary;
using qk::core::String;

namespace {

// Columns count UTF-16 units of the decoded text, not bytes of the file.
constexpr int START_COLUMN = 0;
constexpr int END_COLUMN = 16;
constexpr int LOCATION_COLUMN = 32;
constexpr int ADDRESS_WIDTH = 16;
// The table's charset where it is not UTF-8.
const char* const LEGACY_CHARSET = "GB18030";

// The address in a column: the text before the first blank within its
// sixteen characters.
std::uint32_t addressAt(const char16_t* line, int length, int column) {
    // A line too short to reach the column gives address 0 instead of a read past its end.
    if (column >= length) {
        return 0;
    }
    int end = std::min(column + ADDRESS_WIDTH, length);
    for (int i = column; i < end; ++i) {
        if (line[i] == u' ') {
            end = i;
            break;
        }
    }
    return qk::net::IpAddress(String(line + column, end - column)).value;
}

} // namespace

IpLib::IpLib(const String& path) {
    Binary bytes;
    if (!qk::core::File::read(path, &bytes)) {
        return;
    }
    String text;
    if (qk::core::Charset::isUtf8(bytes)) {
        bytes.toString(&text);
    } else if (!qk::core::Charset::decode(bytes, LEGACY_CHARSET, &text)) {
        return;
    }
    // Done before the text is cut into lines, so the mark takes up none of the units kept for a
    // location.
    text.removeAll(String(PUBLISHER_MARK));
    _load(text);
}

IpLib::~IpLib() = default;

void IpLib::_load(const String& text) {
    if (m_items.capacity() < RESERVED_ITEMS) {
        m_items.reserve(RESERVED_ITEMS);
    }
    const char16_t* data = text.data();
    const int length = text.length();
    int start = 0;
    while (start < length) {
        int end = start;
        // Only CR followed by LF ends a line; either one alone stays part of it. A last line
        // without the pair ends with the text, and the step of two then moves start past length,
        // which ends the loop.
        while (end < length && !(data[end] == u'\r' && end + 1 < length && data[end + 1] == u'\n')) {
            ++end;
        }
        if (end == start) {
            break;
        }
        _addLine(data + start, end - start);
        start = end + 2;
    }
    m_items.shrinkToFit();
}

void IpLib::_addLine(const char16_t* line, int length) {
    AddrItem item;
    item.start = addressAt(line, length, START_COLUMN);
    item.end = addressAt(line, length, END_COLUMN);
    // A line of 35 units keeps 3 for the location, one of 20 keeps none, and one of 90 is cut to
    // 39, which leaves room for the NUL.
    const int units = std::clamp(length - LOCATION_COLUMN, 0, LOCATION_UNITS - 1);
    if (units > 0) {
        std::memcpy(item.location, line + LOCATION_COLUMN,
                    static_cast<std::size_t>(units) * sizeof(char16_t));
    }
    item.location[units] = 0;
    m_items.append(item);
}

int IpLib::find(const String& ip) const {
    const int count = m_items.count();
    if (count == 0) {
        return -1;
    }
    const std::uint32_t a = qk::net::IpAddress(ip).value;
    const AddrItem* items = m_items.data();
    unsigned lo = 0;
    // hi is exclusive. With the ranges 10-19 and 30-39, address 25 first tries item 1 and lowers
    // hi to 1, then tries item 0 and stops there, so the answer is 0 although no range holds 25.
    unsigned hi = static_cast<unsigned>(count);
    for (;;) {
        const unsigned mid = (lo + hi) / 2;
        if (a < items[mid].start) {
            if (hi == mid) {
                return static_cast<int>(mid);
            }
            hi = mid;
            if (hi <= lo) {
                return static_cast<int>(mid);
            }
        } else if (a <= items[mid].end) {
            return static_cast<int>(mid);
        } else {
            // Once hi is lo + 1, mid equals lo and setting lo to mid would change nothing; without
            // this exit the loop would never end.
            if (lo == mid) {
                return static_cast<int>(mid);
            }
            lo = mid;
            if (hi <= lo) {
                return static_cast<int>(mid);
            }
        }
    }
}

String IpLib::lookup(const String& ip) const {
    const int index = find(ip);
    if (index < 0) {
        return String();
    }
    return String(m_items[index].location);
}

} // namespace webtask
