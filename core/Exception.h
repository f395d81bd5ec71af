#pragma once

#include <string>
#include <utility>

namespace qk::core {

class String;
class Type;

// Thrown only for an index or size out of range and for a wrong variant cast;
// every other failure is a result value. Thrown by value, caught by reference.
//
// The header only forward-declares String so that String's own header may
// include this one for its checked unit access; the message is kept as plain
// UTF-16 units and handed out as a String.
class Exception {
public:
    Exception() = default;
    explicit Exception(const String& message);
    Exception(const Exception& other) = default;
    Exception& operator=(const Exception& other) = default;
    virtual ~Exception() = default;

    String message() const;
    // "[QK Exception: " + the dynamic type's name + "] " + message.
    virtual String toString() const;

protected:
    // For the subclasses, which build their message from numbers and ASCII
    // texts; the wrapper keeps this apart from the String constructor.
    struct Units {
        std::u16string text;
    };
    explicit Exception(Units message) noexcept : m_message(std::move(message.text)) {}

private:
    std::u16string m_message;
};

class OutOfRangeException : public Exception {
public:
    OutOfRangeException();
    OutOfRangeException(int index, int size);
};

class NotSupportException : public Exception {
public:
    NotSupportException();
    explicit NotSupportException(const String& what);
};

class InvalidCastException : public Exception {
public:
    InvalidCastException();
    explicit InvalidCastException(const String& typeName);
};

class OutOfDomainException : public Exception {
public:
    OutOfDomainException();
    explicit OutOfDomainException(int value);
    explicit OutOfDomainException(double value);
};

class BadAnyCastException : public Exception {
public:
    // Types are taken by value as the variant hands them over; the caller
    // needs the complete Type, this header does not.
    BadAnyCastException(Type from, Type to);
};

class BadVariantCastException : public Exception {
public:
    BadVariantCastException();
};

class ThreadStartException : public Exception {
public:
    ThreadStartException();
};

} // namespace qk::core
