#include "core/platform/LocalTime.h"

#include <ctime>

namespace qk::core::platform {

std::string localTimeText() {
    std::time_t now = std::time(nullptr);
    std::tm parts{};
    if (localtime_r(&now, &parts) == nullptr) {
        return std::string();
    }
    char text[32];
    // Only numeric fields: the text never depends on the locale.
    std::size_t n = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
    return std::string(text, n);
}

} // namespace qk::core::platform
