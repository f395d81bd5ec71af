#pragma once

#include "core/Any.h"
#include "core/Dictionary.h"
#include "core/String.h"

namespace webtask {

// One message for the window's status strip. A plain value.
struct Broadcast {
    qk::core::String title;
    qk::core::String url;
    qk::core::String color;

    // Each field from the member of its name, as text.
    static Broadcast fromJson(const qk::core::Dictionary<qk::core::Any>& object);

    bool operator==(const Broadcast&) const = default;
};

} // namespace webtask
