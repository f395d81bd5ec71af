/*
 * Raises the open-descriptor limit towards the selector's handler capacity and reports the result,
 * clamped to fit an int.
 */
#include "net/socket/NetworkInit.h"

#include <climits>

#include "net/socket/SocketEventSelector.h"
#include "net/socket/SocketPlatform.h"

namespace qk::net {

int initNetwork() {
    long long limit = platform::raiseOpenFileLimit(SocketEventSelector::MAX_HANDLERS);
    return limit > INT_MAX ? INT_MAX : static_cast<int>(limit);
}

} // namespace qk::net
