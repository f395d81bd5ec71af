#pragma once

#include "core/Binary.h"
#include "core/String.h"

namespace webtask {

// Keeps a secret of the user's (the remembered password) unreadable to anyone
// who copies the settings files: data is sealed with XSalsa20-Poly1305
// (libsodium's secretbox) under a random 32-byte key kept in a file of its
// own that only the user may read. Without that key file nothing opens.
//
// A blob is one zero byte, the 24-byte nonce, then the sealed data with its
// 16-byte tag; the zero byte tells a blob from text, which never begins with
// one. Any thread; two objects on one key file may run at once (the key is
// created at most once, by whoever comes first).
class DataProtection {
public:
    static constexpr int KEY_BYTES = 32;
    static constexpr int NONCE_BYTES = 24;
    static constexpr int TAG_BYTES = 16;
    // The zero byte, the nonce and the tag: a blob of empty data.
    static constexpr int BLOB_OVERHEAD = 1 + NONCE_BYTES + TAG_BYTES;

    // keyFile: where the key lives; its folder must exist.
    explicit DataProtection(const qk::core::String& keyFile);

    // Seals data under the key, making the key file (mode 0600) when there is
    // none or the one there is of no use (of the wrong size: what it sealed
    // then no longer opens). False, *blob untouched, when no key can be read
    // or made.
    bool protect(const qk::core::Binary& data, qk::core::Binary* blob) const;
    // True, with the data, only for a blob sealed under this key and not
    // altered since; *data is untouched otherwise.
    bool unprotect(const qk::core::Binary& blob, qk::core::Binary* data) const;
    // Bytes that begin as a blob does (a leading zero byte), whether or not
    // they open.
    static bool isBlob(const qk::core::Binary& bytes);

private:
    // The key into key; false when the file is missing, unreadable or not
    // exactly KEY_BYTES long.
    bool _readKey(unsigned char* key) const;
    // A new key written beside the key file, flushed to the disk and moved
    // into place, over a key file of no use too, unless a usable key
    // appeared meanwhile; then the key that is in place.
    bool _createKey(unsigned char* key) const;

    qk::core::String m_keyFile;
};

} // namespace webtask
