#pragma once

#include "core/Any.h"

namespace qk::core {

// Writes Any values as JSON text: objects in key order, numbers as integers or
// in the "%.15lg" form, and in pretty mode every element on its own line (CR LF
// and one TAB a level) with each container closed on a line of its own. One
// builder serves one thread; JSON::encode makes one per call.
class JsonBuilder {
public:
    JsonBuilder() = default;
    JsonBuilder(const JsonBuilder&) = delete;
    JsonBuilder& operator=(const JsonBuilder&) = delete;
    virtual ~JsonBuilder() { reset(); }

    // Arms the builder; false when it is already armed.
    bool begin(bool pretty);
    // Clear *out and write the value; false when out is null or the builder
    // is not armed.
    bool write(const Dictionary<Any>& object, String* out);
    bool write(const Array<Any>& array, String* out);
    bool write(const Any& value, String* out);
    // Disarms the builder.
    void reset();
    bool isStarted() const { return m_started; }

private:
    class Writer;

    int m_indent = 0;
    bool m_pretty = false;
    bool m_started = false;
};

} // namespace qk::core
