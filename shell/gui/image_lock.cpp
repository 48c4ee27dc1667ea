#include "shell/gui/image_lock.h"

#include <sys/stat.h>

void rememberImageFile(ShellState& state) {
    state.imageLock.reset();
    state.imageFileAsOpened.reset();
    struct stat info;
    if (state.imageFileName.empty() || ::stat(state.imageFileName.c_str(), &info) != 0) return;
    HostFileIdentity identity;
    identity.device = info.st_dev;
    identity.inode = info.st_ino;
    identity.size = uint64_t(info.st_size);
    identity.modified = info.st_mtim;
    identity.changed = info.st_ctim;
    state.imageFileAsOpened = identity;
}

void holdImageLockWhileChanged(ShellState& state) {
    if (!state.modified || !state.imageFileAsOpened) {
        state.imageLock.reset();
        return;
    }
    if (state.imageLock) return;
    auto lock = std::make_shared<HostFileReader>(state.imageFileName);
    pid_t holder = 0;
    HostFileIdentity locked;
    // Another program's lock is not waited for here: the Save says so when it comes.
    if (lock->isOpen() && lock->lockForChange(0, holder) && lock->identity(locked) &&
        locked.isSameFile(*state.imageFileAsOpened))
        state.imageLock = lock;
}

AtomicWriteOptions imageSaveOptions(const ShellState& state, const std::string& path,
                                    bool overChecked) {
    AtomicWriteOptions options;
    if (absoluteHostPath(path) != state.imageFileName) return options;
    HostFileIdentity now;
    if (overChecked && state.imageFileAsOpened)
        options.lockedOriginal = *state.imageFileAsOpened;
    else if (state.imageLock && state.imageLock->identity(now))
        options.lockedOriginal = now;
    return options;
}
