/*
 * Covers the way the settings page's values travel to and from the properties file: read fills a
 * value object from the keys, check judges the Java fields, and write stores the fields again. A
 * flag passed to check and write says whether the automatic runtime is chosen, in which case the
 * Java fields are ignored or stored empty. Most tests write through one Properties object and look
 * at the result through a second one opened on the same path, so that they see the file and not
 * what the writer still holds.
 */
#include "ui/logic/settings/SettingValues.h"

#include <string>

#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"
#include "tests/support/TestText.h"
#include "util/Properties.h"
#include "webtask/util/SettingKeys.h"

namespace {

using qk::core::String;
using qk::test::toCoreString;
using qk::test::toUtf8;

// The sandbox comes from the base class. The settings file does not exist until a test writes it,
// which the test of absent keys relies on.
class SettingValuesTest : public qk::test::SandboxTest {
protected:
    std::string file() const { return m_sandbox.file("properties.cfg"); }
    // Gives the raw text behind a key without going through SettingValues, so a mistake made alike
    // in read and write cannot hide.
    std::string get(const qk::util::Properties& settings, const char16_t* key) {
        return toUtf8(settings.get(key));
    }
};

TEST_F(SettingValuesTest, EveryFieldReadsItsOwnKey) {
    // The file is a run of key{value} pairs with nothing between them. TRUE, true and True all
    // switch a flag on, while yes leaves it off, so the word counts and its case does not.
    m_sandbox.write("properties.cfg",
                    "jar.path{forge.jar}console.restart_on_error{TRUE}console.clear_log{true}"
                    "console.auto_confirm{yes}console.show_last_enter{True}"
                    "console.ban.enabled{false}java.path{/opt/jdk/bin/java}"
                    "java.params{-Dfoo=1}java.params.xmx{1024M}");
    qk::util::Properties settings(toCoreString(file()));
    const SettingValues values = SettingValues::read(settings);
    EXPECT_EQ(toUtf8(values.jarPath), "forge.jar");
    EXPECT_TRUE(values.restartOnError);
    EXPECT_TRUE(values.clearLog);
    EXPECT_FALSE(values.autoConfirm);
    EXPECT_TRUE(values.showLastEnter);
    EXPECT_FALSE(values.banEnabled);
    EXPECT_EQ(toUtf8(values.javaPath), "/opt/jdk/bin/java");
    EXPECT_EQ(toUtf8(values.javaParams), "-Dfoo=1");
    EXPECT_EQ(toUtf8(values.javaMaximumMemory), "1024M");
    EXPECT_FALSE(values.isAutoJava());
}

TEST_F(SettingValuesTest, AbsentKeysReadAsEmptyAndOffWhichMeansTheAutomaticRuntime) {
    qk::util::Properties settings(toCoreString(file()));
    const SettingValues values = SettingValues::read(settings);
    // Comparing with a default object covers all the fields that its equality looks at, without
    // naming them here.
    EXPECT_EQ(values, SettingValues());
    EXPECT_TRUE(values.isAutoJava());
}

TEST_F(SettingValuesTest, EachFieldIsWrittenToItsKeyAndReadsBackTheSame) {
    // One field at a time changed from the defaults, so a field written to a
    // wrong key or not at all shows.
    using Change = void (*)(SettingValues&);
    // The lambdas capture nothing, so they convert to the plain function pointer type and can sit
    // in the table.
    const struct {
        const char16_t* key;
        const char* text;
        Change change;
    } cases[] = {
        {webtask::SettingKeys::JAR_PATH, "/opt/x.jar", [](SettingValues& v) { v.jarPath = u"/opt/x.jar"; }},
        {webtask::SettingKeys::RESTART_ON_ERROR, "true", [](SettingValues& v) { v.restartOnError = true; }},
        {webtask::SettingKeys::CLEAR_LOG, "true", [](SettingValues& v) { v.clearLog = true; }},
        {webtask::SettingKeys::AUTO_CONFIRM, "true", [](SettingValues& v) { v.autoConfirm = true; }},
        {webtask::SettingKeys::SHOW_LAST_ENTER, "true", [](SettingValues& v) { v.showLastEnter = true; }},
        {webtask::SettingKeys::BAN_ENABLED, "true", [](SettingValues& v) { v.banEnabled = true; }},
        {u"java.path", "/jdk/bin/java", [](SettingValues& v) { v.javaPath = u"/jdk/bin/java"; }},
        {u"java.params", "-Da=1", [](SettingValues& v) { v.javaParams = u"-Da=1"; }},
        {webtask::SettingKeys::JAVA_XMX, "2048", [](SettingValues& v) { v.javaMaximumMemory = u"2048"; }},
    };
    const char16_t* flags[] = {webtask::SettingKeys::RESTART_ON_ERROR, webtask::SettingKeys::CLEAR_LOG,
                               webtask::SettingKeys::AUTO_CONFIRM, webtask::SettingKeys::SHOW_LAST_ENTER,
                               webtask::SettingKeys::BAN_ENABLED};
    for (const auto& c : cases) {
        // A new sandbox for each case keeps a value stored by an earlier case from passing for
        // this one.
        qk::test::Sandbox sandbox;
        const String path = toCoreString(sandbox.file("properties.cfg"));
        SettingValues values;
        // The Java keys are kept only with a path of one's own.
        values.javaPath = u"/jdk/bin/java";
        c.change(values);
        {
            // The inner block ends the writer's life before the file is opened again.
            qk::util::Properties settings(path);
            EXPECT_TRUE(values.write(&settings, false)) << toUtf8(String(c.key));
        }
        qk::util::Properties reread(path);
        EXPECT_EQ(get(reread, c.key), c.text) << toUtf8(String(c.key));
        // The raw text above proves the right key; this comparison proves that no other field
        // changed on the way.
        EXPECT_EQ(SettingValues::read(reread), values) << toUtf8(String(c.key));
        // Unchanged flags are stored too, as "false".
        for (const char16_t* flag : flags) {
            EXPECT_FALSE(get(reread, flag).empty()) << toUtf8(String(flag));
        }
    }
}

// A value the settings file cannot keep (its braces do not pair up) makes the
// write false, and the keys around it are stored all the same.
TEST_F(SettingValuesTest, AValueTheFileCannotKeepMakesTheWriteFalseAndTheRestIsStored) {
    // Equal counts of braces are not enough: "}{" has one of each, but the first closes before
    // anything was opened, which would end the key{value} pair early. "{x}" opens before it closes
    // and is kept.
    const struct {
        const char16_t* params;
        bool stored;
    } cases[] = {{u"-Da={x}", true}, {u"-Da={x", false}, {u"-Da=x}", false}, {u"-Da=}{", false}};
    for (const auto& c : cases) {
        qk::test::Sandbox sandbox;
        const String path = toCoreString(sandbox.file("properties.cfg"));
        SettingValues values;
        values.javaPath = u"/jdk/bin/java";
        values.javaParams = c.params;
        values.javaMaximumMemory = u"2048";
        values.clearLog = true;
        {
            qk::util::Properties settings(path);
            EXPECT_EQ(values.write(&settings, false), c.stored) << toUtf8(String(c.params));
        }
        qk::util::Properties reread(path);
        // A refused value leaves its key reading as empty, not as a shortened piece of the text.
        EXPECT_EQ(get(reread, u"java.params"), c.stored ? toUtf8(String(c.params)) : "")
            << toUtf8(String(c.params));
        // These two keys show that one refused value does not stop the others from being stored.
        EXPECT_EQ(get(reread, webtask::SettingKeys::CLEAR_LOG), "true");
        EXPECT_EQ(get(reread, webtask::SettingKeys::JAVA_XMX), "2048");
    }
}

// A settings file in a folder that cannot be written.
TEST_F(SettingValuesTest, AFileThatCannotBeWrittenMakesTheWriteFalse) {
    // Nothing creates the folder "missing". Opening the settings there still has to work; the
    // failure is reported by write.
    qk::util::Properties settings(toCoreString(m_sandbox.file("missing/properties.cfg")));
    EXPECT_FALSE(SettingValues().write(&settings, true));
}

TEST_F(SettingValuesTest, TheAutomaticRuntimeOrAnEmptyPathStoresTheJavaKeysEmpty) {
    // The two passes reach the same result by different ways: first the flag is true although a
    // path is filled in, then the flag is false but the path is empty.
    for (bool autoJava : {true, false}) {
        qk::util::Properties settings(toCoreString(file()));
        // Old values are put in place at the start of both passes, so an empty result means that
        // write cleared them and did not just skip the keys.
        settings.set(u"java.path", u"/old/java");
        settings.set(u"java.params", u"-Dold=1");
        settings.set(webtask::SettingKeys::JAVA_XMX, u"4096");
        SettingValues values;
        values.javaPath = autoJava ? String(u"/hidden/java") : String();
        values.javaParams = u"-Dhidden=1";
        values.javaMaximumMemory = u"512";
        values.write(&settings, autoJava);
        // The writer is still alive here, so the values must be in the file when write returns and
        // cannot wait for its destructor.
        qk::util::Properties reread(toCoreString(file()));
        EXPECT_EQ(get(reread, u"java.path"), "") << autoJava;
        EXPECT_EQ(get(reread, u"java.params"), "") << autoJava;
        EXPECT_EQ(get(reread, webtask::SettingKeys::JAVA_XMX), "") << autoJava;
    }
}

// The results fit a number read from the front of the text: " 512" counts as 512 and "1024M" as
// 1024, while "M1024" has no number in front. 255 fails and 256 passes. With both fields empty the
// path is the problem reported, so it is judged before the memory.
TEST_F(SettingValuesTest, AManualRuntimeNeedsAPathAndAMaximumHeapAbove255Megabytes) {
    const struct {
        const char* path;
        const char* xmx;
        SettingValues::Problem problem;
    } cases[] = {
        {"/jdk/bin/java", "256", SettingValues::Problem::NONE},
        {"/jdk/bin/java", "1024M", SettingValues::Problem::NONE},
        {"/jdk/bin/java", " 512", SettingValues::Problem::NONE},
        {"/jdk/bin/java", "255", SettingValues::Problem::LOW_MAXIMUM_MEMORY},
        {"/jdk/bin/java", "", SettingValues::Problem::LOW_MAXIMUM_MEMORY},
        {"/jdk/bin/java", "M1024", SettingValues::Problem::LOW_MAXIMUM_MEMORY},
        {"/jdk/bin/java", "-2048", SettingValues::Problem::LOW_MAXIMUM_MEMORY},
        {"", "1024", SettingValues::Problem::NO_JAVA_PATH},
        {"", "", SettingValues::Problem::NO_JAVA_PATH},
    };
    for (const auto& c : cases) {
        SettingValues values;
        values.javaPath = toCoreString(c.path);
        values.javaMaximumMemory = toCoreString(c.xmx);
        EXPECT_EQ(values.check(false), c.problem) << c.path << " / " << c.xmx;
        // The automatic runtime asks nothing of the hidden fields.
        EXPECT_EQ(values.check(true), SettingValues::Problem::NONE);
    }
}

// The check looks past the "M", but the suffix must survive in the file; storing the parsed number
// would give "1024" here.
TEST_F(SettingValuesTest, TheMaximumHeapIsStoredAsTyped) {
    qk::util::Properties settings(toCoreString(file()));
    SettingValues values;
    values.javaPath = u"/jdk/bin/java";
    values.javaMaximumMemory = u"1024M";
    ASSERT_EQ(values.check(false), SettingValues::Problem::NONE);
    values.write(&settings, false);
    EXPECT_EQ(get(qk::util::Properties(toCoreString(file())), webtask::SettingKeys::JAVA_XMX), "1024M");
}

} // namespace
