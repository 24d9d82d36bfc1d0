# SPDX-License-Identifier: Apache-2.0
# The .deb: what `cmake --install` puts under /usr, with the programs
# stripped. dpkg-shlibdeps works out the libraries' packages (Qt 6, the C++
# runtime); Qt's platform plugins are only recommended by Qt, yet the window
# cannot open without them. Qt's French translation gives the folder dialog
# the window's language.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zembrill)
set(CPACK_PACKAGE_VENDOR "Zembrill developers")
# Debian's Maintainer field must hold an address, and the project has no
# public one yet: the .invalid domain is reserved for names that never
# exist (RFC 6761), so no reader takes it for a way to reach anyone.
set(CPACK_PACKAGE_CONTACT "Zembrill developers <noreply@zembrill.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "keep a copy of folders on a second drive")
# Lines of the long description stay under 80 characters for apt's display.
set(CPACK_PACKAGE_DESCRIPTION
    "Zembrill keeps a copy of folders on a second drive, such as a USB disk,
in step with the originals. Its window shows the source and the copy side
by side and marks each entry as the same on both sides or different,
judging files by their size. One button mirrors the selected entry:
missing and changed files are copied, missing folders created, and what
the source no longer holds is deleted from the copy.

zembrill-cli runs the same mirror, count and check from a terminal or a
scheduled task.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, qt6-translations-l10n")
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
include(CPack)
