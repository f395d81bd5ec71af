/*
 * Keeps one set of paths behind a lock; whichever of get() and install() comes first decides it
 * for good.
 */
#include "webtask/util/PathRegistry.h"

#include <utility>

#include "core/lang/LockGuard.h"

namespace webtask {

PathRegistry::PathRegistry(std::function<Paths()> factory) : m_factory(std::move(factory)) {}

PathRegistry::~PathRegistry() = default;

const Paths& PathRegistry::get() {
    qk::core::LockGuard guard(&m_lock);
    if (!m_set) {
        // The factory runs with the lock held, so it must not call get() on this same registry.
        m_set = std::make_unique<const Paths>(m_factory());
    }
    return *m_set;
}

bool PathRegistry::install(const Paths& set) {
    qk::core::LockGuard guard(&m_lock);
    if (m_set) {
        return false;
    }
    m_set = std::make_unique<const Paths>(set);
    return true;
}

} // namespace webtask
