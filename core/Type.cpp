#include "core/Type.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <cxxabi.h>

#include "core/String.h"

namespace qk::core {

String Type::name() const {
    const char* raw = m_info->name();
    // A leading '*' marks a name local to one translation unit.
    if (*raw == '*') {
        ++raw;
    }
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> demangled(abi::__cxa_demangle(raw, nullptr, nullptr, &status),
                                                          &std::free);
    const char* text = status == 0 && demangled ? demangled.get() : raw;
    // Type names are ASCII identifiers and punctuation, so widening each byte
    // is the code-page conversion.
    std::u16string units;
    units.reserve(std::strlen(text));
    for (const char* p = text; *p != 0; ++p) {
        units.push_back(static_cast<unsigned char>(*p));
    }
    return String(units.data(), static_cast<int>(units.size()));
}

} // namespace qk::core
