#include "core/lang/ThreadAffinity.h"

namespace qk::core {

bool ThreadAffinity::claim() {
    const std::thread::id self = std::this_thread::get_id();
    std::thread::id owner;
    // Only an unbound affinity changes hands; a bound one tells its owner.
    return m_owner.compare_exchange_strong(owner, self) || owner == self;
}

bool ThreadAffinity::allows() const {
    const std::thread::id owner = m_owner.load();
    return owner == std::thread::id() || owner == std::this_thread::get_id();
}

void ThreadAffinity::release() {
    m_owner.store(std::thread::id());
}

} // namespace qk::core
