#include "webtask/util/DataProtection.h"

#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

#include <dirent.h>
#include <sodium.h>

#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"
#include "tests/support/TestText.h"

namespace {

using qk::core::Binary;
using qk::test::toBytes;
using qk::test::toCoreBinary;
using qk::test::toCoreString;
using webtask::DataProtection;

std::vector<std::string> folderEntries(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") {
                names.push_back(name);
            }
        }
        closedir(dir);
    }
    return names;
}

class DataProtectionTest : public qk::test::SandboxTest {
protected:
    std::string keyPath() const { return m_sandbox.file("password.key"); }
    DataProtection protection() const { return DataProtection(toCoreString(keyPath())); }
    Binary sealed(const std::string& data) const {
        Binary blob;
        EXPECT_TRUE(protection().protect(toCoreBinary(data), &blob));
        return blob;
    }
};

// The blob's layout is checked with libsodium itself, from the key file's
// bytes: a zero byte, the nonce, then secretbox's tag and cipher text.
TEST_F(DataProtectionTest, FirstProtectMakesAPrivateKeyAndTheBlobOpensWithIt) {
    const std::string secret = "密码 pässwörd";
    const Binary blob = sealed(secret);

    struct stat info = {};
    ASSERT_EQ(stat(keyPath().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    const std::string key = qk::test::Sandbox::read(keyPath());
    ASSERT_EQ(key.size(), static_cast<size_t>(crypto_secretbox_KEYBYTES));
    // Nothing of the key's making is left beside it.
    EXPECT_EQ(folderEntries(m_sandbox.path()), std::vector<std::string>{"password.key"});

    const std::string bytes = toBytes(blob);
    ASSERT_EQ(bytes.size(), DataProtection::BLOB_OVERHEAD + secret.size());
    EXPECT_EQ(bytes[0], '\0');
    const auto* raw = reinterpret_cast<const unsigned char*>(bytes.data());
    std::string opened(secret.size(), '\0');
    ASSERT_EQ(crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(opened.data()),
                                         raw + 1 + crypto_secretbox_NONCEBYTES,
                                         bytes.size() - 1 - crypto_secretbox_NONCEBYTES, raw + 1,
                                         reinterpret_cast<const unsigned char*>(key.data())),
              0);
    EXPECT_EQ(opened, secret);

    Binary back;
    ASSERT_TRUE(protection().unprotect(blob, &back));
    EXPECT_EQ(toBytes(back), secret);
    // The key stays: a later protect uses the same one.
    const Binary again = sealed("x");
    EXPECT_EQ(qk::test::Sandbox::read(keyPath()), key);
    EXPECT_TRUE(protection().unprotect(again, &back));
}

TEST_F(DataProtectionTest, EveryBlobHasANonceOfItsOwn) {
    const Binary first = sealed("same");
    const Binary second = sealed("same");
    EXPECT_NE(toBytes(first), toBytes(second));
    EXPECT_NE(toBytes(first).substr(1, DataProtection::NONCE_BYTES),
              toBytes(second).substr(1, DataProtection::NONCE_BYTES));
    // Empty data seals too: the blob is the overhead alone.
    EXPECT_EQ(sealed("").length(), DataProtection::BLOB_OVERHEAD);
}

// Any changed byte, and a blob cut at any length, fails to open and leaves
// the output as it was.
TEST_F(DataProtectionTest, AlteredOrCutBlobsDoNotOpen) {
    const std::string bytes = toBytes(sealed("secret"));
    for (size_t at = 1; at < bytes.size(); ++at) {
        std::string changed = bytes;
        changed[at] = static_cast<char>(changed[at] ^ 0x01);
        Binary out = toCoreBinary("kept");
        EXPECT_FALSE(protection().unprotect(toCoreBinary(changed), &out)) << at;
        EXPECT_EQ(toBytes(out), "kept");
    }
    for (size_t length = 0; length < bytes.size(); ++length) {
        Binary out = toCoreBinary("kept");
        EXPECT_FALSE(protection().unprotect(toCoreBinary(bytes.substr(0, length)), &out)) << length;
        EXPECT_EQ(toBytes(out), "kept");
    }
}

TEST_F(DataProtectionTest, ALostOrForeignKeyOpensNothing) {
    const Binary blob = sealed("secret");
    const std::string other = m_sandbox.file("other.key");
    Binary out;
    EXPECT_FALSE(DataProtection(toCoreString(other)).unprotect(blob, &out));
    // Opening never makes a key.
    EXPECT_NE(access(other.c_str(), F_OK), 0);

    ASSERT_EQ(unlink(keyPath().c_str()), 0);
    EXPECT_FALSE(protection().unprotect(blob, &out));
    // A new key is made for the next protect; the old blob stays closed.
    const Binary fresh = sealed("new");
    EXPECT_FALSE(protection().unprotect(blob, &out));
    EXPECT_TRUE(protection().unprotect(fresh, &out));
}

// A key file of the wrong size (empty after a power cut, say) is replaced
// by a new key at the next protect: what the old one sealed stays closed,
// what the new one seals opens. Opening replaces nothing. A folder in the
// key's place stays, and protecting fails.
TEST_F(DataProtectionTest, AKeyFileOfTheWrongSizeIsReplacedByANewKey) {
    const Binary blob = sealed("secret");
    const std::string good = qk::test::Sandbox::read(keyPath());
    for (const std::string& content : {good.substr(0, 31), good + "x", std::string()}) {
        m_sandbox.write("password.key", content, 0644);
        Binary out = toCoreBinary("kept");
        EXPECT_FALSE(protection().unprotect(blob, &out)) << content.size();
        EXPECT_EQ(toBytes(out), "kept");
        EXPECT_EQ(qk::test::Sandbox::read(keyPath()), content);

        const Binary fresh = sealed("new");
        const std::string key = qk::test::Sandbox::read(keyPath());
        EXPECT_EQ(key.size(), static_cast<size_t>(DataProtection::KEY_BYTES)) << content.size();
        EXPECT_NE(key, good);
        struct stat info = {};
        ASSERT_EQ(stat(keyPath().c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u) << content.size();
        ASSERT_TRUE(protection().unprotect(fresh, &out)) << content.size();
        EXPECT_EQ(toBytes(out), "new");
        EXPECT_FALSE(protection().unprotect(blob, &out));
        // No temporary key stays beside it.
        EXPECT_EQ(folderEntries(m_sandbox.path()), std::vector<std::string>{"password.key"});
    }
    ASSERT_EQ(unlink(keyPath().c_str()), 0);
    ASSERT_EQ(mkdir(keyPath().c_str(), 0700), 0);
    Binary out;
    EXPECT_FALSE(protection().protect(toCoreBinary("a"), &out));
    EXPECT_EQ(folderEntries(m_sandbox.path()), std::vector<std::string>{"password.key"});
    // A key file in a folder that does not exist cannot be made.
    EXPECT_FALSE(
        DataProtection(toCoreString(m_sandbox.file("none/password.key"))).protect(toCoreBinary("a"), &out));
}

TEST_F(DataProtectionTest, OnlyBytesThatBeginWithZeroAreBlobs) {
    EXPECT_FALSE(DataProtection::isBlob(Binary()));
    EXPECT_FALSE(DataProtection::isBlob(toCoreBinary("demo123")));
    EXPECT_TRUE(DataProtection::isBlob(toCoreBinary(std::string(1, '\0'))));
    EXPECT_TRUE(DataProtection::isBlob(sealed("demo123")));
    // Text is not opened at all, whatever its length.
    Binary out;
    EXPECT_FALSE(protection().unprotect(toCoreBinary(std::string(64, 'a')), &out));
}

// Two first runs at once agree on one key: every blob opens for everyone.
TEST_F(DataProtectionTest, ConcurrentFirstUsesShareOneKey) {
    constexpr int THREADS = 8;
    std::vector<Binary> blobs(THREADS);
    // One byte each: the bits of a vector<bool> share words, so threads setting
    // their own would race.
    std::vector<char> made(THREADS, 0);
    std::vector<std::thread> threads;
    for (int i = 0; i < THREADS; ++i) {
        threads.emplace_back([this, i, &blobs, &made] {
            made[static_cast<size_t>(i)] =
                protection().protect(toCoreBinary("t" + std::to_string(i)), &blobs[static_cast<size_t>(i)]);
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (int i = 0; i < THREADS; ++i) {
        ASSERT_TRUE(made[static_cast<size_t>(i)]) << i;
        Binary out;
        ASSERT_TRUE(protection().unprotect(blobs[static_cast<size_t>(i)], &out)) << i;
        EXPECT_EQ(toBytes(out), "t" + std::to_string(i));
    }
    EXPECT_EQ(folderEntries(m_sandbox.path()), std::vector<std::string>{"password.key"});
}

} // namespace
