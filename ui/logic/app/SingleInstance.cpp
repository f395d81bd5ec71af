#include "ui/logic/app/SingleInstance.h"

#include "core/Binary.h"
#include "core/File.h"
#include "core/Path.h"
#include "core/io/RandomAccessFile.h"
#include "core/platform/Permissions.h"

using qk::core::RandomAccessFile;

SingleInstance::SingleInstance(const webtask::Paths& paths) : m_paths(paths) {}

SingleInstance::~SingleInstance() {
    if (!isHeld()) {
        return;
    }
    m_lock.reset();
    // The delete takes the lock itself before it unlinks: should a new
    // instance have taken the file in between, it keeps it.
    qk::core::File::remove(m_paths.LOCK_FILE);
}

bool SingleInstance::acquire() {
    if (isHeld()) {
        return true;
    }
    qk::core::platform::makePrivateFolder(qk::core::Path::toNative(m_paths.USER_DIR));
    auto lock = std::make_unique<RandomAccessFile>(m_paths.LOCK_FILE, RandomAccessFile::OpenMode::APPEND,
                                                   RandomAccessFile::Access::READ_WRITE,
                                                   RandomAccessFile::Share::NONE);
    if (!lock->isOpen()) {
        return false;
    }
    qk::core::platform::makePrivateFile(lock->handle());
    m_lock = std::move(lock);
    return true;
}

bool SingleInstance::isHeld() const {
    return m_lock != nullptr;
}

void SingleInstance::signalRunningInstance() {
    qk::core::File::write(m_paths.APP_ACTIVED_FILE, qk::core::Binary(SIGNAL_TEXT));
}

bool SingleInstance::isSignalled(const webtask::Paths& paths) {
    return qk::core::File::exists(paths.APP_ACTIVED_FILE);
}

void SingleInstance::clearSignal(const webtask::Paths& paths) {
    qk::core::File::remove(paths.APP_ACTIVED_FILE);
}
