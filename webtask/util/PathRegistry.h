#pragma once

#include <functional>
#include <memory>

#include "core/lang/CriticalSection.h"
#include "webtask/util/Paths.h"

namespace webtask {

// Holds one set of paths that is built on first use unless one was installed
// before. Once built or installed the set never changes, so the reference
// get() returns stays valid for the registry's lifetime. Any thread.
class PathRegistry {
public:
    // factory builds the set on the first get() without an installed one.
    explicit PathRegistry(std::function<Paths()> factory);
    virtual ~PathRegistry();

    PathRegistry(const PathRegistry&) = delete;
    PathRegistry& operator=(const PathRegistry&) = delete;

    const Paths& get();
    // False, changing nothing, when a set exists already.
    bool install(const Paths& set);

private:
    std::function<Paths()> m_factory;
    qk::core::CriticalSection m_lock;
    std::unique_ptr<const Paths> m_set;
};

} // namespace webtask
