/*
 * Each call makes its own builder or parser on the stack, so calls share no state. The typed
 * decoders run the general one into a local Any, check its kind, then move the container out
 * instead of copying it.
 */
#include "core/JSON.h"

#include <utility>

#include "core/JsonBuilder.h"
#include "core/JsonParser.h"

namespace qk::core {

bool JSON::encode(const Dictionary<Any>& object, String* out, bool pretty) {
    JsonBuilder builder;
    return builder.begin(pretty) && builder.write(object, out);
}

bool JSON::encode(const Array<Any>& array, String* out, bool pretty) {
    JsonBuilder builder;
    return builder.begin(pretty) && builder.write(array, out);
}

bool JSON::encode(const Any& value, String* out, bool pretty) {
    JsonBuilder builder;
    return builder.begin(pretty) && builder.write(value, out);
}

bool JSON::decode(const String& text, Dictionary<Any>* out) {
    Any value;
    // The null test comes first to spare a useless parse, and the kind is looked at only after a
    // successful read. The text "[1]" reads well but is refused here as an ARRAY.
    if (out == nullptr || !decode(text, &value) || value.kind() != Any::Kind::OBJECT) {
        return false;
    }
    *out = std::move(value.cast<Dictionary<Any>>());
    return true;
}

bool JSON::decode(const String& text, Array<Any>* out) {
    Any value;
    if (out == nullptr || !decode(text, &value) || value.kind() != Any::Kind::ARRAY) {
        return false;
    }
    *out = std::move(value.cast<Array<Any>>());
    return true;
}

bool JSON::decode(const String& text, Any* out) {
    if (out == nullptr) {
        return false;
    }
    // The text outlives this call, so the parser reads it in place.
    JsonParser parser;
    return parser._beginView(text) && parser.parse(out);
}

} // namespace qk::core
