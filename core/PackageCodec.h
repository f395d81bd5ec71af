#pragma once

#include "core/Binary.h"
#include "core/Dictionary.h"
#include "core/String.h"

namespace qk::core {

// The binary key/value package that every tunnel message carries. Each entry:
// the magic DA DA 00 00, the key in UTF-8, one 00 byte, the value length as a
// little-endian int32, the value bytes. Entries follow one another in key order
// with nothing around them, so equal dictionaries encode to equal bytes.
//
// The decoders clear their output and keep every entry read before the first
// one that does not parse; that entry and everything after it are ignored.
// Stateless; any thread may call.
class PackageCodec {
public:
    // One entry where it lies in a package: the key's raw UTF-8 bytes (a
    // byte-order mark not yet dropped) and the value's bytes.
    struct EntryView {
        const char* key;
        int keyLength;
        const char* value;
        int valueLength;
    };
    // Bytes of an entry besides its key and value: magic, 00, length.
    static constexpr int ENTRY_OVERHEAD = 9;

    static void encode(const Dictionary<Binary>& dict, Binary* out);
    // The same appended to what out holds (a frame being built in place).
    static void append(const Dictionary<Binary>& dict, Binary* out);
    // Values are written in UTF-8.
    static void encode(const Dictionary<String>& dict, Binary* out);
    static void decode(const Binary& data, Dictionary<Binary>* out);
    // The same for length bytes at data (a payload where it lies).
    static void decode(const char* data, int length, Dictionary<Binary>* out);
    // Values are read as UTF-8.
    static void decode(const Binary& data, Dictionary<String>* out);

    // Reads the entry at *offset without copying and moves *offset past it.
    // False, changing nothing, when no whole, well-formed entry starts there:
    // where the decoders stop.
    static bool nextEntry(const char* data, int length, int* offset, EntryView* entry);
    // The bytes of an entry that come before its value (magic, key, 00, value
    // length), for a writer that puts the value beside them: ENTRY_OVERHEAD +
    // keyLength bytes at out.
    static void writeEntryHead(char* out, const char* key, int keyLength, int valueLength);

private:
    // Both decoders: convert(Binary& value) gives what is stored for an entry.
    template <typename T, typename Convert>
    static void _decode(const char* bytes, int size, Dictionary<T>* out, Convert convert);
    static void _writeEntry(Binary* out, const Binary& key, const Binary& value);
};

} // namespace qk::core
