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
# It is put back as it was: unset when it was unset, since an empty one is an
# error to the compilers of every later project() in the same configure (zig's).
set(onramp_epoch_was_set OFF)
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(onramp_epoch_was_set ON)
  set(onramp_saved_epoch "$ENV{SOURCE_DATE_EPOCH}")
endif()
set(ENV{SOURCE_DATE_EPOCH} ${ONRAMP_SOURCE_DATE_EPOCH})
string(TIMESTAMP ONRAMP_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
if(onramp_epoch_was_set)
  set(ENV{SOURCE_DATE_EPOCH} "${onramp_saved_epoch}")
else()
  unset(ENV{SOURCE_DATE_EPOCH})
endif()
file(CONFIGURE OUTPUT ${ONRAMP_DOC_BUILD_DIR}/source-date-epoch CONTENT "${ONRAMP_SOURCE_DATE_EPOCH}\n")
configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/changelog.in ${ONRAMP_DOC_BUILD_DIR}/changelog @ONLY)
# The control file's fixed fields, and the copyright file; scripts/build-deb.sh
# adds the fields the binary tells. The project's address is the Homepage of
# the Python package's metadata, when pyproject.toml has one: the control
# file's Homepage and the copyright file's Source. Without it both fields are
# left out.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/pyproject.toml
             ${PROJECT_SOURCE_DIR}/cmake/debian/control.in ${PROJECT_SOURCE_DIR}/cmake/debian/copyright.in)
file(STRINGS ${PROJECT_SOURCE_DIR}/pyproject.toml onramp_homepage_line REGEX "^Homepage *=")
set(ONRAMP_HOMEPAGE "")
if(onramp_homepage_line)
  if(NOT onramp_homepage_line MATCHES "^Homepage = \"(https://[^\"]+)\"$")
    message(FATAL_ERROR "pyproject.toml: the Homepage line must read 'Homepage = \"https://...\"', "
                        "not '${onramp_homepage_line}'")
  endif()
  set(ONRAMP_HOMEPAGE "${CMAKE_MATCH_1}")
endif()
# Writes TEMPLATE to OUTPUT with @VARIABLES@ filled in; without an address, the
# lines that would carry it are left out.
function(onramp_configure_debian template output)
  file(READ ${template} onramp_text)
  if(NOT ONRAMP_HOMEPAGE)
    string(REGEX REPLACE "[^\n]*@ONRAMP_HOMEPAGE@[^\n]*\n" "" onramp_text "${onramp_text}")
  endif()
  file(CONFIGURE OUTPUT ${output} CONTENT "${onramp_text}" @ONLY)
endfunction()
onramp_configure_debian(${PROJECT_SOURCE_DIR}/cmake/debian/control.in ${ONRAMP_DOC_BUILD_DIR}/control)
onramp_configure_debian(${PROJECT_SOURCE_DIR}/cmake/debian/copyright.in ${ONRAMP_DOC_BUILD_DIR}/copyright)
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
install(FILES ${ONRAMP_DOC_BUILD_DIR}/copyright ${ONRAMP_DOC_BUILD_DIR}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# What the binary links in statically, as the files this build uses, one a
# line in doc/static-libraries: Boost.JSON (and Boost.Container, which it
# needs) as found above, or Boost's headers for a header-only build, and the
# runtime libraries (libstdc++, libgcc) of the compiler that builds it.
# scripts/build-deb.sh names the Debian packages owning them in
# Static-Built-Using.
if(ONRAMP_BOOST_JSON_HEADER_ONLY)
  set(onramp_static_files "${ONRAMP_BOOST_INCLUDE_DIR}/boost/json.hpp\n")
else()
  set(onramp_static_files "$<TARGET_LINKER_FILE:Boost::json>\n")
  if(TARGET Boost::container)
    string(APPEND onramp_static_files "$<TARGET_LINKER_FILE:Boost::container>\n")
  endif()
endif()
foreach(onramp_runtime_query -print-file-name=libstdc++.a -print-libgcc-file-name)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} ${onramp_runtime_query} OUTPUT_VARIABLE onramp_runtime_file
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  # A compiler without that library prints the bare name back.
  if(IS_ABSOLUTE "${onramp_runtime_file}" AND EXISTS "${onramp_runtime_file}")
    string(APPEND onramp_static_files "${onramp_runtime_file}\n")
  endif()
endforeach()
file(GENERATE OUTPUT ${ONRAMP_DOC_BUILD_DIR}/static-libraries CONTENT "${onramp_static_files}")

# The Debian package: scripts/build-deb.sh, as the target `deb`
# (cmake --build build --target deb: build/package/ruff-onramp_<version>_<arch>.deb).
add_custom_target(deb
                  COMMAND sh ${PROJECT_SOURCE_DIR}/scripts/build-deb.sh ${CMAKE_BINARY_DIR} ${CMAKE_BINARY_DIR}/package
                  DEPENDS ruff-onramp
                  COMMENT "Building the Debian package"
                  VERBATIM)
