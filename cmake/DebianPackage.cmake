# `make package`: a Debian package of everything `make install` puts in place, under /usr.
# Its library dependencies come from dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tessivar)
set(CPACK_PACKAGE_VENDOR "Tessivar Plays")
set(CPACK_PACKAGE_CONTACT "${TESSIVAR_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${TESSIVAR_BLOG}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "MIDI to Game Boy song converter")
# The long description below the summary; CPack indents it and marks the empty line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Tessivar turns a Standard MIDI File into a song for hUGETracker, the Game Boy
music tracker, in its version 6 song format (.uge). The note onsets are
quantised to rows and split at two pitch thresholds among the two pulse
channels and the wave channel.

The package holds the window, tessivar, and the command-line converter,
tessivar-convert, for scripts and batches.")
include(CPack)
