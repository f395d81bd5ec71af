#include "webtask/util/RememberedPassword.h"

#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "core/Base64.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TestText.h"
#include "webtask/util/DataProtection.h"

namespace {

using qk::core::String;
using qk::test::toCoreString;
using qk::test::toUtf8;
using webtask::DataProtection;
using webtask::RememberedPassword;

class RememberedPasswordTest : public qk::test::SandboxTest {
protected:
    std::string keyPath() const { return m_sandbox.file("password.key"); }
    DataProtection protection() const { return DataProtection(toCoreString(keyPath())); }
    RememberedPassword::Reading read(const std::string& stored) const {
        return RememberedPassword::read(toCoreString(stored), protection());
    }
    std::string store(const std::string& password) const {
        return toUtf8(RememberedPassword::store(toCoreString(password), protection()));
    }
};

TEST_F(RememberedPasswordTest, StoredValuesReadBackAndHoldNoClearText) {
    for (const std::string& password :
         std::vector<std::string>{"demo123", "密码 pässwörd", "a", std::string(300, 'x')}) {
        const std::string stored = store(password);
        ASSERT_FALSE(stored.empty()) << password;
        const RememberedPassword::Reading reading = read(stored);
        EXPECT_EQ(toUtf8(reading.password), password);
        EXPECT_FALSE(reading.rewrite);
        // Base64 of a blob, never of the password's own bytes.
        const std::string bytes = qk::test::toBytes(qk::core::Base64::decode(toCoreString(stored)));
        EXPECT_EQ(bytes[0], '\0');
        // A one-letter password turns up in random cipher bytes by chance;
        // from four bytes on a match means the clear text was stored.
        if (password.size() >= 4) {
            EXPECT_EQ(bytes.find(password), std::string::npos);
        }
    }
}

// Values written by older versions: Base64 of the UTF-8 bytes, read as they
// were and rewritten when they hold a password.
TEST_F(RememberedPasswordTest, TheOlderPlainFormIsReadAndMarkedForRewrite) {
    struct Case {
        const char* stored;
        std::string password;
        bool rewrite;
    };
    const std::vector<Case> cases = {
        {"", "", false},
        {"ZGVtbzEyMw==", "demo123", true},
        // A byte-order mark is skipped.
        {"77u/ZGVtbzEyMw==", "demo123", true},
        {"5a+G56CBIHDDpHNzd8O2cmQ=", "密码 pässwörd", true},
        // Only the mark: no password, nothing to rewrite.
        {"77u/", "", false},
        // A length that is not a multiple of 4 decodes to nothing.
        {"ZGVtbzEyMw=", "", false},
        {"abc", "", false},
        // Bytes that are no UTF-8 text.
        {"//4=", "", false},
        // A zero byte inside: not text either.
        {"YWIAY2Q=", "", false},
    };
    for (const Case& c : cases) {
        const RememberedPassword::Reading reading = read(c.stored);
        EXPECT_EQ(toUtf8(reading.password), c.password) << c.stored;
        EXPECT_EQ(reading.rewrite, c.rewrite) << c.stored;
    }
    // Nothing of this makes a key: only storing does.
    EXPECT_NE(access(keyPath().c_str(), F_OK), 0);
}

// A blob that does not open is never taken for the older form: no password,
// no rewrite, so nothing logs in with garbage.
TEST_F(RememberedPasswordTest, ABlobThatDoesNotOpenGivesNothing) {
    const std::string stored = store("demo123");
    std::string altered = stored;
    altered[10] = altered[10] == 'A' ? 'B' : 'A';
    const RememberedPassword::Reading changed = read(altered);
    EXPECT_TRUE(changed.password.isEmpty());
    EXPECT_FALSE(changed.rewrite);

    ASSERT_EQ(unlink(keyPath().c_str()), 0);
    const RememberedPassword::Reading lost = read(stored);
    EXPECT_TRUE(lost.password.isEmpty());
    EXPECT_FALSE(lost.rewrite);
}

TEST_F(RememberedPasswordTest, NothingIsStoredWhenProtectingFails) {
    EXPECT_EQ(store(""), "");
    const DataProtection nowhere(toCoreString(m_sandbox.file("missing/password.key")));
    EXPECT_EQ(toUtf8(RememberedPassword::store(String(u"demo123"), nowhere)), "");
}

} // namespace
