#pragma once

#include "core/Any.h"
#include "core/DateTime.h"
#include "core/Dictionary.h"
#include "core/String.h"

namespace webtask {

// The logged-in account. A plain value.
struct User {
    long long id = 0;
    qk::core::String name;
    qk::core::String status;
    qk::core::DateTime create_time;

    // Each field from the member of its name; create_time in whole seconds
    // since 1970, as a number or decimal text.
    static User fromJson(const qk::core::Dictionary<qk::core::Any>& object);

    bool operator==(const User&) const = default;
};

} // namespace webtask
