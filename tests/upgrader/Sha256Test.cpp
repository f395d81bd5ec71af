/*
 * Checks Sha256 against published digests and against itself: input fed in two parts, an object
 * used again after finish(), and files hashed from disk. digestOf(), the one-call form, is first
 * tied to the known vectors and then serves as the reference for the other tests.
 */
#include "upgrader/Sha256.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/Hex.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TestText.h"

namespace {

using qk::test::toCoreString;
using qk::test::toUtf8;
using qk::upgrader::Sha256;

std::string digestOf(const std::string& data) {
    return toUtf8(Sha256::hex(qk::test::toCoreBinary(data)));
}

// The test vectors of FIPS 180-4's examples and the NIST set.
TEST(Sha256Test, KnownVectors) {
    struct Case {
        std::string input;
        const char* digest;
    };
    const std::vector<Case> cases = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmno"
         "pqrstno"
         "pqrstu",
         "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const Case& c : cases) {
        // Prints the length instead of the input, since one input is a million characters long.
        EXPECT_EQ(digestOf(c.input), c.digest) << c.input.size() << " bytes";
    }
}

// The padding crosses a block boundary at 56 and 64 bytes; feeding in pieces
// split anywhere must not change the digest.
TEST(Sha256Test, PiecesSplitAtEveryOffsetGiveTheWholeDigest) {
    // Padding adds one byte and an 8-byte length. 55 + 1 + 8 = 64 still fits one block, while 56
    // needs a second; 119 and 120 are the same pair one block later.
    for (size_t length : {55u, 56u, 63u, 64u, 65u, 119u, 120u, 200u}) {
        std::string mixed(length, '\0');
        for (size_t i = 0; i < mixed.size(); ++i) {
            mixed[i] = static_cast<char>(i * 7 + 3);
        }
        const std::string whole = digestOf(mixed);
        // Cuts at 0 and at the full length make one of the two updates empty, which must not
        // change the digest either.
        for (size_t cut = 0; cut <= mixed.size(); ++cut) {
            Sha256 sha;
            sha.update(mixed.data(), cut);
            sha.update(mixed.data() + cut, mixed.size() - cut);
            // finish() returns raw bytes, so they are encoded and lowered here to match the
            // lowercase text of hex().
            EXPECT_EQ(toUtf8(qk::core::Hex::encode(sha.finish()).toLower()), whole)
                << length << " cut " << cut;
        }
    }
}

TEST(Sha256Test, FinishStartsOver) {
    Sha256 sha;
    sha.update("abc", 3);
    // The digest is dropped on purpose: what matters is that finish() resets the state. Without
    // that, the second digest would not be the one of "abc" alone.
    sha.finish();
    sha.update("abc", 3);
    EXPECT_EQ(toUtf8(qk::core::Hex::encode(sha.finish()).toLower()),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(Sha256Test, FileDigestMatchesTheBytes) {
    qk::test::Sandbox sandbox;
    // Larger than one read piece, so the file is hashed in several.
    std::string data(700000, '\0');
    for (size_t i = 0; i < data.size(); ++i) {
        // The pattern repeats every 251 bytes, a prime, so it does not line up with power-of-two
        // read sizes and a piece read twice or out of order changes the digest.
        data[i] = static_cast<char>(i % 251);
    }
    sandbox.write("big.bin", data);
    sandbox.write("empty.bin", "");
    qk::core::String digest;
    ASSERT_TRUE(Sha256::hexOfFile(toCoreString(sandbox.file("big.bin")), &digest));
    EXPECT_EQ(toUtf8(digest), digestOf(data));
    ASSERT_TRUE(Sha256::hexOfFile(toCoreString(sandbox.file("empty.bin")), &digest));
    EXPECT_EQ(toUtf8(digest), digestOf(""));
    // A marker value shows that failed calls leave the output string alone.
    digest = toCoreString("untouched");
    EXPECT_FALSE(Sha256::hexOfFile(toCoreString(sandbox.file("missing.bin")), &digest));
    // A folder exists but cannot be hashed as a file, so it must fail just like a missing path.
    EXPECT_FALSE(Sha256::hexOfFile(toCoreString(sandbox.path()), &digest));
    EXPECT_EQ(toUtf8(digest), "untouched");
}

} // namespace
