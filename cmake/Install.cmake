# Install rules for the program, its man page and its Debian documentation,
# and the Debian package.
#
#   cmake --install build --prefix /usr/local   # bin/ruff-onramp, share/man/man1/ruff-onramp.1.gz,
#                                               # share/doc/ruff-onramp/{copyright,changelog.gz}
#   cmake --build build --target deb            # build/package/ruff-onramp_<version>_<arch>.deb
#
# The package installs under /usr; scripts/build-deb.sh makes it (its
# dependencies from dpkg-shlibdeps: the binary links Boost.JSON and the C++
# runtime statically, so that comes to the C library alone).
# Files that carry the version (man page, changelog) are generated here from
# project(VERSION), at configure time.
include(GNUInstallDirs)

set(ONRAMP_PACKAGE_MAINTAINER "ruff-onramp maintainers <ruff-onramp@users.noreply.example>"
    CACHE STRING "The Maintainer field of the Debian package")

find_program(ONRAMP_GZIP gzip REQUIRED)
set(ONRAMP_DOC_BUILD_DIR ${CMAKE_BINARY_DIR}/doc)
file(MAKE_DIRECTORY ${ONRAMP_DOC_BUILD_DIR})

# Writes INPUT compressed to OUTPUT with gzip -9n: best compression, and no
# file name or time stamp inside, so the same input gives the same bytes (as
# Debian wants for man pages and changelogs). OUTPUT is only rewritten when
# its content changes.
function(onramp_gzip input output)
  execute_process(COMMAND ${ONRAMP_GZIP} -9n -c ${input} OUTPUT_FILE ${output}.new RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip -9n ${input} failed: ${status}")
  endif()
  file(COPY_FILE ${output}.new ${output} ONLY_IF_DIFFERENT)
  file(REMOVE ${output}.new)
endfunction()

# The man page, with the version from project(VERSION) in its .TH footer.
set(ONRAMP_MAN_SOURCE ${PROJECT_SOURCE_DIR}/man/ruff-onramp.1)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ONRAMP_MAN_SOURCE})
file(READ ${ONRAMP_MAN_SOURCE} onramp_man_page)
string(REGEX REPLACE "^(\\.TH RUFF-ONRAMP 1 [0-9-]+) ruff-onramp " "\\1 \"ruff-onramp ${PROJECT_VERSION}\" "
       onramp_man_versioned "${onramp_man_page}")
if(onramp_man_versioned STREQUAL onramp_man_page)
  message(FATAL_ERROR "${ONRAMP_MAN_SOURCE} must start with '.TH RUFF-ONRAMP 1 <date> ruff-onramp ...'"
                      " (the version is filled in from project(VERSION))")
endif()
file(WRITE ${ONRAMP_DOC_BUILD_DIR}/ruff-onramp.1.new "${onramp_man_versioned}")
file(COPY_FILE ${ONRAMP_DOC_BUILD_DIR}/ruff-onramp.1.new ${ONRAMP_DOC_BUILD_DIR}/ruff-onramp.1 ONLY_IF_DIFFERENT)
file(REMOVE ${ONRAMP_DOC_BUILD_DIR}/ruff-onramp.1.new)
onramp_gzip(${ONRAMP_DOC_BUILD_DIR}/ruff-onramp.1 ${ONRAMP_DOC_BUILD_DIR}/ruff-onramp.1.gz)

# The Debian changelog of this native package: one entry, for
# project(VERSION). Its date is SOURCE_DATE_EPOCH when set, else the time of
# the commit the sources are at, else now; that time is also written to
# doc/source-date-epoch, from which scripts/build-deb.sh takes every time stamp
# of the package, so that rebuilding a commit gives the same bytes.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(ONRAMP_SOURCE_DATE_EPOCH $ENV{SOURCE_DATE_EPOCH})
else()
  find_package(Git QUIET)
  if(Git_FOUND)
    execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%ct WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                    OUTPUT_VARIABLE ONRAMP_SOURCE_DATE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  endif()
  if(NOT ONRAMP_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
    string(TIMESTAMP ONRAMP_SOURCE_DATE_EPOCH "%s" UTC)
  endif()
endif()
# string(TIMESTAMP) reads the time from the environment's SOURCE_DATE_EPOCH.
set(onramp_saved_epoch "$ENV{SOURCE_DATE_EPOCH}")
set(ENV{SOURCE_DATE_EPOCH} ${ONRAMP_SOURCE_DATE_EPOCH})
string(TIMESTAMP ONRAMP_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
set(ENV{SOURCE_DATE_EPOCH} "${onramp_saved_epoch}")
file(CONFIGURE OUTPUT ${ONRAMP_DOC_BUILD_DIR}/source-date-epoch CONTENT "${ONRAMP_SOURCE_DATE_EPOCH}\n")
configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/changelog.in ${ONRAMP_DOC_BUILD_DIR}/changelog @ONLY)
# The control file's fixed fields; scripts/build-deb.sh adds what the binary
# tells. The home page is the one of the Python package's metadata.
file(STRINGS ${PROJECT_SOURCE_DIR}/pyproject.toml onramp_homepage_line REGEX "^Homepage = \"[^\"]+\"$")
string(REGEX REPLACE "^Homepage = \"([^\"]+)\"$" "\\1" ONRAMP_HOMEPAGE "${onramp_homepage_line}")
if(NOT ONRAMP_HOMEPAGE MATCHES "^https://")
  message(FATAL_ERROR "pyproject.toml has no line 'Homepage = \"https://...\"' under [project.urls]")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/pyproject.toml
             ${PROJECT_SOURCE_DIR}/cmake/debian/control.in)
configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/control.in ${ONRAMP_DOC_BUILD_DIR}/control @ONLY)
onramp_gzip(${ONRAMP_DOC_BUILD_DIR}/changelog ${ONRAMP_DOC_BUILD_DIR}/changelog.gz)

# A wheel (scikit-build-core sets SKBUILD): the binary into the wheel's
# scripts, which pip, pipx and uv put on PATH, and the man page into its data,
# under share/man/man1 of the environment. The licence files go into the
# wheel's metadata (pyproject.toml's license-files). The Debian files below
# are for the .deb and cmake --install only.
if(SKBUILD)
  install(TARGETS ruff-onramp RUNTIME DESTINATION ${SKBUILD_SCRIPTS_DIR})
  install(FILES ${ONRAMP_DOC_BUILD_DIR}/ruff-onramp.1 DESTINATION ${SKBUILD_DATA_DIR}/share/man/man1)
  return()
endif()

install(TARGETS ruff-onramp RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${ONRAMP_DOC_BUILD_DIR}/ruff-onramp.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian/copyright ${ONRAMP_DOC_BUILD_DIR}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The Debian package: scripts/build-deb.sh, as the target `deb`
# (cmake --build build --target deb: build/package/ruff-onramp_<version>_<arch>.deb).
add_custom_target(deb
                  COMMAND sh ${PROJECT_SOURCE_DIR}/scripts/build-deb.sh ${CMAKE_BINARY_DIR} ${CMAKE_BINARY_DIR}/package
                  DEPENDS ruff-onramp
                  COMMENT "Building the Debian package"
                  VERBATIM)
