#pragma once

#include <string>

namespace qk::core::platform {

// The current local time as "YYYY-MM-DD HH:MM:SS" (the time zone of the
// process's TZ setting). Any thread may call.
std::string localTimeText();

} // namespace qk::core::platform
