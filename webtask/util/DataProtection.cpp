#include "webtask/util/DataProtection.h"

#include <algorithm>
#include <string>

#include <sodium.h>

#include "core/Path.h"
#include "core/platform/Descriptor.h"
#include "core/platform/FileSystem.h"
#include "core/platform/OwnedDescriptor.h"
#include "core/platform/Permissions.h"

namespace webtask {

using qk::core::Binary;
using qk::core::String;
namespace platform = qk::core::platform;

// The header spells the sizes as plain numbers and so needs no libsodium include; these checks
// stop the build if they ever differ from the library's.
static_assert(DataProtection::KEY_BYTES == crypto_secretbox_KEYBYTES);
static_assert(DataProtection::NONCE_BYTES == crypto_secretbox_NONCEBYTES);
static_assert(DataProtection::TAG_BYTES == crypto_secretbox_MACBYTES);

namespace {

// The key never stays in memory longer than one call.
class KeyBuffer {
public:
    KeyBuffer() = default;
    // A plain memset on memory about to go out of scope may be optimised away; sodium_memzero is
    // not.
    ~KeyBuffer() { sodium_memzero(m_bytes, sizeof(m_bytes)); }
    KeyBuffer(const KeyBuffer&) = delete;
    KeyBuffer& operator=(const KeyBuffer&) = delete;

    unsigned char* data() { return m_bytes; }

private:
    unsigned char m_bytes[DataProtection::KEY_BYTES] = {};
};

bool sodiumReady() {
    // Thread-safe and idempotent; -1 only when the library cannot start.
    return sodium_init() >= 0;
}

} // namespace

DataProtection::DataProtection(const String& keyFile) : m_keyFile(keyFile) {}

bool DataProtection::isBlob(const Binary& bytes) {
    return !bytes.isEmpty() && bytes[0] == 0;
}

bool DataProtection::protect(const Binary& data, Binary* blob) const {
    if (blob == nullptr || !sodiumReady()) {
        return false;
    }
    KeyBuffer key;
    // A key file of the wrong length is not replaced: the read fails, the move in _createKey finds
    // the name taken, the second read fails too, and nothing is sealed.
    if (!_readKey(key.data()) && !_createKey(key.data())) {
        return false;
    }
    // Five bytes of data make a blob of 41 + 5 = 46. The zero fill also supplies the leading
    // marker byte, which nothing below writes.
    Binary out(BLOB_OVERHEAD + data.length(), '\0');
    auto* bytes = reinterpret_cast<unsigned char*>(out.data());
    unsigned char* nonce = bytes + 1;
    // Drawn anew for each call, since two messages under one key and one nonce would reveal how
    // they relate. Equal data therefore gives different blobs.
    randombytes_buf(nonce, NONCE_BYTES);
    if (crypto_secretbox_easy(nonce + NONCE_BYTES, reinterpret_cast<const unsigned char*>(data.data()),
                              static_cast<unsigned long long>(data.length()), nonce, key.data()) != 0) {
        return false;
    }
    *blob = out;
    return true;
}

bool DataProtection::unprotect(const Binary& blob, Binary* data) const {
    // The length test keeps the subtractions below from going negative; a blob of exactly
    // BLOB_OVERHEAD bytes opens to empty data.
    if (data == nullptr || !isBlob(blob) || blob.length() < BLOB_OVERHEAD || !sodiumReady()) {
        return false;
    }
    KeyBuffer key;
    // No key is made here, because a new one could not open an existing blob.
    if (!_readKey(key.data())) {
        return false;
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(blob.data());
    const unsigned char* nonce = bytes + 1;
    // A 46-byte blob leaves 46 - 1 - 24 = 21 sealed bytes, of which 16 are the tag and 5 the data.
    const int sealedLength = blob.length() - 1 - NONCE_BYTES;
    Binary out(sealedLength - TAG_BYTES, '\0');
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(out.data()), nonce + NONCE_BYTES,
                                   static_cast<unsigned long long>(sealedLength), nonce, key.data()) != 0) {
        return false;
    }
    *data = out;
    return true;
}

bool DataProtection::_readKey(unsigned char* key) const {
    platform::OwnedDescriptor file(platform::openFile(
        qk::core::Path::toNative(m_keyFile), platform::OPEN_EXISTING_ONLY, platform::ACCESS_READ, false));
    // The size is tested first, so a longer file is not accepted for its first 32 bytes.
    return file.isOpen() && platform::descriptorSize(file.get()) == KEY_BYTES &&
           platform::readAt(file.get(), key, KEY_BYTES, 0) == KEY_BYTES;
}

bool DataProtection::_createKey(unsigned char* key) const {
    const std::string target = qk::core::Path::toNative(m_keyFile);
    unsigned char suffix[8];
    randombytes_buf(suffix, sizeof(suffix));
    char suffixText[sizeof(suffix) * 2 + 1];
    sodium_bin2hex(suffixText, sizeof(suffixText), suffix, sizeof(suffix));
    // A name of its own beside the key, so a half-written key is never read
    // and two first runs never mix their keys.
    const std::string temporary = target + ".new-" + suffixText;
    KeyBuffer fresh;
    randombytes_buf(fresh.data(), KEY_BYTES);
    bool written = false;
    {
        platform::OwnedDescriptor file(
            platform::openFile(temporary, platform::OPEN_CREATE_NEW, platform::ACCESS_WRITE, false));
        // Private before the key goes in; on the disk before it is moved in,
        // so a power cut never leaves an empty key in place.
        written = file.isOpen() && platform::makePrivateFile(file.get()) &&
                  platform::writeAll(file.get(), fresh.data(), KEY_BYTES) &&
                  platform::flushToDisk(file.get());
    }
    if (!written) {
        platform::removeFile(temporary);
        return _readKey(key);
    }
    if (!platform::moveNoReplace(temporary, target)) {
        // Another process may have made the key first: its key is the one.
        if (_readKey(key)) {
            platform::removeFile(temporary);
            return true;
        }
        // The key in place is of no use (of the wrong size, cut short by a
        // power cut, say); what it sealed cannot be opened anyway, so the new
        // key takes its place. A folder there stays.
        if (!platform::renameReplacing(temporary, target)) {
            platform::removeFile(temporary);
            return false;
        }
        // Whoever replaced it last holds the key that stays.
        if (_readKey(key)) {
            return true;
        }
    }
    std::copy(fresh.data(), fresh.data() + KEY_BYTES, key);
    return true;
}

} // namespace webtask
