# What `make install` puts under the prefix, and the Debian package made of it (`make deb`):
# the two programs, their manual pages, the bash completions, the README, the copyright file
# (the licence, in Debian's machine-readable form) and the changelog. The pages and the changelog are installed compressed, as
# Debian wants them and as man reads them.
set(TORVEX_PACKAGE_CONTACT "The TORVEX authors <torvex@example.org>"
    CACHE STRING "The maintainer named in the Debian package and its changelog")

set(TORVEX_COMPRESSED ${CMAKE_CURRENT_BINARY_DIR}/compressed)
# The changelog holds an entry for each release; a build between releases gets one more on top,
# for its commit, so that the newest entry is always the package's version.
configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog.in ${TORVEX_COMPRESSED}/releases @ONLY)
file(READ ${TORVEX_COMPRESSED}/releases TORVEX_CHANGELOG)
if(NOT TORVEX_VERSION STREQUAL PROJECT_VERSION)
  execute_process(COMMAND date -u -R -d @${TORVEX_EPOCH} OUTPUT_VARIABLE TORVEX_COMMIT_DATE
                  OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  string(PREPEND TORVEX_CHANGELOG
         "torvex (${TORVEX_VERSION}) unstable; urgency=medium\n\n"
         "  * Built from commit ${TORVEX_COMMIT}, after ${PROJECT_VERSION}.\n\n"
         " -- ${TORVEX_PACKAGE_CONTACT}  ${TORVEX_COMMIT_DATE}\n\n")
endif()
file(WRITE ${TORVEX_COMPRESSED}/changelog.new "${TORVEX_CHANGELOG}")
configure_file(${TORVEX_COMPRESSED}/changelog.new ${TORVEX_COMPRESSED}/changelog COPYONLY)
set(TORVEX_COMPRESSED_FILES)
foreach(source man/torvex.1 man/torvex-data.1 ${TORVEX_COMPRESSED}/changelog)
  get_filename_component(name ${source} NAME)
  get_filename_component(path ${source} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  # -n: no name or time stamp in the file, so that the same sources give the same package.
  add_custom_command(OUTPUT ${TORVEX_COMPRESSED}/${name}.gz
                     COMMAND sh -c "gzip -9nc \"$0\" > \"$1\"" ${path} ${TORVEX_COMPRESSED}/${name}.gz
                     DEPENDS ${path} VERBATIM)
  list(APPEND TORVEX_COMPRESSED_FILES ${TORVEX_COMPRESSED}/${name}.gz)
endforeach()
add_custom_target(torvex-compressed ALL DEPENDS ${TORVEX_COMPRESSED_FILES})

include(GNUInstallDirs)
install(TARGETS torvex torvex-data RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${TORVEX_COMPRESSED}/torvex.1.gz ${TORVEX_COMPRESSED}/torvex-data.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES completions/torvex completions/torvex-data
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/bash-completion/completions)
install(FILES README.md packaging/copyright ${TORVEX_COMPRESSED}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME torvex)
set(CPACK_PACKAGE_VENDOR "The TORVEX authors")
set(CPACK_PACKAGE_VERSION ${TORVEX_VERSION})
# No Homepage field: the sources have no public address (the copyright file says so).
set(CPACK_PACKAGE_CONTACT ${TORVEX_PACKAGE_CONTACT})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "monthly share prices, dividends and performance tables")
set(CPACK_PACKAGE_DESCRIPTION
    "TORVEX is a full-screen terminal program for an investor who, once a month,\n"
    "types one share price for each of up to 16 funds and one value of a market\n"
    "index, and records each fund's dividends. From that record it computes\n"
    "performance tables (percent changes, annualized changes and the difference to\n"
    "the index) over periods that end on a date you pick. torvex-data creates,\n"
    "checks, reports on, charts, exports and imports its data files.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
