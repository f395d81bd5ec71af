#pragma once

namespace qk::core {

class String;

// A truth value with its text forms "true" and "false".
class Boolean {
public:
    constexpr Boolean() noexcept = default;
    constexpr Boolean(bool v) noexcept : value(v) {}
    // Stores parse(text).
    explicit Boolean(const String& text);

    // A copy of trueText() or falseText().
    String toString() const;

    // True exactly when the text, ASCII-lowered, is "true"; no trimming, so
    // " true", "1" and "yes" are false.
    static bool parse(const String& text);

    // Usable from other translation units' static initialisers (made on first
    // use); any thread may call.
    static const String& trueText();
    static const String& falseText();

    bool value = false;
};

} // namespace qk::core
