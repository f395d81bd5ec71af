#pragma once

namespace qk::core {

// An object that holds one open descriptor of the system: a file or a pipe end.
// Process hands the descriptor to a child as one of its standard streams.
class ISystemFileObject {
public:
    // The descriptor, -1 when closed. The object keeps owning it.
    virtual int handle() const = 0;
    virtual ~ISystemFileObject() = default;
};

} // namespace qk::core
