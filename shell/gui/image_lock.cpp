// SPDX-License-Identifier: GPL-3.0-or-later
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

namespace {

// Locks the file when it is still the one opened; another program's lock is not waited
// for here (a save waits for it, and says who holds it).
void takeImageLock(ShellState& state) {
    if (state.imageLock || !state.imageFileAsOpened) return;
    auto lock = std::make_shared<HostFileReader>(state.imageFileName);
    pid_t holder = 0;
    HostFileIdentity locked;
    if (lock->isOpen() && lock->lockForChange(0, holder) && lock->identity(locked) &&
        locked.isSameFile(*state.imageFileAsOpened))
        state.imageLock = lock;
}

} // namespace

void holdImageLockWhileChanged(ShellState& state) {
    if (state.modified)
        takeImageLock(state);
    else
        state.imageLock.reset();
}

AtomicWriteOptions imageSaveOptions(ShellState& state, const std::string& path, bool overChecked) {
    AtomicWriteOptions options;
    if (absoluteHostPath(path) != state.imageFileName) return options;
    takeImageLock(state);
    // Without the lock the save takes its own, waiting for whoever holds it now.
    HostFileIdentity now;
    if (!state.imageLock || !state.imageLock->identity(now)) return options;
    options.lockedOriginal = overChecked ? *state.imageFileAsOpened : now;
    return options;
}
