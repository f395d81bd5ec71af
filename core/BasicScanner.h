#pragma once

#include <algorithm>
#include <string_view>

#include "core/Set.h"

namespace qk::core {

// The read cursor shared by StringScanner (UTF-16 units) and BinaryScanner
// (bytes). It does not own the scanned range: the caller keeps it alive and
// unchanged while the scanner is used. Indexes that searches return are
// absolute (from the start of the range), -1 when nothing is found. A read that
// finds no delimiter takes the rest. Not locked; one thread uses a scanner.
template <typename Unit, typename Text> class BasicScanner {
public:
    BasicScanner() = default;
    // Kept only for a non-null pointer and a length of at least one unit.
    BasicScanner(const Unit* data, int length) {
        if (data != nullptr && length > 0) {
            m_data = data;
            m_length = length;
        }
    }
    BasicScanner(const Unit* first, const Unit* last) {
        if (first != nullptr && last != nullptr && last - first >= 1) {
            m_data = first;
            m_length = static_cast<int>(last - first);
        }
    }

    bool atEnd() const { return m_position >= m_length; }
    void reset() { m_position = 0; }
    // Moves forward by n units, never past the end (nor before the start).
    void skip(int n) {
        long long target = static_cast<long long>(m_position) + n;
        m_position = static_cast<int>(std::clamp<long long>(target, 0, m_length));
    }
    int position() const { return m_position; }
    int length() const { return m_length; }

    // The units from the position to the end; the position stays.
    Text rest() const { return _slice(m_position, m_length); }

    // First occurrence at or after the position; -1 when absent or when s is empty.
    int find(const Text& s) const { return _find(_view(s)); }
    int find(Unit unit) const { return _find(std::basic_string_view<Unit>(&unit, 1)); }

    // The smallest index any member gives; on a tie the member first in the
    // set's order wins. which (when non-null) is cleared first and receives it.
    int findAny(const Set<Text>& set, Text* which) const {
        if (which != nullptr) {
            which->clear();
        }
        int best = -1;
        const Text* bestMember = nullptr;
        for (const Text& member : set) {
            int i = find(member);
            if (i >= 0 && (best < 0 || i < best)) {
                best = i;
                bestMember = &member;
            }
        }
        if (which != nullptr && bestMember != nullptr) {
            *which = *bestMember;
        }
        return best;
    }

    // First unit from the position that is in the set; found (when non-null)
    // is set to 0 first and receives it.
    int findFirstOf(const Set<Unit>& set, Unit* found) const {
        if (found != nullptr) {
            *found = 0;
        }
        for (int i = m_position; i < m_length; ++i) {
            if (set.contains(m_data[i])) {
                if (found != nullptr) {
                    *found = m_data[i];
                }
                return i;
            }
        }
        return -1;
    }

    int findFirstNotOf(const Set<Unit>& set) const {
        for (int i = m_position; i < m_length; ++i) {
            if (!set.contains(m_data[i])) {
                return i;
            }
        }
        return -1;
    }

    // The units up to the delimiter; the position passes the delimiter unless
    // it is kept (then it stops on it).
    Text readUntil(const Text& delimiter, bool keepDelimiter = false) {
        return _readTo(find(delimiter), keepDelimiter ? 0 : delimiter.length());
    }
    Text readUntil(Unit delimiter, bool keepDelimiter = false) {
        return _readTo(find(delimiter), keepDelimiter ? 0 : 1);
    }
    Text readUntilAny(const Set<Text>& set, bool keepDelimiter = false, Text* which = nullptr) {
        Text matched;
        int i = findAny(set, &matched);
        Text result = _readTo(i, keepDelimiter ? 0 : matched.length());
        if (which != nullptr) {
            *which = matched;
        }
        return result;
    }
    Text readUntilAnyOf(const Set<Unit>& set, bool keepDelimiter = false, Unit* found = nullptr) {
        int i = findFirstOf(set, found);
        return _readTo(i, keepDelimiter || i < 0 ? 0 : 1);
    }
    // The units from the position up to the first one not in the set.
    Text readWhileIn(const Set<Unit>& set) { return _readTo(findFirstNotOf(set), 0); }

    // The next n units (fewer at the end); peek leaves the position.
    Text peek(int n) const {
        if (n <= 0) {
            return Text();
        }
        return _slice(m_position, m_position + std::min(n, m_length - m_position));
    }
    Text read(int n) {
        Text result = peek(n);
        m_position += result.length();
        return result;
    }

private:
    static std::basic_string_view<Unit> _view(const Text& text) {
        return std::basic_string_view<Unit>(reinterpret_cast<const Unit*>(text.data()),
                                            static_cast<size_t>(text.length()));
    }

    int _find(std::basic_string_view<Unit> needle) const {
        if (needle.empty() || m_data == nullptr) {
            return -1;
        }
        std::basic_string_view<Unit> all(m_data, static_cast<size_t>(m_length));
        size_t i = all.find(needle, static_cast<size_t>(m_position));
        return i == std::basic_string_view<Unit>::npos ? -1 : static_cast<int>(i);
    }

    Text _slice(int from, int to) const {
        if (m_data == nullptr || to <= from) {
            return Text();
        }
        return Text(m_data + from, to - from);
    }

    // Takes the units up to index end (-1: the end), then passes skip more.
    Text _readTo(int end, int skip) {
        if (end < 0) {
            end = m_length;
        }
        Text result = _slice(m_position, end);
        m_position = static_cast<int>(std::min<long long>(m_length, static_cast<long long>(end) + skip));
        return result;
    }

    const Unit* m_data = nullptr;
    int m_length = 0;
    int m_position = 0;
};

} // namespace qk::core
