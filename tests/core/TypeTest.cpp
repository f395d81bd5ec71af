/*
 * Checks that a Type compares by the type record it was built from or assigned, that a default
 * Type stands for void, and that name() gives readable C++ names with their namespaces.
 */
#include "core/Type.h"

#include <string>

#include <gtest/gtest.h>

#include "core/Exception.h"
#include "core/String.h"
#include "tests/support/TestText.h"

namespace qk::core {
namespace {

using qk::test::toUtf8;

TEST(TypeTest, EqualityFollowsTheTypeRecord) {
    Type a(typeid(String));
    // This form compiles only while the constructor from std::type_info is not explicit; the
    // comparisons with a bare typeid below lean on conversion too.
    Type b = typeid(String);
    EXPECT_TRUE(a == b);
    EXPECT_TRUE(a == typeid(String));
    EXPECT_FALSE(a != b);
    EXPECT_TRUE(a != Type(typeid(int)));
    EXPECT_TRUE(Type() == typeid(void));
    EXPECT_TRUE(Type() != a);
    b = typeid(int);
    EXPECT_TRUE(b == typeid(int));
    b = a;
    EXPECT_TRUE(b == a);
}

TEST(TypeTest, NamesAreDemangled) {
    struct Case {
        Type type;
        const char* name;
    };
    const Case cases[] = {
        {Type(), "void"},
        {Type(typeid(int)), "int"},
        {Type(typeid(long long)), "long long"},
        {Type(typeid(String)), "qk::core::String"},
        {Type(typeid(OutOfRangeException)), "qk::core::OutOfRangeException"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(toUtf8(c.type.name()), c.name);
    }
}

} // namespace
} // namespace qk::core
