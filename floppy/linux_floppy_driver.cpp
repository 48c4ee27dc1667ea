// SPDX-License-Identifier: GPL-3.0-or-later
#include "floppy/linux_floppy_driver.h"

#include "floppy/drive_open_failure.h"
#include "floppy/floppy_media.h"
#include "floppy/usb_floppy_driver.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <linux/fd.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// No floppy holds more than 2.88 MB; anything larger is not a floppy.
constexpr uint64_t largestFloppyBytes = 3u << 20;
constexpr uint32_t sectorBytes = 512;
constexpr size_t directAlignment = 4096;

uint32_t driveTypeOfCmos(int cmos) {
    switch (cmos) {
    case 1:
        return driveType360;
    case 2:
        return driveType1200;
    case 3:
        return driveType720;
    case 4:
        return driveType1440;
    case 5:
    case 6:
        return driveType2880;
    default:
        return driveTypeNone;
    }
}

// The controller settings of a layout in a drive of that type: data rate, gaps and step
// rate as the floppy driver's own table has them for the like media.
bool floppyParameters(uint32_t driveType, uint32_t cylinders, uint32_t sectors, uint32_t heads,
                      floppy_struct& p) {
    if (cylinders == 0 || sectors == 0 || heads == 0 || heads > 2 || sectors > 21) return false;
    std::memset(&p, 0, sizeof p);
    p.size = cylinders * sectors * heads;
    p.sect = sectors;
    p.head = heads;
    p.track = cylinders;
    p.spec1 = 0xDF;
    bool fiveAndQuarter = driveType == driveType360 || driveType == driveType1200;
    if (sectors <= 11) {
        // Double density: 250 kbit/s, or 300 kbit/s in a high-density 5.25-inch drive,
        // which steps twice per cylinder for 40-cylinder disks.
        bool fastSpin = driveType == driveType1200;
        p.rate = fastSpin ? 0x01 : 0x02;
        p.stretch = (fastSpin && cylinders <= 42) ? FD_STRETCH : 0;
        p.gap = fastSpin ? 0x23 : (sectors <= 9 ? 0x2A : 0x25);
        p.fmt_gap = sectors <= 9 ? 0x50 : 0x2E;
        return true;
    }
    if (driveType == driveType360 || driveType == driveType720) return false;
    p.rate = 0x00; // high density, 500 kbit/s
    if (fiveAndQuarter) {
        p.gap = 0x1B;
        p.fmt_gap = 0x54;
    } else if (sectors <= 18) {
        p.gap = 0x1B;
        p.fmt_gap = 0x6C;
        p.spec1 = 0xCF;
    } else {
        p.gap = cylinders <= 80 ? 0x1C : 0x25;
        p.fmt_gap = 0x0C;
        p.spec1 = cylinders <= 80 ? 0xCF : 0xDF;
    }
    return true;
}

class LinuxFloppyDriver : public FloppyDriver {
  public:
    LinuxFloppyDriver(std::string path, int fd, uint32_t driveType, bool isFloppy, bool direct,
                      bool readOnly)
        : path(std::move(path)), fd(fd), driveTypeValue(driveType), isFloppy(isFloppy),
          direct(direct), readOnly(readOnly) {}
    ~LinuxFloppyDriver() override {
        std::free(bounce);
        ::close(fd);
    }

    bool listMedia(std::vector<DiskGeometry>& media) override {
        media = isFloppy ? mediaForDriveType(driveTypeValue, true)
                         : mediaForDriveType(driveType1440, false);
        return true;
    }

    uint32_t driveType() override { return isFloppy ? driveTypeValue : 0; }

    void useLayout(uint32_t cylinders, uint32_t sectorsPerTrack, uint32_t heads) override {
        layoutWanted = isFloppy && floppyParameters(driveTypeValue, cylinders, sectorsPerTrack,
                                                    heads, wantedLayout);
        layoutApplied = false;
    }

    bool read(uint64_t offset, void* buffer, uint32_t length) override {
        position = offset;
        errno = 0;
        if (prepareTransfer(length) && transfer(buffer, length, false)) return true;
        layoutApplied = false; // a changed disk forgets it; set it again on retry
        return failed(diagnose(false, errno));
    }

    bool write(uint64_t offset, const void* buffer, uint32_t length) override {
        position = offset;
        errno = 0;
        if (prepareTransfer(length) && transfer(const_cast<void*>(buffer), length, true) &&
            fsync(fd) == 0)
            return true;
        layoutApplied = false;
        return failed(diagnose(true, errno));
    }

    bool dropBuffers() override {
        if (isFloppy) {
            if (ioctl(fd, FDFLUSH, nullptr) == 0) return true;
        } else if (direct || ioctl(fd, BLKFLSBUF, nullptr) == 0) {
            // O_DIRECT reads of other block devices come from the device itself.
            return true;
        }
        return failed(Result(Failure::driveFailed, std::string("its buffers cannot be dropped: ") +
                                                       std::strerror(errno)));
    }

    bool formatTrack(const DiskGeometry& medium, uint32_t cylinder, uint32_t head) override {
        if (!isFloppy)
            return failed(Result(Failure::layoutNotFormattable, "only a floppy drive formats"));
        if (!layoutApplied && !applyLayout()) return failed(diagnose(true, errno));
        format_descr track{};
        track.head = head;
        track.track = cylinder;
        errno = 0;
        bool ok = ioctl(fd, FDFMTBEG, nullptr) == 0;
        if (ok) {
            ok = ioctl(fd, FDFMTTRK, &track) == 0;
            int error = errno;
            ok = ioctl(fd, FDFMTEND, nullptr) == 0 && ok;
            if (!ok && error) errno = error;
        }
        if (ok) return true;
        layoutApplied = false;
        return failed(diagnose(true, errno));
    }

  private:
    // Why a transfer or a format failed, from the error and from what the drive says now.
    Result diagnose(bool writing, int error) {
        if (isFloppy) {
            FloppyFailureFacts facts;
            facts.writing = writing;
            facts.error = error;
            // A plain open makes the driver look at the drive and leaves the drive's
            // state up to date; polling the drive then reads its disk-change line.
            int probe = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
            facts.probeError = probe < 0 ? errno : 0;
            floppy_drive_struct state{};
            facts.stateKnown = ioctl(probe >= 0 ? probe : fd, FDPOLLDRVSTAT, &state) == 0;
            facts.diskChanged = facts.stateKnown && (state.flags & FD_DISK_CHANGED);
            facts.writable = !facts.stateKnown || (state.flags & FD_DISK_WRITABLE);
            floppy_struct format;
            facts.formatKnown = probe >= 0 && ioctl(probe, FDGETPRM, &format) == 0;
            if (probe >= 0) ::close(probe);
            return floppyFailureCause(facts);
        }
        // A device opened only for reading was opened so because its disk is protected;
        // a write on it fails with EBADF, which would say nothing of the cause.
        if (writing && readOnly) return Result(Failure::writeProtected);
        switch (error) {
        case EROFS:
            return Result(Failure::writeProtected);
        case ENOMEDIUM:
            return Result(Failure::noDisk);
        case EIO:
        case 0:
            return Result(Failure::mediumError);
        default:
            return Result(Failure::driveFailed, std::strerror(error));
        }
    }

    bool applyLayout() {
        if (!layoutWanted) return false;
        layoutApplied = ioctl(fd, FDSETPRM, &wantedLayout) == 0;
        return layoutApplied;
    }

    // The first sector alone, before anything else was moved in our layout, is read in
    // the geometry the driver detects on the disk itself: that read is how a transfer
    // learns what the disk holds, also when it holds another density than the image.
    // Every other transfer uses our layout.
    bool prepareTransfer(uint32_t length) {
        if (!isFloppy || layoutApplied) return true;
        if (position == 0 && length == sectorBytes) return detectMedium();
        // A layout the driver refuses (more cylinders than the drive steps to) still
        // leaves the detected geometry, in which the standard part of the disk reads.
        applyLayout();
        return true;
    }

    bool detectMedium() {
        // Forget any geometry set before (by us or by another program) and let the driver
        // look at the disk again.
        ioctl(fd, FDCLRPRM, nullptr);
        floppy_struct known;
        if (ioctl(fd, FDGETPRM, &known) == 0) return true;
        // A plain open is what makes the driver detect the medium of an O_NDELAY
        // descriptor; a drive without a disk fails it.
        int probe = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (probe < 0) return false;
        ::close(probe);
        return ioctl(fd, FDGETPRM, &known) == 0;
    }

    bool transfer(void* buffer, uint32_t length, bool writing) {
        if (length % sectorBytes != 0) return false;
        void* io = buffer;
        // Without O_DIRECT a read could come from the page cache; drop the drive's
        // buffers first so that it comes from the disk.
        if (!direct && !writing) ioctl(fd, isFloppy ? FDFLUSH : BLKFLSBUF, nullptr);
        if (direct) {
            if (!ensureBounce(length)) return false;
            io = bounce;
            if (writing) std::memcpy(bounce, buffer, length);
        }
        uint32_t done = 0;
        while (done < length) {
            auto* at = static_cast<uint8_t*>(io) + done;
            off_t offset = off_t(position + done);
            ssize_t n = writing ? pwrite(fd, at, length - done, offset)
                                : pread(fd, at, length - done, offset);
            if (n < 0 && errno == EINTR) continue;
            // A short count is the end of the disk or an error on the next sector: the
            // bytes after it were not moved, so the transfer as a whole failed.
            if (n <= 0) return false;
            done += uint32_t(n);
        }
        if (direct && !writing) std::memcpy(buffer, bounce, length);
        position += length;
        return true;
    }

    bool ensureBounce(uint32_t length) {
        size_t needed = (length + directAlignment - 1) / directAlignment * directAlignment;
        if (needed <= bounceBytes) return true;
        std::free(bounce);
        bounce = std::aligned_alloc(directAlignment, needed);
        bounceBytes = bounce ? needed : 0;
        return bounce != nullptr;
    }

    std::string path;
    int fd;
    uint32_t driveTypeValue;
    bool isFloppy;
    bool direct;
    bool readOnly;
    uint64_t position = 0;
    floppy_struct wantedLayout{};
    bool layoutWanted = false;
    bool layoutApplied = false;
    void* bounce = nullptr;
    size_t bounceBytes = 0;
};

int openDevice(const std::string& path, int flags) {
    int fd;
    do
        fd = ::open(path.c_str(), flags | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    return fd;
}

// The first line of a sysfs file, without the padding of the drive's inquiry data.
std::string sysfsText(const std::string& path) {
    std::ifstream file(path);
    std::string line;
    std::getline(file, line);
    size_t first = line.find_first_not_of(" \t");
    size_t last = line.find_last_not_of(" \t\r");
    return first == std::string::npos ? std::string() : line.substr(first, last - first + 1);
}

// The drive's name and how it is attached, from sysfs; the device under the name the
// kernel gives it, also when it was opened through a link such as /dev/disk/by-id/....
DriveIdentity identityOf(const std::string& path, dev_t device) {
    DriveIdentity identity;
    char* resolved = realpath(path.c_str(), nullptr);
    identity.path = resolved ? resolved : path;
    std::free(resolved);
    std::string block =
        "/sys/dev/block/" + std::to_string(major(device)) + ":" + std::to_string(minor(device));
    identity.vendor = sysfsText(block + "/device/vendor");
    identity.model = sysfsText(block + "/device/model");
    char* sysfsPath = realpath(block.c_str(), nullptr);
    identity.usb = sysfsPath && std::strstr(sysfsPath, "/usb") != nullptr;
    std::free(sysfsPath);
    return identity;
}

} // namespace

Result floppyFailureCause(const FloppyFailureFacts& facts) {
    if (facts.probeError == ENXIO) {
        if (!facts.stateKnown || facts.diskChanged) return Result(Failure::noDisk);
        return Result(Failure::notFormatted,
                      "the drive finds no layout it knows on the disk in it");
    }
    if (facts.writing && (facts.error == EROFS || !facts.writable))
        return Result(Failure::writeProtected);
    // A disk the driver can find no format on is blank, or of no layout it knows.
    if (facts.probeError == 0 && !facts.formatKnown) return Result(Failure::notFormatted);
    if (facts.error == EIO || facts.error == 0) return Result(Failure::mediumError);
    return Result(Failure::driveFailed, std::strerror(facts.error));
}

std::unique_ptr<FloppyDriver> openLinuxFloppyDriver(const std::string& path, uint32_t access,
                                                    Result* whyNot) {
    struct stat status;
    if (stat(path.c_str(), &status) != 0) {
        *whyNot = driveOpenFailure(errno, path);
        return nullptr;
    }
    if (!S_ISBLK(status.st_mode)) {
        *whyNot = Result(Failure::driveNotOpened,
                         S_ISREG(status.st_mode)
                             ? "it is a file, not a device (a simulated drive over an image "
                               "file is sim:" +
                                   path + ")"
                             : "it is not a block device");
        return nullptr;
    }

    int fd;
    bool direct = false;
    if (access == driveAccessQuery) {
        fd = openDevice(path, O_RDONLY | O_NONBLOCK);
    } else {
        // O_NDELAY (O_NONBLOCK) lets the floppy driver open an empty or write-protected
        // drive; the transfers then report what is wrong.
        int flags = O_RDWR | O_NONBLOCK | O_EXCL;
        direct = true;
        fd = openDevice(path, flags | O_DIRECT);
        if (fd < 0 && errno == EINVAL) {
            direct = false;
            fd = openDevice(path, flags);
        }
        // Other block devices refuse a protected medium for writing; it can still be read.
        if (fd < 0 && errno == EROFS) {
            flags = O_RDONLY | O_NONBLOCK | O_EXCL;
            direct = true;
            fd = openDevice(path, flags | O_DIRECT);
            if (fd < 0 && errno == EINVAL) {
                direct = false;
                fd = openDevice(path, flags);
            }
        }
    }
    if (fd < 0) {
        *whyNot = driveOpenFailure(errno, path);
        return nullptr;
    }
    bool readOnly = access != driveAccessQuery && (fcntl(fd, F_GETFL) & O_ACCMODE) == O_RDONLY;

    floppy_drive_params drive;
    bool isFloppy = ioctl(fd, FDGETDRVPRM, &drive) == 0;
    uint32_t driveType = isFloppy ? driveTypeOfCmos(drive.cmos) : driveType1440;
    if (!isFloppy) {
        uint64_t bytes = 0;
        if (ioctl(fd, BLKGETSIZE64, &bytes) != 0 || bytes > largestFloppyBytes) {
            ::close(fd);
            *whyNot = Result(Failure::driveNotOpened, "it is no floppy: it holds " +
                                                          std::to_string(bytes) +
                                                          " bytes, more than any floppy disk");
            return nullptr;
        }
        // A drive of the SCSI disk driver, as a USB floppy drive is, is spoken to in its
        // own commands.
        if (std::unique_ptr<ScsiTransport> transport = openSgTransport(fd))
            return openUsbFloppyDriver(std::move(transport), identityOf(path, status.st_rdev),
                                       readOnly);
    }
    return std::make_unique<LinuxFloppyDriver>(path, fd, driveType, isFloppy, direct, readOnly);
}
