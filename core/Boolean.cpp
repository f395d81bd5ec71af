#include "core/Boolean.h"

#include "core/String.h"

namespace qk::core {

namespace {

// Made before main so that the "true" text is built first, as it is in the
// rest of the library; the function-local statics keep earlier static
// initialisers safe.
[[maybe_unused]] const bool TEXTS_MADE = (Boolean::trueText(), Boolean::falseText(), true);

} // namespace

Boolean::Boolean(const String& text) : value(parse(text)) {}

String Boolean::toString() const {
    return value ? trueText() : falseText();
}

bool Boolean::parse(const String& text) {
    return text.toBool();
}

const String& Boolean::trueText() {
    static const String text(u"true");
    return text;
}

const String& Boolean::falseText() {
    static const String text(u"false");
    return text;
}

} // namespace qk::core
