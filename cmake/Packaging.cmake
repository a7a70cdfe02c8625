# A Debian package of what `cmake --install` installs: `cpack -G DEB` in the build folder
# makes kestrama_<version>_<arch>.deb.
set(CPACK_PACKAGE_NAME kestrama)
set(CPACK_PACKAGE_VENDOR "Falkenau Software")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Compare two folder trees and bring them into line")
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Kestrama compares two folder trees file by file, by contents or by"
  "modification time, shows every file beside its partner and, on request,"
  "copies and deletes files so that both trees match. Folders are dropped"
  "onto its list or named on the command line. The user interface is German.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Falkenau Software <support@kestrama.example>")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://www.kestrama.example/")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
# The libraries the program links come from dpkg-shlibdeps; Qt's German texts are welcome.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qt6-translations-l10n)

include(CPack)
