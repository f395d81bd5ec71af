#include "core/io/AnonymousPipe.h"

#include "core/io/AnonymousPipeInputStream.h"
#include "core/io/AnonymousPipeOutputStream.h"
#include "core/platform/Descriptor.h"

namespace qk::core {

bool AnonymousPipe::create(InputStream** readEnd, OutputStream** writeEnd) {
    if (readEnd == nullptr || writeEnd == nullptr) {
        return false;
    }
    int readFd = -1;
    int writeFd = -1;
    if (!platform::createPipe(&readFd, &writeFd)) {
        return false;
    }
    *readEnd = new AnonymousPipeInputStream(readFd);
    *writeEnd = new AnonymousPipeOutputStream(writeFd);
    return true;
}

} // namespace qk::core
