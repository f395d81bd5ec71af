/*
 * Builds the message texts of the exception types and renders them. Each subclass constructor
 * joins its pieces as UTF-16 units and hands them, wrapped in Units, to the protected base
 * constructor, which stores the text. Numbers are turned into text while the exception is
 * constructed; a String is made again only when message() or toString() is called.
 */
#include "core/Exception.h"

#include <typeinfo>

#include "core/Double.h"
#include "core/Integer.h"
#include "core/String.h"
#include "core/Type.h"

namespace qk::core {

namespace {

// Copies by length, not up to a terminator, so a zero unit inside the text survives.
std::u16string units(const String& text) {
    return std::u16string(text.data(), static_cast<std::size_t>(text.length()));
}

// Decimal and "%.15lg" texts come from the number wrappers, so a message shows
// a number exactly as the rest of the system writes it.
std::u16string decimal(int value) {
    return units(Integer(value).toString());
}

std::u16string shortestDouble(double value) {
    return units(Double(value).toString());
}

} // namespace

Exception::Exception(const String& message) : m_message(units(message)) {}

String Exception::message() const {
    return String(m_message.data(), static_cast<int>(m_message.size()));
}

// typeid on a polymorphic object is resolved at run time, so subclasses get their own name here
// without overriding this method.
String Exception::toString() const {
    return u"[QK Exception: " + Type(typeid(*this)).name() + u"] " + message();
}

OutOfRangeException::OutOfRangeException() : Exception(Units{u"OutOfRangeException"}) {}

// The range is half-open: index 5 with size 5 gives "OutOfRangeException. Index 5 out of range [0,
// 5)".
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

// The value is shown with at most 15 significant digits, so two very close doubles can give the
// same message.
OutOfDomainException::OutOfDomainException(double value)
    : Exception(
          Units{u"OutOfDomainException. Double value '" + shortestDouble(value) + u"' out of domain."}) {}

BadAnyCastException::BadAnyCastException(Type from, Type to)
    : Exception(
          Units{u"BadAnyCastException. Can not cast " + units(from.name()) + u" to " + units(to.name())}) {}

BadVariantCastException::BadVariantCastException() : Exception(Units{u"BadVariantCastException"}) {}

ThreadStartException::ThreadStartException() : Exception(Units{u"Can not start the thread."}) {}

} // namespace qk::core
