# The Debian package, built with CPack: `cpack --preset deb` after a build of
# the preset "package" (tools/build-deb.sh does all of it).
#
# The package holds what the install rules put under /usr (the filter, its
# manual pages and documents, the report's start script and systemd units),
# the copyright file, the Debian changelog and lintian's overrides, and one
# conffile, /etc/default/msgsieve, the report's settings. It has no
# maintainer scripts: installing or removing it never touches FBB's
# configuration and enables nothing; linking the filter into FBB's filter
# directory and enabling the report's timer are left to the sysop.

# The package's version is the project's with the Debian revision: 1 for the
# first package of every version.
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(MSGSIEVE_DEB_VERSION ${CPACK_PACKAGE_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE})

# Debian wants these two in /usr/share/doc/<package>, the changelog
# compressed (msgsieve_gzip of Install.cmake). The changelog's newest entry
# takes the package's version from the template; the entry for a new version
# goes on top, and older ones keep their own numbers.
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in ${PROJECT_BINARY_DIR}/packaging/changelog @ONLY)
set(_msgsieve_changelog ${PROJECT_BINARY_DIR}/packaging/changelog.Debian)
msgsieve_gzip(${PROJECT_BINARY_DIR}/packaging/changelog ${_msgsieve_changelog})
add_custom_target(debian_changelog ALL DEPENDS ${_msgsieve_changelog}.gz)
install(FILES ${_msgsieve_changelog}.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The reasons for each override are in the file.
install(FILES ${PROJECT_SOURCE_DIR}/packaging/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME msgsieve)

# dpkg keeps a sysop's changes to a conffile on upgrades and removes it only
# on purge.
file(WRITE ${PROJECT_BINARY_DIR}/packaging/conffiles "${MSGSIEVE_DEFAULTS_FILE}\n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_BINARY_DIR}/packaging/conffiles)

set(MSGSIEVE_MAINTAINER "msgsieve developers <msgsieve@example.org>" CACHE STRING
    "Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME msgsieve)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "message filter for the FBB packet-radio bulletin board system")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "msgsieve is run by FBB (xfbbd) as its external message filter, once for
every incoming message. It holds messages whose body is largely garbage (such
as truncated 7PLUS files), empty bulletins, messages whose R: header lines
carry differing BIDs and messages that end in a long run of the letter t;
everything else is accepted.

Every filter run prints a summary on standard error; held messages are
logged, announced to the sysop by hold notices that FBB imports as mail, and
signalled on the PC speaker. A report run (msgsieve /REPORT) sends the sysop
a report of the held mail; msgsieve-report.timer starts it daily once the
sysop enables it (systemctl enable --now msgsieve-report.timer), as the user
set in /etc/default/msgsieve.

FBB's filter directory must hold a link to /usr/sbin/msgsieve named m_filter;
see msgsieve(8) and the sysop guide in /usr/share/doc/msgsieve.")
set(CPACK_PACKAGE_CONTACT "${MSGSIEVE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${MSGSIEVE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION hamradio)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# A cross build names its target's Debian architecture (the toolchain file
# sets it); otherwise CPack asks dpkg for the build machine's.
if(MSGSIEVE_DEB_ARCH)
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${MSGSIEVE_DEB_ARCH})
endif()
set(CPACK_DEBIAN_PACKAGE_ENHANCES fbb)
# Depends from dpkg-shlibdeps. The filter is linked statically by default, so
# it needs no shared library and the field comes out empty; a build with
# MSGSIEVE_STATIC=OFF gets its libc6, libgcc-s1 and libstdc++6 dependencies.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/deb)

include(CPack)
