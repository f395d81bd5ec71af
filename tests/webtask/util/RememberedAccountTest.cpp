#include "webtask/util/RememberedAccount.h"

#include <string>

#include <gtest/gtest.h>

#include "core/File.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TestText.h"
#include "tests/webtask/support/SandboxPaths.h"
#include "util/Properties.h"
#include "webtask/util/DataProtection.h"
#include "webtask/util/Paths.h"
#include "webtask/util/RememberedPassword.h"

namespace {

using qk::core::String;
using qk::test::toCoreString;
using qk::test::toUtf8;
using webtask::RememberedAccount;

class RememberedAccountTest : public qk::test::SandboxTest {
protected:
    void SetUp() override { ASSERT_TRUE(qk::test::makeSandboxFolders(m_paths)); }

    RememberedAccount account() { return RememberedAccount(&m_settings, m_paths); }
    std::string stored(const char16_t* key) const { return toUtf8(m_settings.get(key)); }
    void store(const char16_t* key, const std::string& value) { m_settings.set(key, toCoreString(value)); }
    // What the file holds: another Properties reads it from the disk.
    std::string onDisk(const char16_t* key) const {
        return toUtf8(qk::util::Properties(m_paths.USER_PROPERTIES_FILE).get(key));
    }
    std::string opened(const std::string& value) const {
        return toUtf8(webtask::RememberedPassword::read(toCoreString(value),
                                                        webtask::DataProtection(m_paths.PASSWORD_KEY_FILE))
                          .password);
    }

    webtask::Paths m_paths = qk::test::sandboxPaths(toCoreString(m_sandbox.path()), String(u"127.0.0.1:9"));
    qk::util::Properties m_settings{m_paths.USER_PROPERTIES_FILE, true};
};

constexpr char16_t NAME[] = u"user.name";
constexpr char16_t PWD[] = u"user.pwd";

// A saved account loads back whole; the file holds the name as typed and the
// password only protected.
TEST_F(RememberedAccountTest, ASavedAccountLoadsBackAndThePasswordIsStoredProtected) {
    account().save(String(u"demo"), String(u"密码 demo123"));
    EXPECT_EQ(onDisk(NAME), "demo");
    const std::string pwd = onDisk(PWD);
    EXPECT_FALSE(pwd.empty());
    EXPECT_EQ(qk::test::Sandbox::read(toUtf8(m_paths.USER_PROPERTIES_FILE)).find("demo123"),
              std::string::npos);
    EXPECT_EQ(opened(pwd), "密码 demo123");

    const RememberedAccount::Account loaded = account().load();
    EXPECT_EQ(toUtf8(loaded.name), "demo");
    EXPECT_EQ(toUtf8(loaded.password), "密码 demo123");
    // Reading a protected value leaves it as it was.
    EXPECT_EQ(onDisk(PWD), pwd);
}

// The older plain form (Base64 of the bytes) loads as it was and is stored
// protected at once; a value that no longer opens gives an empty password
// and stays as it is.
TEST_F(RememberedAccountTest, TheOlderFormIsRewrittenProtectedAndALostKeyGivesNoPassword) {
    store(NAME, "demo");
    store(PWD, "ZGVtbzEyMw==");
    EXPECT_EQ(toUtf8(account().load().password), "demo123");
    const std::string rewritten = onDisk(PWD);
    EXPECT_NE(rewritten, "ZGVtbzEyMw==");
    EXPECT_EQ(opened(rewritten), "demo123");

    ASSERT_TRUE(qk::core::File::remove(m_paths.PASSWORD_KEY_FILE));
    const RememberedAccount::Account loaded = account().load();
    EXPECT_EQ(toUtf8(loaded.name), "demo");
    EXPECT_EQ(toUtf8(loaded.password), "");
    EXPECT_EQ(onDisk(PWD), rewritten);
}

// The login runs by itself only when both values are stored; a logout takes
// the password and keeps the name.
TEST_F(RememberedAccountTest, CompleteOnlyWithBothAndALogoutForgetsThePasswordOnly) {
    const struct {
        const char* name;
        const char* pwd;
        bool complete;
    } cases[] = {
        {"", "", false}, {"demo", "", false}, {"", "ZGVtbzEyMw==", false}, {"demo", "ZGVtbzEyMw==", true}};
    for (const auto& c : cases) {
        store(NAME, c.name);
        store(PWD, c.pwd);
        EXPECT_EQ(account().isComplete(), c.complete) << c.name << " / " << c.pwd;
    }
    account().forgetPassword();
    EXPECT_EQ(onDisk(NAME), "demo");
    EXPECT_EQ(onDisk(PWD), "");
    EXPECT_FALSE(account().isComplete());
}

// A name the settings file cannot keep (its braces do not pair up) is not
// saved, and the password then stays the old one too.
TEST_F(RememberedAccountTest, ARefusedNameKeepsTheOldAccountWhole) {
    account().save(String(u"demo"), String(u"old"));
    const std::string pwd = onDisk(PWD);
    account().save(String(u"de{mo"), String(u"new"));
    EXPECT_EQ(onDisk(NAME), "demo");
    EXPECT_EQ(onDisk(PWD), pwd);
    EXPECT_EQ(toUtf8(account().load().password), "old");
}

} // namespace
