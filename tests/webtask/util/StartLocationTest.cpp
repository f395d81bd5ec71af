/*
 * Checks, by path text alone, whether a program location counts as temporary. A folder named temp
 * in any case is enough, and so is lying below the given temporary folder; with none given, /tmp
 * and /var/tmp take its place.
 */
#include "webtask/util/StartLocation.h"

#include <gtest/gtest.h>

#include "tests/support/TestText.h"

namespace {

using qk::test::toCoreString;
using webtask::StartLocation;

TEST(StartLocationTest, TemporaryFoldersAreRecognised) {
    // Folder names are compared whole, so tempest, /tmpfiles and /scratch/tt do not match. A
    // temporary folder of / is ignored, since every absolute path lies below it.
    const struct {
        const char* path;
        const char* tempDir;
        bool temporary;
    } cases[] = {
        {"/home/u/Games/.zolv/ZOLV", "", false},
        {"/home/u/Downloads/Temp/zolv/.zolv/ZOLV", "", true},
        {"/home/u/TEMP/ZOLV", "", true},
        {"/home/u/tempest/ZOLV", "", false},
        {"/home/u/attempt/ZOLV", "", false},
        {"/tmp/ZOLV", "", true},
        {"/tmp/archive-1/.zolv/ZOLV", "", true},
        {"/tmpfiles/ZOLV", "", false},
        {"/var/tmp/x/ZOLV", "", true},
        {"/scratch/t/ZOLV", "/scratch/t", true},
        {"/scratch/t/ZOLV", "/scratch/t/", true},
        {"/scratch/tt/ZOLV", "/scratch/t", false},
        // With $TMPDIR set elsewhere, /tmp is not asked.
        {"/tmp/ZOLV", "/scratch", false},
        {"/opt/zolv/ZOLV", "/", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StartLocation::isTemporary(toCoreString(c.path), toCoreString(c.tempDir)), c.temporary)
            << c.path << " with " << c.tempDir;
    }
}

} // namespace
