#include "webtask/service/PipeEnds.h"

#include "core/io/AnonymousPipe.h"

namespace webtask {

bool PipeEnds::create() {
    read.reset();
    write.reset();
    qk::core::InputStream* readEnd = nullptr;
    qk::core::OutputStream* writeEnd = nullptr;
    if (!qk::core::AnonymousPipe::create(&readEnd, &writeEnd)) {
        return false;
    }
    // The pipe's ends are always these two stream classes.
    read.reset(static_cast<qk::core::AnonymousPipeInputStream*>(readEnd));
    write.reset(static_cast<qk::core::AnonymousPipeOutputStream*>(writeEnd));
    return true;
}

} // namespace webtask
