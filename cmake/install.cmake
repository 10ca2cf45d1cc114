# Installation and packaging: the executable, its manual page, its bash, zsh
# and fish completions, the sample saves and example scripts, the schema of
# what --json writes, and the licence.
#
# Three groups of files:
#   - everything a user needs, installed by `cmake --install` and the .deb;
#   - LICENSE (component "license"), installed by `cmake --install` only: the
#     .deb carries the licence in its copyright file instead;
#   - the .deb's own files (component "debian", never installed by a plain
#     `cmake --install`): copyright, changelog.gz and the lintian overrides.
# `cmake --install --strip` and the .deb install a stripped executable.
include(GNUInstallDirs)
set(ROSTRIX_MAINTAINER "the rostrix developers <rostrix@example.org>")
set(ROSTRIX_DOCDIR ${CMAKE_INSTALL_DATADIR}/doc/rostrix)
install(TARGETS rostrix RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Debian ships manual pages gzip-compressed (gzip -9n: no name or time stamp,
# so the package is the same from one build to the next). Where gzip is
# missing the page is installed as it is; man reads both.
set(ROSTRIX_MAN_PAGE ${PROJECT_SOURCE_DIR}/docs/rostrix.1)
find_program(ROSTRIX_GZIP gzip)
if(ROSTRIX_GZIP)
  set(ROSTRIX_INSTALLED_MAN_PAGE ${PROJECT_BINARY_DIR}/rostrix.1.gz)
  add_custom_command(
    OUTPUT ${ROSTRIX_INSTALLED_MAN_PAGE}
    COMMAND ${ROSTRIX_GZIP} -9n -c ${ROSTRIX_MAN_PAGE} > ${ROSTRIX_INSTALLED_MAN_PAGE}
    DEPENDS ${ROSTRIX_MAN_PAGE}
    COMMENT "Compressing the manual page")
  add_custom_target(man_page ALL DEPENDS ${ROSTRIX_INSTALLED_MAN_PAGE})
else()
  set(ROSTRIX_INSTALLED_MAN_PAGE ${ROSTRIX_MAN_PAGE})
endif()
install(FILES ${ROSTRIX_INSTALLED_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The .deb's changelog.gz: CHANGELOG.md's released versions in Debian's
# changelog format.
set(ROSTRIX_DEBIAN_CHANGELOG ${PROJECT_BINARY_DIR}/debian/changelog)
add_custom_command(
  OUTPUT ${ROSTRIX_DEBIAN_CHANGELOG}
  COMMAND ${CMAKE_COMMAND} -DINPUT=${PROJECT_SOURCE_DIR}/CHANGELOG.md -DOUTPUT=${ROSTRIX_DEBIAN_CHANGELOG}
          "-DMAINTAINER=${ROSTRIX_MAINTAINER}" -P ${PROJECT_SOURCE_DIR}/cmake/debian-changelog.cmake
  DEPENDS ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${PROJECT_SOURCE_DIR}/cmake/debian-changelog.cmake
  COMMENT "Writing the Debian changelog"
  VERBATIM)
if(ROSTRIX_GZIP)
  add_custom_command(
    OUTPUT ${ROSTRIX_DEBIAN_CHANGELOG}.gz
    COMMAND ${ROSTRIX_GZIP} -9n -c ${ROSTRIX_DEBIAN_CHANGELOG} > ${ROSTRIX_DEBIAN_CHANGELOG}.gz
    DEPENDS ${ROSTRIX_DEBIAN_CHANGELOG}
    COMMENT "Compressing the Debian changelog")
  set(ROSTRIX_DEBIAN_CHANGELOG ${ROSTRIX_DEBIAN_CHANGELOG}.gz)
endif()
add_custom_target(debian_changelog ALL DEPENDS ${ROSTRIX_DEBIAN_CHANGELOG})
install(FILES ${ROSTRIX_DEBIAN_CHANGELOG} DESTINATION ${ROSTRIX_DOCDIR} COMPONENT debian EXCLUDE_FROM_ALL)

# bash-completion loads completions/<command> on first use of the command.
install(FILES ${PROJECT_SOURCE_DIR}/completions/rostrix
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
# fish reads <datadir>/fish/vendor_completions.d of every directory in
# XDG_DATA_DIRS (/usr/share when it is unset).
install(FILES ${PROJECT_SOURCE_DIR}/completions/rostrix.fish
        DESTINATION ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d)
# zsh looks for _rostrix in its fpath: Debian's zsh has
# /usr/share/zsh/vendor-completions there for packages, and every zsh has
# /usr/local/share/zsh/site-functions (or <prefix>/share/zsh/site-functions)
# for what is installed locally. The prefix is only known at install time
# (cpack installs into /usr), so the place is chosen then.
install(CODE "
  if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
    set(rostrix_zsh_dir \"/usr/${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions\")
  else()
    set(rostrix_zsh_dir \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/zsh/site-functions\")
  endif()
  file(INSTALL DESTINATION \"\${rostrix_zsh_dir}\" TYPE FILE
       FILES \"${PROJECT_SOURCE_DIR}/completions/_rostrix\")
")

# The sample saves (made at build time) and the example scripts, which name
# them as samples/NAME.sqd: run the scripts in a copy of this folder.
install(FILES ${ROSTRIX_SAMPLES} DESTINATION ${ROSTRIX_DOCDIR}/examples/samples)
install(FILES ${PROJECT_SOURCE_DIR}/examples/team-script.txt ${PROJECT_SOURCE_DIR}/examples/vek-script.txt
        DESTINATION ${ROSTRIX_DOCDIR}/examples)

# The JSON Schema of the lines --json writes, for programs that read them.
install(FILES ${PROJECT_SOURCE_DIR}/docs/rostrix-json.schema.json DESTINATION ${ROSTRIX_DOCDIR})

install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${ROSTRIX_DOCDIR} COMPONENT license)

# The .deb's copyright file: the licence in Debian's machine-readable format.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE ROSTRIX_LICENSE)
string(FIND "${ROSTRIX_LICENSE}" "Permission is hereby granted" ROSTRIX_LICENSE_START)
string(SUBSTRING "${ROSTRIX_LICENSE}" ${ROSTRIX_LICENSE_START} -1 ROSTRIX_LICENSE)
string(STRIP "${ROSTRIX_LICENSE}" ROSTRIX_LICENSE)
string(REPLACE "\n\n" "\n.\n" ROSTRIX_LICENSE "${ROSTRIX_LICENSE}")
string(REPLACE "\n" "\n " ROSTRIX_LICENSE "${ROSTRIX_LICENSE}")
file(WRITE ${PROJECT_BINARY_DIR}/debian/copyright
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: rostrix
Upstream-Contact: ${ROSTRIX_MAINTAINER}

Files: *
Copyright: 2026 the rostrix developers
License: Expat

License: Expat
 ${ROSTRIX_LICENSE}
")
# Tags that are right for this package, each with its reason.
get_target_property(ROSTRIX_LINK_OPTIONS rostrix LINK_OPTIONS)
set(ROSTRIX_LINTIAN_OVERRIDES "")
if("-static" IN_LIST ROSTRIX_LINK_OPTIONS)
  string(APPEND ROSTRIX_LINTIAN_OVERRIDES
    "# Linked statically on purpose: short runs start without the dynamic loader's work.\n"
    "rostrix: statically-linked-binary [usr/bin/rostrix]\n")
endif()
file(WRITE ${PROJECT_BINARY_DIR}/debian/lintian-overrides "${ROSTRIX_LINTIAN_OVERRIDES}")
install(FILES ${PROJECT_BINARY_DIR}/debian/copyright DESTINATION ${ROSTRIX_DOCDIR}
        COMPONENT debian EXCLUDE_FROM_ALL)
install(FILES ${PROJECT_BINARY_DIR}/debian/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
        RENAME rostrix COMPONENT debian EXCLUDE_FROM_ALL)

# `cpack -G DEB` in the build directory makes rostrix_<version>_<arch>.deb.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME rostrix)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "the rostrix developers")
set(CPACK_PACKAGE_CONTACT "${ROSTRIX_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "list and rebuild the teams of Torvanel save files")
set(CPACK_PACKAGE_DESCRIPTION
    "rostrix lists the teams and units of Torvanel save files (SQD files) as\n\
tab-separated text, makes a new save file from a list of whole teams, and\n\
builds one from teams composed unit by unit, repairing formation cells and\n\
naming unnamed teams.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${ROSTRIX_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
# The package holds what `cmake --install` installs, less LICENSE, plus its
# own files.
set(CPACK_INSTALL_CMAKE_PROJECTS
    "${PROJECT_BINARY_DIR};rostrix;Unspecified;/;${PROJECT_BINARY_DIR};rostrix;debian;/")
# CPack finds the executables to give dpkg-shlibdeps with file(1).
find_program(ROSTRIX_DPKG_SHLIBDEPS dpkg-shlibdeps)
find_program(ROSTRIX_FILE file)
if(ROSTRIX_DPKG_SHLIBDEPS AND ROSTRIX_FILE)
  # The libraries the executable is linked with, and their versions.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  # Without them: what a build on Debian 12 needs at run time, less what the
  # executable has built in.
  if("-static" IN_LIST ROSTRIX_LINK_OPTIONS)
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "")
  elseif("-static-libstdc++" IN_LIST ROSTRIX_LINK_OPTIONS)
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6 (>= 2.34)")
  else()
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6 (>= 2.34), libstdc++6 (>= 12), libgcc-s1 (>= 3.0)")
  endif()
endif()
include(CPack)
