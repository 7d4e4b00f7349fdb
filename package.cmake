# The Debian package: `cpack -G DEB` in the build folder makes
# zrm_<version>_<arch>.deb from what `cmake --install` installs, below /usr.
set(CPACK_PACKAGE_NAME zrm)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "ZRM Bench Tools")
set(CPACK_PACKAGE_CONTACT "ZRM Bench Tools <maintainers@zrm.example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "show and record the readings of a digital multimeter")
# Kept in lines, as the control file shows them.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "ZRM links the computer to a handheld digital multimeter with an RS-232\n"
    "output. It decodes the packets the meter sends, converts each reading\n"
    "into the unit chosen for its quantity, and shows it as a digital\n"
    "display, an analog needle meter, a trend graph and a list with\n"
    "minimum, maximum and average. It records readings into numbered log\n"
    "files, reopens, saves and prints recordings. zrm-cli decodes,\n"
    "simulates, records and shows readings without windows.\n"
    ".\n"
    "Serial ports belong to the group dialout. To use a meter, add your user\n"
    "to the group dialout, which owns the port: sudo usermod -aG dialout\n"
    "$USER, then log out and log in again.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://zrm.example.org")
# dpkg-shlibdeps finds the shared libraries the binaries link; the window
# system plugins Qt loads at run time and the font the views draw with are
# not linked, so they are named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-liberation2, adduser")
# The system user of the recorder service is made when the package is set up.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_SOURCE_DIR}/assets/debian/postinst)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
