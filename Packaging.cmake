# A Debian package from the install rules: cpack -G DEB in the build folder.
set(CPACK_PACKAGE_NAME kalvo)
set(CPACK_PACKAGE_VENDOR "The Kalvo developers")
set(CPACK_PACKAGE_CONTACT "The Kalvo developers <kalvo@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "tone synthesizer for up to twenty sine waves")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "Sums up to twenty sine waves, each with its frequency (Hz or kHz) and relative\n"
       "amplitude (ratio, percent or dB), normalizes the sum, and plays it or saves\n"
       "it as a mono 8- or 16-bit PCM WAVE file. A scale panel turns a note in equal\n"
       "or just temperament into a frequency, and a harmonics command fills the rows\n"
       "with multiples of the first. The interface is in Japanese.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${KALVO_HOMEPAGE}")  # no field when empty
# Libraries from the binary's own links; what it loads at run time by name:
# Qt's X11 and Wayland platform plugins, the Japanese fonts it asks for, and
# Qt's Japanese translation.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# SDL2 is loaded when a sound is first played, so dpkg-shlibdeps cannot see it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libsdl2-2.0-0, qt6-qpa-plugins, fonts-noto-cjk | fonts-ipafont-gothic, qt6-translations-l10n")
set(CPACK_STRIP_FILES ON)
# Folders as Debian has them (0755), whatever the umask of whoever builds the
# package: a user's 002 would give 0775.
set(folder_permissions OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${folder_permissions})
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${folder_permissions})
set(CPACK_KALVO_OBJCOPY "${CMAKE_OBJCOPY}")
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_SOURCE_DIR}/packaging/remove-comments.cmake)
# Debian's documentation every package carries, and the manual page,
# compressed as Debian installs them.
set(packaging_dir ${CMAKE_CURRENT_SOURCE_DIR}/packaging)
set(changelog_gz ${CMAKE_CURRENT_BINARY_DIR}/changelog.Debian.gz)
add_custom_command(OUTPUT ${changelog_gz}
                   COMMAND gzip -n -9 -c ${packaging_dir}/changelog.Debian > ${changelog_gz}
                   DEPENDS ${packaging_dir}/changelog.Debian)
set(manuals_gz)
foreach(program kalvo kalvo-render)
  set(manual_gz ${CMAKE_CURRENT_BINARY_DIR}/${program}.1.gz)
  add_custom_command(OUTPUT ${manual_gz}
                     COMMAND gzip -n -9 -c ${packaging_dir}/${program}.1 > ${manual_gz}
                     DEPENDS ${packaging_dir}/${program}.1)
  list(APPEND manuals_gz ${manual_gz})
endforeach()
add_custom_target(package_documents ALL DEPENDS ${changelog_gz} ${manuals_gz})
install(FILES ${packaging_dir}/copyright ${changelog_gz} DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/kalvo)
install(FILES ${packaging_dir}/kalvo.lintian-overrides DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
        RENAME kalvo)
install(FILES ${manuals_gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
if(KALVO_CLI)
  # Where bash-completion looks under every prefix on its search path
  # (XDG_DATA_DIRS), ~/.local/share included for --prefix ~/.local.
  install(FILES ${packaging_dir}/kalvo-render.bash
          DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME kalvo-render)
endif()
include(CPack)
