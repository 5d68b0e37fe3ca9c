# The Debian package: `cpack -G DEB` in a build folder makes tqz470nrv_VERSION_ARCH.deb from
# what `cmake --install` puts under /usr.
set(CPACK_PACKAGE_NAME tqz470nrv)
set(CPACK_PACKAGE_VENDOR "TQZ-470NRV configuration program")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "configuration program for the TQZ-470NRV video character superimposer")
# The extended description, wrapped below 80 columns as Debian policy asks (CPack puts the
# leading space before each line).
set(CPACK_PACKAGE_DESCRIPTION
    "Edits every setting of a TQZ-470NRV video character superimposer, sends it\n"
    "over RS-232C, RS-485 or TCP/IP, reads the whole configuration back, keeps\n"
    "configurations in settings files and draws user-defined characters in three\n"
    "sizes. With a device simulator (tqz470nrv-sim) and a command-line tool for\n"
    "scripted transfers (tqz470nrv-cli).")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGE_CONTACT "TQZ-470NRV program maintainers <maintainers@tqz470nrv.invalid>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
# The shared libraries the programs link (Qt, the C and C++ runtimes) are found by
# dpkg-shlibdeps; what they load at run time is named here: the X11 and other platform
# plugins, the Japanese font the program uses, and Qt's Japanese translation (qtbase_ja) for
# Qt's own texts in file dialogs and boxes.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-ipafont-gothic, qt6-translations-l10n")
# Native windows on a Wayland desktop; without it the program runs through XWayland.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland")

# /usr/share/doc/tqz470nrv: the copyright file and the changelog (compressed, as policy asks).
set(tqz_changelog_gz ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
add_custom_command(OUTPUT ${tqz_changelog_gz}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
    COMMAND gzip -9 -n -c ${CMAKE_SOURCE_DIR}/packaging/changelog > ${tqz_changelog_gz}
    DEPENDS ${CMAKE_SOURCE_DIR}/packaging/changelog
    COMMENT "Compressing the changelog")
add_custom_target(tqz_changelog ALL DEPENDS ${tqz_changelog_gz})
install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright ${tqz_changelog_gz}
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tqz470nrv)

include(CPack)
