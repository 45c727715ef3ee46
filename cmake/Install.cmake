# Install rules for the program and its man page, and the Debian package.
#
#   cmake --install build --prefix /usr/local   # bin/ruff-onramp, share/man/man1/ruff-onramp.1
#   cpack --config build/CPackConfig.cmake -B build/package   # ruff-onramp_<version>_<arch>.deb
#
# The package installs under /usr; its dependencies are worked out from the
# binary by dpkg-shlibdeps (Debian's dpkg-dev). The binary links Boost.JSON
# and the C++ runtime statically, so that comes to the C library alone.
include(GNUInstallDirs)

install(TARGETS ruff-onramp RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/man/ruff-onramp.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(ONRAMP_PACKAGE_MAINTAINER "ruff-onramp maintainers <ruff-onramp@users.noreply.example>"
    CACHE STRING "The Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ruff-onramp)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "prints a ruff configuration that selects every rule and ignores the families failing today")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "ruff-onramp runs ruff over the project in the current directory with every rule selected and\n"
       "prints a [tool.ruff] fragment for pyproject.toml that ignores exactly the rule families reporting\n"
       "problems today. It needs ruff on PATH.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${ONRAMP_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
