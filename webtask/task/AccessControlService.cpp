/*
 * Answers whether a peer may pass by searching the list in force, under the same lock that
 * setConfig holds while it replaces the whole configuration.
 */
#include "webtask/task/AccessControlService.h"

#include "core/lang/LockGuard.h"

namespace webtask {

namespace {

bool _contains(const qk::core::Array<qk::net::IpAddress>& list, const qk::net::IpAddress& address) {
    for (const qk::net::IpAddress& entry : list) {
        if (entry.value == address.value) {
            return true;
        }
    }
    return false;
}

} // namespace

bool AccessControlService::isAllowed(const qk::net::IpAddress& address) {
    qk::core::LockGuard guard(&m_lock);
    // This branch always returns, so an enabled but empty white list refuses every peer.
    if (m_config.whiteListEnabled) {
        return _contains(m_config.whiteList, address);
    }
    if (m_config.blackListEnabled) {
        return !_contains(m_config.blackList, address);
    }
    return true;
}

void AccessControlService::setConfig(const AccessControlConfig& config) {
    qk::core::LockGuard guard(&m_lock);
    m_config = config;
}

} // namespace webtask
