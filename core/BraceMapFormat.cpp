/*
 * Writes a string map as one flat run of key{value} entries and parses such text back. encode
 * leaves out an entry that decode would misread, so the test in _isWritable and the scan in decode
 * must follow the same rules: a change to one needs the matching change in the other.
 */
#include "core/BraceMapFormat.h"

namespace qk::core {

namespace {

constexpr char16_t OPEN = u'{';
constexpr char16_t CLOSE = u'}';

} // namespace

int BraceMapFormat::encode(const Dictionary<String>& dict, String* out) {
    if (out == nullptr) {
        return 0;
    }
    out->clear();
    int skipped = 0;
    for (const auto& entry : dict) {
        if (!_isWritable(entry.first, entry.second)) {
            ++skipped;
            continue;
        }
        out->append(entry.first);
        out->append(OPEN);
        out->append(entry.second);
        out->append(CLOSE);
    }
    return skipped;
}

void BraceMapFormat::decode(const String& text, Dictionary<String>* out) {
    if (out == nullptr) {
        return;
    }
    out->clear();
    const char16_t* units = text.data();
    const int length = text.length();
    int keyStart = 0;
    int i = 0;
    while (i < length) {
        const char16_t unit = units[i];
        if (unit < 33) {
            // The key text read so far is dropped with the blank, so "a b{v}" gives the key "b".
            keyStart = i + 1;
            ++i;
            continue;
        }
        if (unit != OPEN) {
            ++i;
            continue;
        }
        // Counts the braces opened inside the value. In "a{x{y}z}" the brace after y takes depth
        // from 1 back to 0 and the last one ends the entry, giving "x{y}z".
        int depth = 0;
        int end = i + 1;
        for (; end < length; ++end) {
            if (units[end] == OPEN) {
                ++depth;
            } else if (units[end] == CLOSE) {
                if (depth == 0) {
                    break;
                }
                --depth;
            }
        }
        if (end >= length) {
            return; // not closed: the entry and the rest of the text are dropped
        }
        (*out)[String(units + keyStart, i - keyStart)] = String(units + i + 1, end - i - 1);
        // Scanning resumes behind the closing brace, so braces in a value never start an entry.
        // When a key occurs twice, the later value replaces the earlier one.
        i = end + 1;
        keyStart = i;
    }
}

bool BraceMapFormat::_isWritable(const String& key, const String& value) {
    const char16_t* k = key.data();
    for (int i = 0; i < key.length(); ++i) {
        // decode would restart the key at a blank and end it at the first "{". A "}" may stay,
        // since decode gives it no meaning outside a value.
        if (k[i] < 33 || k[i] == OPEN) {
            return false;
        }
    }
    // The reader closes the value at the first "}" met at depth 0.
    const char16_t* v = value.data();
    int depth = 0;
    for (int i = 0; i < value.length(); ++i) {
        if (v[i] == OPEN) {
            ++depth;
        } else if (v[i] == CLOSE && --depth < 0) {
            return false;
        }
    }
    // A depth above 0 is an unclosed brace, which would make decode read on into the following
    // entries. Equal counts alone are not enough: "}{" is refused above, where depth falls to -1.
    return depth == 0;
}

} // namespace qk::core
