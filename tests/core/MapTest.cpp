/*
 * Tests the ordered containers Map, Dictionary and Set together with HashMap, which promises no
 * order. The tests cover key order, insertion through the index operator, lookups that must not
 * insert, removal, and copying against moving. Copies are independent, while a move exchanges
 * contents, so the source of a move has a defined state that the tests read on purpose.
 */
#include "core/Map.h"

#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "core/Binary.h"
#include "core/Dictionary.h"
#include "core/HashMap.h"
#include "core/Set.h"
#include "core/String.h"

namespace qk::core {
namespace {

// Works for containers whose entries are pairs. A Set iterates over bare keys, so its order is
// read straight from its iterators.
template <typename C> std::vector<String> keysOf(const C& container) {
    std::vector<String> keys;
    for (const auto& entry : container) {
        keys.push_back(entry.first);
    }
    return keys;
}

TEST(MapTest, StringKeysIterateInTheStringOrder) {
    // Upper case before lower case, shorter prefix first, and the low byte of
    // a unit deciding before its high byte.
    const char16_t* inserted[] = {u"b", u"B", u"a", u"ab", u"\u0100", u"A", u"\u0141"};
    Map<String, int> map;
    Dictionary<int> dictionary;
    Set<String> set;
    for (const char16_t* key : inserted) {
        map[key] = 1;
        dictionary[key] = 1;
        set.insert(key);
    }
    // Low bytes decide first: U+0100 has 0x00, A and U+0141 both have 0x41, B has 0x42. The high
    // byte then breaks the tie, 0x00 for A before 0x01 for U+0141.
    const std::vector<String> order{u"\u0100", u"A", u"\u0141", u"B", u"a", u"ab", u"b"};
    EXPECT_EQ(keysOf(map), order);
    EXPECT_EQ(keysOf(dictionary), order);
    EXPECT_EQ(std::vector<String>(set.begin(), set.end()), order);
}

TEST(MapTest, IndexInsertsAndALaterAssignmentReplaces) {
    Dictionary<String> dictionary;
    dictionary[u"k"] = u"first";
    dictionary[u"k"] = u"second";
    EXPECT_EQ(dictionary.count(), 1);
    EXPECT_EQ(dictionary.value(u"k"), String(u"second"));
    // Indexing a missing key inserts an empty value at once, even if nothing is assigned to it.
    String& inserted = dictionary[u"new"];
    EXPECT_TRUE(inserted.isEmpty());
    EXPECT_EQ(dictionary.count(), 2);
}

TEST(MapTest, LookupWithoutInsertGivesTheSharedEmptyValue) {
    Dictionary<String> texts;
    Dictionary<Binary> bytes;
    Map<String, int> numbers;
    // The addresses are compared, not the contents, to show that a miss returns a reference to the
    // one shared object and creates nothing.
    EXPECT_EQ(&texts.value(u"missing"), &String::EMPTY);
    EXPECT_EQ(&bytes.value(u"missing"), &Binary::EMPTY);
    EXPECT_EQ(numbers.value(u"missing"), 0);
    EXPECT_TRUE(texts.isEmpty());
    EXPECT_EQ(bytes.count(), 0);
    EXPECT_EQ(numbers.count(), 0);
    EXPECT_EQ(texts.find(u"missing"), texts.end());
    EXPECT_FALSE(texts.contains(u"missing"));
}

TEST(MapTest, RemoveClearAndPresence) {
    Dictionary<int> dictionary;
    dictionary[u"a"] = 1;
    dictionary[u"b"] = 2;
    EXPECT_TRUE(dictionary.contains(u"a"));
    EXPECT_TRUE(dictionary.remove(u"a"));
    EXPECT_FALSE(dictionary.remove(u"a"));
    EXPECT_FALSE(dictionary.contains(u"a"));
    ASSERT_NE(dictionary.find(u"b"), dictionary.end());
    EXPECT_EQ(dictionary.find(u"b")->second, 2);
    dictionary.clear();
    EXPECT_TRUE(dictionary.isEmpty());
}

TEST(MapTest, CopiesAreDeepAndMovesExchange) {
    Dictionary<String> source;
    source[u"k"] = u"v";
    Dictionary<String> copy(source);
    copy[u"k"] = u"changed";
    copy[u"extra"] = u"x";
    EXPECT_EQ(source.value(u"k"), String(u"v"));
    EXPECT_EQ(source.count(), 1);
    Dictionary<String> moved(std::move(copy));
    EXPECT_EQ(moved.count(), 2);
    // The new object started out empty and exchanged contents with copy, so copy is now empty and
    // can be assigned again.
    EXPECT_TRUE(copy.isEmpty());
    copy = moved;
    EXPECT_EQ(copy.value(u"k"), String(u"changed"));
}

// Map and HashMap share their copy, move and swap.
template <typename M> void expectCopiesDeepAndMovesExchange() {
    // Standard containers such as std::vector move their elements when they grow only if the move
    // cannot throw; otherwise they copy them where they can.
    static_assert(std::is_nothrow_move_constructible_v<M> && std::is_nothrow_move_assignable_v<M>);
    M source;
    source[1] = 10;
    M copy(source);
    copy[1] = 20;
    copy[2] = 30;
    EXPECT_EQ(source.count(), 1);
    EXPECT_EQ(source.find(1)->second, 10);
    M moved(std::move(copy));
    EXPECT_EQ(moved.count(), 2);
    EXPECT_TRUE(copy.isEmpty());
    M assigned;
    assigned[9] = 90;
    // Move assignment swaps both sides: assigned receives keys 1 and 2, and moved is left with the
    // old entry for key 9.
    assigned = std::move(moved);
    EXPECT_EQ(assigned.count(), 2);
    EXPECT_EQ(assigned.find(1)->second, 20);
    ASSERT_EQ(moved.count(), 1);
    EXPECT_TRUE(moved.contains(9));
    // The swap reverses that, so moved again holds 1 -> 20 and 2 -> 30, which the last check
    // relies on.
    assigned.swap(moved);
    EXPECT_EQ(assigned.count(), 1);
    EXPECT_EQ(moved.count(), 2);
    copy = moved;
    copy[1] = 0;
    EXPECT_EQ(moved.find(1)->second, 20);
}

TEST(MapTest, MapAndHashMapCopiesAreDeepAndMovesExchange) {
    expectCopiesDeepAndMovesExchange<Map<int, int>>();
    expectCopiesDeepAndMovesExchange<HashMap<int, int>>();
}

TEST(MapTest, SetDoesNotDuplicate) {
    Set<char16_t> separators{u' ', u'-'};
    // insert returns true for a new key and false when the key is already there, in which case the
    // count does not grow.
    EXPECT_FALSE(separators.insert(u' '));
    EXPECT_TRUE(separators.insert(u':'));
    EXPECT_EQ(separators.count(), 3);
    EXPECT_TRUE(separators.contains(u'-'));
    EXPECT_TRUE(separators.remove(u'-'));
    EXPECT_FALSE(separators.remove(u'-'));
    EXPECT_EQ(std::vector<char16_t>(separators.begin(), separators.end()),
              (std::vector<char16_t>{u' ', u':'}));
}

TEST(MapTest, HashMapKeepsOneEntryPerKey) {
    HashMap<long long, int> map;
    for (long long key = 0; key < 1000; ++key) {
        map.insert(key * 7919, static_cast<int>(key));
    }
    // The key 7919 was stored with value 1, so this insert overwrites it with -1 and the count
    // stays at 1000.
    map.insert(7919, -1);
    EXPECT_EQ(map.count(), 1000);
    ASSERT_NE(map.find(7919), map.end());
    EXPECT_EQ(map.find(7919)->second, -1);
    EXPECT_TRUE(map.remove(0));
    EXPECT_FALSE(map.remove(0));
    EXPECT_FALSE(map.contains(0));
    long long sum = 0;
    for (const auto& entry : map) {
        sum += entry.second;
    }
    // The values 0 to 999 add up to 499500. Changing 1 to -1 takes away 2, and the removed key 0
    // had value 0, which leaves 499498.
    EXPECT_EQ(sum, 999 * 1000 / 2 - 1 - 1);
    for (auto it = map.begin(); it != map.end();) {
        // erase invalidates the iterator it is given, so the loop continues from the one it
        // returns. The 499 even values from 2 to 998 go; the 500 odd ones stay, among them -1,
        // whose remainder is -1 and not 0.
        it = it->second % 2 == 0 ? map.erase(it) : std::next(it);
    }
    EXPECT_EQ(map.count(), 500);
    map.clear();
    EXPECT_TRUE(map.isEmpty());
}

} // namespace
} // namespace qk::core
