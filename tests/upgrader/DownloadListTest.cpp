/*
 * Pins down which download lists are accepted, what tasks they turn into and what the caller is
 * left with after a refusal. Most cases hand text straight to parse; load is tried on a file in a
 * sandbox. A refusal must give an error text.
 */
#include "upgrader/DownloadList.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"
#include "tests/support/TestText.h"

namespace {

using qk::core::Array;
using qk::core::String;
using qk::test::toCoreBinary;
using qk::test::toCoreString;
using qk::test::toUtf8;
using qk::upgrader::DownloadList;
using qk::upgrader::DownloadTask;

// The driver's list file: pretty JSON (CR LF and TABs), keys in order.
TEST(DownloadListTest, TheDriversListFile) {
    // Backslashes pass two layers of escaping: four here are two in the JSON text and one in the
    // path, so the second target is read as \tmp\jre8_x64.zip.
    const std::string file =
        "[\r\n\t{\r\n\t\t\"name\":\t\"\",\r\n\t\t\"save_file\":\t\"/home/u/.local/share/ZOLV/"
        "servers/[原版]1.8.zip\",\r\n\t\t\"url\":\t\"http://rc.example:8080/s/[原版]1.8.zip?v=2\"\r\n"
        "\t},\r\n\t{\r\n\t\t\"name\":\t\"Java\",\r\n\t\t\"save_file\":\t\"\\\\tmp\\\\jre8_x64.zip\","
        "\r\n\t\t\"url\":\t\"HTTP://rc.example/jre8_x64.zip\"\r\n\t}\r\n]";
    Array<DownloadTask> tasks;
    String error;
    ASSERT_TRUE(DownloadList::parse(toCoreBinary(file), &tasks, &error)) << toUtf8(error);
    ASSERT_EQ(tasks.count(), 2);
    EXPECT_EQ(toUtf8(tasks[0].target), "/home/u/.local/share/ZOLV/servers/[原版]1.8.zip");
    // An empty name falls back to the file name, which save_file and url share here. The second
    // entry keeps its own name, Java.
    EXPECT_EQ(toUtf8(tasks[0].label), "[原版]1.8.zip");
    // The port stays part of host, and the query comes without its question mark.
    EXPECT_EQ(toUtf8(tasks[0].url.host), "rc.example:8080");
    EXPECT_EQ(toUtf8(tasks[0].url.query), "v=2");
    EXPECT_TRUE(tasks[0].sha256.isEmpty());
    EXPECT_EQ(tasks[0].mode, -1);
    // "\" is a separator like "/".
    EXPECT_EQ(toUtf8(tasks[1].target), "/tmp/jre8_x64.zip");
    EXPECT_EQ(toUtf8(tasks[1].label), "Java");
}

TEST(DownloadListTest, EmptyListIsValid) {
    Array<DownloadTask> tasks;
    String error;
    EXPECT_TRUE(DownloadList::parse(toCoreBinary("[]"), &tasks, &error));
    EXPECT_EQ(tasks.count(), 0);
}

// The cases run from a wrong top-level shape over missing or mistyped fields and empty or relative
// targets to URLs that are not plain http with a host and a port in range (0 and 70000 both fail).
// In the last case the second target is \a, which becomes /a and so collides with the first.
TEST(DownloadListTest, RefusedLists) {
    const std::vector<std::string> cases = {
        "",
        "{}",
        "[1]",
        "[{\"save_file\": \"/a\"}]",
        "[{\"url\": \"http://h/a\"}]",
        "[{\"save_file\": 5, \"url\": \"http://h/a\"}]",
        "[{\"save_file\": \"/a\", \"url\": 5}]",
        "[{\"save_file\": \"/a\", \"url\": \"http://h/a\", \"name\": 3}]",
        "[{\"save_file\": \"\", \"url\": \"http://h/a\"}]",
        "[{\"save_file\": \"relative/a\", \"url\": \"http://h/a\"}]",
        "[{\"save_file\": \"/a\", \"url\": \"https://h/a\"}]",
        "[{\"save_file\": \"/a\", \"url\": \"ftp://h/a\"}]",
        "[{\"save_file\": \"/a\", \"url\": \"http:///a\"}]",
        "[{\"save_file\": \"/a\", \"url\": \"http://h:0/a\"}]",
        "[{\"save_file\": \"/a\", \"url\": \"http://h:70000/a\"}]",
        "[{\"save_file\": \"/a\", \"url\": \"http://h:8x/a\"}]",
        R"([{"save_file": "/a", "url": "http://h/a"}, {"save_file": "\\a", "url": "http://h/b"}])",
    };
    for (const std::string& file : cases) {
        Array<DownloadTask> tasks;
        // One task is in the array beforehand, so a count of 1 afterwards shows that the refusal
        // neither cleared nor extended it.
        tasks.append(DownloadTask());
        String error;
        EXPECT_FALSE(DownloadList::parse(toCoreBinary(file), &tasks, &error)) << file;
        EXPECT_FALSE(error.isEmpty()) << file;
        EXPECT_EQ(tasks.count(), 1) << file;
    }
}

TEST(DownloadListTest, LoadReadsTheFile) {
    qk::test::Sandbox sandbox;
    sandbox.write("list.json",
                  "[{\"name\": \"\", \"save_file\": \"/a/b.zip\", \"url\": \"http://h/b.zip\"}]");
    Array<DownloadTask> tasks;
    String error;
    ASSERT_TRUE(DownloadList::load(toCoreString(sandbox.file("list.json")), &tasks, &error));
    EXPECT_EQ(tasks.count(), 1);
    EXPECT_FALSE(DownloadList::load(toCoreString(sandbox.file("missing.json")), &tasks, &error));
    // The error has to name the file that could not be loaded.
    EXPECT_NE(toUtf8(error).find("missing.json"), std::string::npos);
}

} // namespace
