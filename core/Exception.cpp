#include "core/Exception.h"

#include <charconv>
#include <string_view>

namespace qk::core {

namespace {

// The messages are ASCII, so widening byte by byte is exact.
std::u16string widen(std::string_view ascii) {
    return std::u16string(ascii.begin(), ascii.end());
}

std::u16string decimal(long long value) {
    char buffer[24];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return widen(std::string_view(buffer, result.ptr - buffer));
}

// The "%.15lg" form, without the locale's decimal separator.
std::u16string shortestDouble(double value) {
    char buffer[48];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
    return widen(std::string_view(buffer, result.ptr - buffer));
}

} // namespace

OutOfRangeException::OutOfRangeException() : Exception(u"OutOfRangeException") {}

OutOfRangeException::OutOfRangeException(int index, int size)
    : Exception(u"OutOfRangeException. Index " + decimal(index) + u" out of range [0, " + decimal(size) +
                u")") {}

NotSupportException::NotSupportException() : Exception(u"NotSupportException") {}

InvalidCastException::InvalidCastException() : Exception(u"InvalidCastException") {}

OutOfDomainException::OutOfDomainException() : Exception(u"OutOfDomainException") {}

OutOfDomainException::OutOfDomainException(int value)
    : Exception(u"OutOfDomainException. Integer value '" + decimal(value) + u"' out of domain.") {}

OutOfDomainException::OutOfDomainException(double value)
    : Exception(u"OutOfDomainException. Double value '" + shortestDouble(value) + u"' out of domain.") {}

BadVariantCastException::BadVariantCastException() : Exception(u"BadVariantCastException") {}

ThreadStartException::ThreadStartException() : Exception(u"Can not start the thread.") {}

} // namespace qk::core
