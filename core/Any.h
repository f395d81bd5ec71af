#pragma once

#include <concepts>
#include <cstddef>
#include <type_traits>
#include <utility>

#include "core/Array.h"
#include "core/Binary.h"
#include "core/Dictionary.h"
#include "core/String.h"
#include "core/Type.h"

namespace qk::core {

class Any;

// The ten types an Any can hold; nothing else can be stored.
template <typename T>
concept AnyHeldType =
    std::same_as<T, bool> || std::same_as<T, signed char> || std::same_as<T, short> || std::same_as<T, int> ||
    std::same_as<T, long long> || std::same_as<T, double> || std::same_as<T, String> ||
    std::same_as<T, Binary> || std::same_as<T, Array<Any>> || std::same_as<T, Dictionary<Any>>;

// The variant value: nothing or one value of the ten held types. It is the
// in-memory form of JSON: Dictionary<Any> an object, Array<Any> an array, an
// empty Any null. Copies clone the held value deeply; holders are never shared.
// A plain value owned by one thread at a time.
class Any {
public:
    class PlaceHolder {
    public:
        virtual ~PlaceHolder() = default;
        virtual Type type() const = 0;
        virtual PlaceHolder* clone() const = 0;
    };

    template <typename T> class Holder final : public PlaceHolder {
    public:
        template <typename... A> explicit Holder(A&&... args) : value(std::forward<A>(args)...) {}
        Type type() const override { return Type(typeid(T)); }
        PlaceHolder* clone() const override { return new Holder(value); }

        T value;
    };

    // Which of the ten types is held, for code that acts on each in turn.
    enum class Kind : signed char {
        EMPTY,
        BOOL,
        BYTE,
        SHORT,
        INT,
        LONG,
        DOUBLE,
        STRING,
        BINARY,
        ARRAY,
        OBJECT,
    };

    // Read only; a missing key of a Dictionary<Any> reads as this value.
    static const Any EMPTY;

    constexpr Any() noexcept {}
    Any(bool value) : m_content(new Holder<bool>(value)) {}
    Any(signed char value) : m_content(new Holder<signed char>(value)) {}
    Any(short value) : m_content(new Holder<short>(value)) {}
    Any(int value) : m_content(new Holder<int>(value)) {}
    Any(long long value) : m_content(new Holder<long long>(value)) {}
    Any(double value) : m_content(new Holder<double>(value)) {}
    Any(const String& value);
    Any(String&& value);
    // A text literal holds a String (not the bool a pointer would convert to).
    Any(const char16_t* text);
    Any(const Binary& value);
    Any(Binary&& value);
    Any(const Array<Any>& value);
    Any(Array<Any>&& value);
    Any(const Dictionary<Any>& value);
    Any(Dictionary<Any>&& value);

    // No unsigned, float, character or other pointer types: such a value fails
    // to compile instead of silently becoming another held type. 64-bit
    // integers are long long.
    Any(long) = delete;
    Any(unsigned char) = delete;
    Any(unsigned short) = delete;
    Any(unsigned int) = delete;
    Any(unsigned long) = delete;
    Any(unsigned long long) = delete;
    Any(float) = delete;
    Any(long double) = delete;
    Any(char) = delete;
    Any(wchar_t) = delete;
    Any(char8_t) = delete;
    Any(char16_t) = delete;
    Any(char32_t) = delete;
    Any(std::nullptr_t) = delete;
    template <typename T> Any(const T*) = delete;

    Any(const Any& other) : m_content(other.m_content != nullptr ? other.m_content->clone() : nullptr) {}
    Any(Any&& other) noexcept : m_content(std::exchange(other.m_content, nullptr)) {}
    ~Any() { delete m_content; }

    // The new holder is in place before the old one goes, so the source may
    // live inside this Any (a = a.cast<Array<Any>>()[0]).
    Any& operator=(const Any& other) {
        if (this != &other) {
            _replace(other.m_content != nullptr ? other.m_content->clone() : nullptr);
        }
        return *this;
    }
    Any& operator=(Any&& other) noexcept {
        if (this != &other) {
            _replace(std::exchange(other.m_content, nullptr));
        }
        return *this;
    }
    template <typename T>
    requires AnyHeldType<std::remove_cvref_t<T>> Any& operator=(T&& value) {
        _replace(new Holder<std::remove_cvref_t<T>>(std::forward<T>(value)));
        return *this;
    }

    void swap(Any& other) noexcept { std::swap(m_content, other.m_content); }

    // The held type; Type() (void) when empty.
    Type type() const { return m_content != nullptr ? m_content->type() : Type(); }
    bool isEmpty() const { return m_content == nullptr; }
    Kind kind() const;
    // A hint that the held value is about to be read (the JSON writer walks
    // large trees of holders).
    void prefetch() const { __builtin_prefetch(m_content); }
    // Whether the held type is exactly T.
    // The holder's own type record tells the held type as well as type()
    // does, without a call.
    template <typename T> bool is() const {
        return m_content != nullptr && typeid(*m_content) == typeid(Holder<T>);
    }

    // The held value when its type is exactly T (no conversion: an int does
    // not cast to long long); otherwise BadAnyCastException(held, T).
    template <typename T> T& cast() {
        if (!is<T>()) {
            _throwBadCast(type(), Type(typeid(T)));
        }
        return static_cast<Holder<T>*>(m_content)->value;
    }
    template <typename T> const T& cast() const {
        if (!is<T>()) {
            _throwBadCast(type(), Type(typeid(T)));
        }
        return static_cast<const Holder<T>*>(m_content)->value;
    }

    // The held value without the type test, for code that has just read
    // kind(); T must be the held type.
    template <typename T> const T& held() const { return static_cast<const Holder<T>*>(m_content)->value; }

    // The conversions every reader of a JSON field uses. They never throw: a
    // value without a meaningful conversion (nothing, a list, an object) gives
    // the empty text, false or 0.
    static String toString(const Any& value);
    // Integers: != 0; a double: only beyond 1.0 or -1.0; text (also Binary as
    // UTF-8): lowered equals "true".
    static bool toBool(const Any& value);
    // A double is truncated toward zero; outside the range, and NaN, give the
    // most negative value. A long long gives its low 32 bits.
    static int toInt(const Any& value);
    static long long toLong(const Any& value);

private:
    void _replace(PlaceHolder* content) noexcept {
        PlaceHolder* old = m_content;
        m_content = content;
        delete old;
    }
    [[noreturn]] static void _throwBadCast(const Type& from, const Type& to);

    PlaceHolder* m_content = nullptr;
};

inline Any::Any(const String& value) : m_content(new Holder<String>(value)) {}
inline Any::Any(String&& value) : m_content(new Holder<String>(std::move(value))) {}
inline Any::Any(const char16_t* text) : m_content(new Holder<String>(text)) {}
inline Any::Any(const Binary& value) : m_content(new Holder<Binary>(value)) {}
inline Any::Any(Binary&& value) : m_content(new Holder<Binary>(std::move(value))) {}
inline Any::Any(const Array<Any>& value) : m_content(new Holder<Array<Any>>(value)) {}
inline Any::Any(Array<Any>&& value) : m_content(new Holder<Array<Any>>(std::move(value))) {}
inline Any::Any(const Dictionary<Any>& value) : m_content(new Holder<Dictionary<Any>>(value)) {}
inline Any::Any(Dictionary<Any>&& value) : m_content(new Holder<Dictionary<Any>>(std::move(value))) {}

} // namespace qk::core
