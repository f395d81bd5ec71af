/*
 * Tells which type of value an Any holds and converts it to text, bool, int or long long. The
 * conversions share one path: kind() matches the held content against a table of holder types, and
 * a switch on the result reads the value with the matching held type. Strings use the parsing of
 * String, and binaries are turned into a String first. Empty values, arrays and dictionaries have
 * no case of their own and give an empty result, false or 0. Table, Kind and switches have to
 * agree, so a new type needs a change in each.
 */
#include "core/Any.h"

#include <climits>
#include <cmath>
#include <typeinfo>

#include "core/Double.h"
#include "core/Exception.h"
#include "core/Integer.h"
#include "core/Long.h"

namespace qk::core {

const Any Any::EMPTY;

namespace {

// In the order of Any::Kind after EMPTY.
const std::type_info* const HOLDER_TYPES[] = {
    &typeid(Any::Holder<bool>),       &typeid(Any::Holder<signed char>),
    &typeid(Any::Holder<short>),      &typeid(Any::Holder<int>),
    &typeid(Any::Holder<long long>),  &typeid(Any::Holder<double>),
    &typeid(Any::Holder<String>),     &typeid(Any::Holder<Binary>),
    &typeid(Any::Holder<Array<Any>>), &typeid(Any::Holder<Dictionary<Any>>),
};

} // namespace

Any::Kind Any::kind() const {
    // Has to come first, since typeid on a dereferenced null pointer throws.
    if (m_content == nullptr) {
        return Kind::EMPTY;
    }
    const std::type_info& info = typeid(*m_content);
    constexpr int COUNT = sizeof(HOLDER_TYPES) / sizeof(HOLDER_TYPES[0]);
    // Within one program every type has one record, so the address test
    // nearly always decides; the full comparison covers the rest.
    for (int i = 0; i < COUNT; ++i) {
        if (HOLDER_TYPES[i] == &info) {
            // Index 0 is the bool holder while EMPTY comes first in Kind, hence the shift by one:
            // the int holder at index 3 gives 4.
            return static_cast<Kind>(i + 1);
        }
    }
    for (int i = 0; i < COUNT; ++i) {
        if (*HOLDER_TYPES[i] == info) {
            return static_cast<Kind>(i + 1);
        }
    }
    // Content of a type outside the table also ends here, so the conversions treat it as if
    // nothing were held.
    return Kind::EMPTY;
}

void Any::_throwBadCast(const Type& from, const Type& to) {
    throw BadAnyCastException(from, to);
}

String Any::toString(const Any& value) {
    switch (value.kind()) {
    case Kind::BOOL:
        return value.held<bool>() ? String(u"true") : String(u"false");
    case Kind::BYTE:
        return Integer(value.held<signed char>()).toString();
    case Kind::SHORT:
        return Integer(value.held<short>()).toString();
    case Kind::INT:
        return Integer(value.held<int>()).toString();
    case Kind::LONG:
        return Long(value.held<long long>()).toString();
    case Kind::DOUBLE:
        return Double(value.held<double>()).toString();
    case Kind::STRING:
        return value.held<String>();
    case Kind::BINARY:
        return value.held<Binary>().toString();
    default:
        return String();
    }
}

bool Any::toBool(const Any& value) {
    switch (value.kind()) {
    case Kind::BOOL:
        return value.held<bool>();
    case Kind::BYTE:
        return value.held<signed char>() != 0;
    case Kind::SHORT:
        return value.held<short>() != 0;
    case Kind::INT:
        return value.held<int>() != 0;
    case Kind::LONG:
        return value.held<long long>() != 0;
    case Kind::DOUBLE: {
        // Not the test against zero: only a magnitude above one is true, and
        // NaN fails both comparisons.
        double d = value.held<double>();
        // So 1.5 is true, but 0.5, 1.0 and -1.0 are false, although an int 1 is true.
        return d > 1.0 || d < -1.0;
    }
    case Kind::STRING:
        return value.held<String>().toBool();
    case Kind::BINARY:
        return value.held<Binary>().toString().toBool();
    default:
        return false;
    }
}

int Any::toInt(const Any& value) {
    switch (value.kind()) {
    case Kind::BOOL:
        return value.held<bool>() ? 1 : 0;
    case Kind::BYTE:
        return value.held<signed char>();
    case Kind::SHORT:
        return value.held<short>();
    case Kind::INT:
        return value.held<int>();
    // For example, 4294967301 gives 5, without the range test that doubles get.
    case Kind::LONG:
        // The low 32 bits (a modular conversion).
        return static_cast<int>(value.held<long long>());
    case Kind::DOUBLE: {
        // Dropping the fraction first lets 2147483647.9 pass the range test as 2147483647.
        double d = std::trunc(value.held<double>());
        // Tested before converting: an out-of-range conversion is undefined.
        if (!(d >= -2147483648.0 && d <= 2147483647.0)) {
            // Reached for values too large as well as too small, and for NaN, which fails both
            // comparisons and so needs the negated form of the test.
            return INT_MIN;
        }
        return static_cast<int>(d);
    }
    case Kind::STRING:
        return value.held<String>().toInt();
    case Kind::BINARY:
        return value.held<Binary>().toString().toInt();
    default:
        return 0;
    }
}

long long Any::toLong(const Any& value) {
    switch (value.kind()) {
    case Kind::BOOL:
        return value.held<bool>() ? 1 : 0;
    case Kind::BYTE:
        return value.held<signed char>();
    case Kind::SHORT:
        return value.held<short>();
    case Kind::INT:
        return value.held<int>();
    case Kind::LONG:
        return value.held<long long>();
    case Kind::DOUBLE: {
        // LLONG_MAX has no exact double and would round up to 2^63, so the upper bound below is
        // strict, unlike the inclusive one in toInt.
        double d = std::trunc(value.held<double>());
        // 2^63 itself is already out of range; -2^63 is the limit.
        if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0)) {
            // Overflow upwards lands here too: 1e19 gives the lowest value, not the highest.
            return LLONG_MIN;
        }
        return static_cast<long long>(d);
    }
    case Kind::STRING:
        return value.held<String>().toLong();
    case Kind::BINARY:
        return value.held<Binary>().toString().toLong();
    default:
        return 0;
    }
}

} // namespace qk::core
