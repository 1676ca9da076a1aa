# The Debian package, made by `./run package` with CPack from a build of its own. Its
# dependencies are the packages of the libraries the programs link, found by dpkg-shlibdeps,
# and the run-time pieces that no library names: the platform plugins that open the windows,
# the fonts whose metrics the drawings are laid out with, and Qt's own Russian translations
# for the texts of its standard dialogs (only a recommendation of Qt's, so an installation
# without recommended packages would leave those dialogs in English).

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME wingload)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Wingload developers")
set(CPACK_PACKAGE_CONTACT "${WINGLOAD_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "console for watching the loads on an aircraft's wings")
# Debian wants the long description in lines of less than 80 characters.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Wingload is a desktop console for a test bench. Its client window logs in\n"
    "to a data server over TCP and fetches sensor records, on a button or on a\n"
    "timer down to 20 ms; a console window shows the readings as gauges over a\n"
    "picture of the aircraft, follows one sensor in an oscillograph and draws\n"
    "the spectrum of a vibrometer's readings.\n"
    "\n"
    "The package also holds wingload-sim, a data server of generated readings\n"
    "for trying the program out.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${WINGLOAD_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qt6-qpa-plugins, qt6-translations-l10n, fonts-liberation2, fonts-dejavu-core, fonts-dejavu-extra")
# The broker that serves the web view and carries the readings to other consoles; the
# program runs without it.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "mosquitto")
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)

include(CPack)
