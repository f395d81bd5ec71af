#pragma once

#include "core/io/ISystemFileObject.h"
#include "core/io/InputStream.h"
#include "core/platform/OwnedDescriptor.h"

namespace qk::core {

// The read end of an anonymous pipe. It closes itself at the end of the pipe
// (the writer has gone) and on an error; isOpen then stays false. One thread
// at a time.
class AnonymousPipeInputStream : public InputStream, public ISystemFileObject {
public:
    // Takes over the descriptor.
    explicit AnonymousPipeInputStream(int fd);
    ~AnonymousPipeInputStream() override;
    AnonymousPipeInputStream(const AnonymousPipeInputStream&) = delete;
    AnonymousPipeInputStream& operator=(const AnonymousPipeInputStream&) = delete;

    // One read of at most min(max, 4096) bytes; blocks until bytes come or the
    // writer closes. True with exactly the bytes read; false when closed, for
    // a null out or a negative max, and at the end of the pipe or on an error,
    // which also close the stream. max 0 gives true and an empty out.
    bool read(Binary* out, int max) override;
    // True only while open with no byte waiting and the writer still there:
    // a poller that reads whenever this is false never blocks for long and
    // sees the end of the pipe. Never blocks.
    bool isEmpty() const;
    bool isOpen() const;
    int handle() const override;
    void close();

private:
    platform::OwnedDescriptor m_fd;
};

} // namespace qk::core
