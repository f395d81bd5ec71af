/*
 * Exercises registry access in two parts that need no registry: splitting a key path into hive and
 * subkey, and decoding raw value bytes by their type number. The decoded result is an Any whose
 * held type depends on the value type, so the cases check the type before they cast. The last case
 * uses whole key objects and pins what they answer where no registry exists: emptied lists, empty
 * values and refused writes.
 */
#include "webtask/util/WinReg.h"

#include <string>

#include <gtest/gtest.h>

#include "tests/support/CorePrinters.h"
#include "tests/support/TestText.h"

using qk::core::Any;
using qk::core::Array;
using qk::core::Binary;
using qk::core::String;
using qk::test::toCoreBinary;
using webtask::RegistryHive;
using webtask::WinReg;

namespace {

// UTF-16LE bytes of a text, as the registry stores strings.
std::string utf16le(const std::u16string& text) {
    // The low byte goes first, whatever the byte order of the machine: the letter a, 0x0061,
    // becomes 61 00.
    std::string out;
    for (char16_t unit : text) {
        out += static_cast<char>(unit & 0xFF);
        out += static_cast<char>(unit >> 8);
    }
    return out;
}

} // namespace

// The two halves are independent: an unknown hive gives NONE, yet the subkey is still returned, as
// for HKLM\SOFTWARE. Only the first backslash splits, so a\b stays whole as a subkey, and a path
// without a backslash is all hive and has an empty subkey.
TEST(WinRegTest, HiveIsTheTextBeforeTheFirstBackslashInAnyAsciiCase) {
    struct Case {
        const char16_t* path;
        RegistryHive hive;
        const char16_t* subKey;
    };
    const Case cases[] = {
        {u"HKEY_LOCAL_MACHINE\\SOFTWARE\\JavaSoft\\Java Runtime Environment", RegistryHive::LOCAL_MACHINE,
         u"SOFTWARE\\JavaSoft\\Java Runtime Environment"},
        {u"hkey_local_machine\\SOFTWARE", RegistryHive::LOCAL_MACHINE, u"SOFTWARE"},
        {u"HKEY_CLASSES_ROOT\\.txt", RegistryHive::CLASSES_ROOT, u".txt"},
        {u"Hkey_Current_User\\a\\b", RegistryHive::CURRENT_USER, u"a\\b"},
        {u"HKEY_USERS", RegistryHive::USERS, u""},
        {u"HKEY_CURRENT_CONFIG\\", RegistryHive::CURRENT_CONFIG, u""},
        {u"HKLM\\SOFTWARE", RegistryHive::NONE, u"SOFTWARE"},
        {u"HKEY_LOCAL_MACHINE_X\\SOFTWARE", RegistryHive::NONE, u"SOFTWARE"},
        {u"", RegistryHive::NONE, u""},
        {u"\\SOFTWARE", RegistryHive::NONE, u"SOFTWARE"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WinReg::hiveOf(c.path), c.hive) << qk::test::toUtf8(c.path);
        EXPECT_EQ(WinReg::subKeyOf(c.path), String(c.subKey)) << qk::test::toUtf8(c.path);
    }
}

TEST(WinRegTest, TextTypesGiveTheUnitsUpToTheFirstNul) {
    // These types share one decoding. The multi-string sample is built with an explicit length of
    // 5, because a plain literal would end at its first NUL and the second string would never
    // reach the decoder.
    const int types[] = {WinReg::TYPE_SZ, WinReg::TYPE_EXPAND_SZ, WinReg::TYPE_MULTI_SZ,
                         WinReg::TYPE_RESOURCE_LIST};
    for (int type : types) {
        // A multi-string "a", "b": only the first string comes back.
        Any multi = WinReg::decodeValue(type, toCoreBinary(utf16le(std::u16string(u"a\0b\0\0", 5))));
        // Asserted, not just expected, as the casts below rely on the held type.
        ASSERT_TRUE(multi.is<String>()) << type;
        EXPECT_EQ(multi.cast<String>(), String(u"a"));
        // Environment references stay as written; a missing NUL ends at the data's end.
        EXPECT_EQ(WinReg::decodeValue(type, toCoreBinary(utf16le(u"%JAVA_HOME%\\bin"))).cast<String>(),
                  String(u"%JAVA_HOME%\\bin"));
        // The two zero bytes form a single UTF-16 terminator, which must not show up in the text.
        EXPECT_EQ(WinReg::decodeValue(type, toCoreBinary(utf16le(u"C:\\Java\\jre8") + std::string(2, '\0')))
                      .cast<String>(),
                  String(u"C:\\Java\\jre8"));
        // Units beyond the basic plane and a trailing odd byte.
        EXPECT_EQ(WinReg::decodeValue(type, toCoreBinary(utf16le(u"爪哇") + "x")).cast<String>(),
                  String(u"爪哇"));
        // No data at all still gives a text, an empty one.
        EXPECT_EQ(WinReg::decodeValue(type, Binary()).cast<String>(), String());
    }
}

// Four bytes are needed for a DWORD and eight for a QWORD. Shorter data gives 0, not a partly
// filled number: 02 00 00 is 0, not 2. Bytes past the needed ones are ignored, so 01 00 00 00 09
// is 1.
TEST(WinRegTest, NumbersAreLittleEndianAndZeroWhenTooShort) {
    struct Case {
        int type;
        std::string data;
        long long expected;
    };
    // Lengths are passed explicitly because the samples contain zero bytes. The lowest byte comes
    // first, so 78 56 34 12 reads as 0x12345678, and the results are signed, so all bits set reads
    // as -1.
    const Case cases[] = {
        {WinReg::TYPE_DWORD, std::string("\x02\x00\x00\x00", 4), 2},
        {WinReg::TYPE_DWORD, std::string("\x78\x56\x34\x12", 4), 0x12345678},
        {WinReg::TYPE_DWORD, std::string("\xFF\xFF\xFF\xFF", 4), -1},
        {WinReg::TYPE_DWORD, std::string("\x01\x00\x00\x00\x09", 5), 1},
        {WinReg::TYPE_DWORD, std::string("\x02\x00", 2), 0},
        {WinReg::TYPE_DWORD, std::string("\x02\x00\x00", 3), 0},
        {WinReg::TYPE_DWORD, std::string(), 0},
        {WinReg::TYPE_QWORD, std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8), 0x0807060504030201LL},
        {WinReg::TYPE_QWORD, std::string("\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 8), -1},
        {WinReg::TYPE_QWORD, std::string("\x01\x02\x03\x04\x05\x06\x07", 7), 0},
        {WinReg::TYPE_QWORD, std::string("\x05\x00\x00\x00", 4), 0},
    };
    for (const Case& c : cases) {
        Any value = WinReg::decodeValue(c.type, toCoreBinary(c.data));
        // A DWORD comes back as int and a QWORD as long long, so a caller has to cast to the type
        // that fits. The int is widened for the comparison with its sign kept.
        if (c.type == WinReg::TYPE_DWORD) {
            ASSERT_TRUE(value.is<int>());
            EXPECT_EQ(value.cast<int>(), c.expected) << c.data.size();
        } else {
            ASSERT_TRUE(value.is<long long>());
            EXPECT_EQ(value.cast<long long>(), c.expected) << c.data.size();
        }
    }
}

TEST(WinRegTest, BinaryStaysBytesAndOtherTypesGiveNothing) {
    const std::string bytes("\x00\x01\xFE\xFF", 4);
    Any value = WinReg::decodeValue(WinReg::TYPE_BINARY, toCoreBinary(bytes));
    ASSERT_TRUE(value.is<Binary>());
    EXPECT_EQ(value.cast<Binary>(), toCoreBinary(bytes));
    // Type numbers without a decoding give an empty Any even though data is present, so a caller
    // can tell them from an empty text or a zero.
    for (int type : {0, 5, 6, 9, 10, 12, -1}) {
        EXPECT_TRUE(WinReg::decodeValue(type, toCoreBinary(bytes)).isEmpty()) << type;
    }
}

// The answers are the same for a known hive with a subkey, a hive alone and an unknown hive.
TEST(WinRegTest, WithoutARegistryEveryKeyReadsAsEmpty) {
    const char16_t* paths[] = {u"HKEY_LOCAL_MACHINE\\SOFTWARE\\JavaSoft\\Java Runtime Environment",
                               u"HKEY_CURRENT_USER", u"NO_SUCH_HIVE\\SOFTWARE"};
    for (const char16_t* path : paths) {
        WinReg reg(path);
        Array<String> names;
        // A leftover entry shows that the call clears the list it is given, not merely that it
        // adds nothing. The entry is put back before enumValues, since enumKeys has just removed
        // it.
        names.append(u"stale");
        reg.enumKeys(&names);
        EXPECT_TRUE(names.isEmpty());
        names.append(u"stale");
        reg.enumValues(&names);
        EXPECT_TRUE(names.isEmpty());
        // A null list is accepted.
        reg.enumKeys(nullptr);
        EXPECT_TRUE(reg.getValue(u"JavaHome").isEmpty());
        EXPECT_TRUE(reg.getValue(u"").isEmpty());
        EXPECT_FALSE(reg.setString(u"x", u"y"));
        EXPECT_FALSE(reg.remove(u"x"));
    }
}
