#include "core/Exception.h"

#include <charconv>
#include <string_view>
#include <typeinfo>

#include "core/String.h"
#include "core/Type.h"

namespace qk::core {

namespace {

// The fixed texts are ASCII, so widening byte by byte is exact.
std::u16string widen(std::string_view ascii) {
    return std::u16string(ascii.begin(), ascii.end());
}

std::u16string decimal(long long value) {
    char buffer[24];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return widen(std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer)));
}

// The "%.15lg" form, without the locale's decimal separator.
std::u16string shortestDouble(double value) {
    char buffer[48];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
    return widen(std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer)));
}

std::u16string units(const String& text) {
    return std::u16string(text.data(), static_cast<std::size_t>(text.length()));
}

} // namespace

Exception::Exception(const String& message) : m_message(units(message)) {}

String Exception::message() const {
    return String(m_message.data(), static_cast<int>(m_message.size()));
}

String Exception::toString() const {
    return u"[QK Exception: " + Type(typeid(*this)).name() + u"] " + message();
}

OutOfRangeException::OutOfRangeException() : Exception(Units{u"OutOfRangeException"}) {}

OutOfRangeException::OutOfRangeException(int index, int size)
    : Exception(Units{u"OutOfRangeException. Index " + decimal(index) + u" out of range [0, " +
                      decimal(size) + u")"}) {}

NotSupportException::NotSupportException() : Exception(Units{u"NotSupportException"}) {}

NotSupportException::NotSupportException(const String& what)
    : Exception(Units{u"NotSupportException. '" + units(what) + u"' is not supported."}) {}

InvalidCastException::InvalidCastException() : Exception(Units{u"InvalidCastException"}) {}

InvalidCastException::InvalidCastException(const String& typeName)
    : Exception(Units{u"InvalidCastException. Invalid cast to '" + units(typeName) + u"'."}) {}

OutOfDomainException::OutOfDomainException() : Exception(Units{u"OutOfDomainException"}) {}

OutOfDomainException::OutOfDomainException(int value)
    : Exception(Units{u"OutOfDomainException. Integer value '" + decimal(value) + u"' out of domain."}) {}

OutOfDomainException::OutOfDomainException(double value)
    : Exception(
          Units{u"OutOfDomainException. Double value '" + shortestDouble(value) + u"' out of domain."}) {}

BadAnyCastException::BadAnyCastException(Type from, Type to)
    : Exception(
          Units{u"BadAnyCastException. Can not cast " + units(from.name()) + u" to " + units(to.name())}) {}

BadVariantCastException::BadVariantCastException() : Exception(Units{u"BadVariantCastException"}) {}

ThreadStartException::ThreadStartException() : Exception(Units{u"Can not start the thread."}) {}

} // namespace qk::core
