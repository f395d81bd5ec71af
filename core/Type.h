#pragma once

#include <typeinfo>

namespace qk::core {

class String;

// Names a run-time type; a small value wrapping the platform's type record.
// Any reports its held type as a Type, and exception texts print Type names.
class Type {
public:
    // The type void.
    Type() noexcept : m_info(&typeid(void)) {}
    Type(const std::type_info& info) noexcept : m_info(&info) {}
    Type(const Type&) noexcept = default;
    Type& operator=(const Type&) noexcept = default;
    Type& operator=(const std::type_info& info) noexcept {
        m_info = &info;
        return *this;
    }
    ~Type() = default;

    // Equality of the type records, so Types made in different source files
    // for one type are equal.
    bool operator==(const Type& other) const { return *m_info == *other.m_info; }
    bool operator==(const std::type_info& info) const { return *m_info == info; }
    bool operator!=(const Type& other) const { return !(*this == other); }

    // The demangled name of the type, such as "qk::core::String".
    String name() const;

    const std::type_info& info() const { return *m_info; }

private:
    const std::type_info* m_info;
};

} // namespace qk::core
