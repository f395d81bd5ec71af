/*
 * Makes a system pipe and wraps its two descriptors in new stream objects, each of which takes
 * over its descriptor and closes it.
 */
#include "core/io/AnonymousPipe.h"

#include "core/Assert.h"

#include "core/io/AnonymousPipeInputStream.h"
#include "core/io/AnonymousPipeOutputStream.h"
#include "core/platform/Descriptor.h"

namespace qk::core {

bool AnonymousPipe::create(InputStream** readEnd, OutputStream** writeEnd) {
    // Both pointers are checked before the pipe exists, so a refused call leaves no descriptor
    // open.
    if (readEnd == nullptr || writeEnd == nullptr) {
        return false;
    }
    int readFd = -1;
    int writeFd = -1;
    if (!platform::createPipe(&readFd, &writeFd)) {
        return false;
    }
    // A successful pipe2 without two descriptors would be a broken system.
    if (readFd < 0) {
        Assert::raise("read", __FILE__, __LINE__);
    }
    if (writeFd < 0) {
        Assert::raise("write", __FILE__, __LINE__);
    }
    *readEnd = new AnonymousPipeInputStream(readFd);
    *writeEnd = new AnonymousPipeOutputStream(writeFd);
    return true;
}

} // namespace qk::core
