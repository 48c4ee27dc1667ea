# The Debian package, made by CPack from the install rules (scripts/package.sh runs it).
# Its dependencies are computed from the programs by dpkg-shlibdeps.
set(QUORVANE_PACKAGE_MAINTAINER "Quorvane developers <quorvane@example.org>"
    CACHE STRING "The Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "the Quorvane developers")
set(CPACK_PACKAGE_CONTACT ${QUORVANE_PACKAGE_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "floppy disk imager and FAT12 image editor")
# CPack puts the summary on the first line and indents the rest itself.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Quorvane reads whole floppy disks into disk images, writes images back
to floppies (formatting and verifying as it goes), compares the two, loads
and saves raw images, and shows the FAT12 file system inside an image as a
file list: extract files to the host, inject host files, create
directories, set the volume label, make new blank images in nine layouts
from 160 KB to 1.72 MB.

The package holds the desktop program and quorvane-cli, which does the
same work from scripts.")
set(CPACK_DEBIAN_PACKAGE_SECTION otherosfs)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt loads its platform plugins at run time, where dpkg-shlibdeps does not look: without
# them the window cannot open. The file types reach file managers through the MIME
# database.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "shared-mime-info")
# The programs go in without their debugging symbols, the control files with the
# modes that dpkg expects.
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
