# Installation and the Debian package: the three programs, the alarm sound and the icon (their
# folders install those), the desktop entry, manual pages and documentation.
# `cmake --build <dir> --target package` builds build/<dir>/korvinta_<version>_<arch>.deb.

include(GNUInstallDirs)

# korvinta-poll installs itself; the window and the simulator from here.
foreach(program korvinta korvinta-sim)
    if(TARGET ${program})
        install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    endif()
endforeach()


set(KORVINTA_MAINTAINER_EMAIL "packages@korvinta.invalid")
set(doc_dir ${CMAKE_INSTALL_DATADIR}/doc/korvinta)
configure_file(${PROJECT_SOURCE_DIR}/data/debian/changelog.in
    ${PROJECT_BINARY_DIR}/packaging/changelog @ONLY)

# Manual pages and the changelog are installed compressed, without a time stamp in the file.
set(gzipped)
foreach(source IN ITEMS ${PROJECT_SOURCE_DIR}/data/man/korvinta.1
                        ${PROJECT_SOURCE_DIR}/data/man/korvinta-poll.1
                        ${PROJECT_SOURCE_DIR}/data/man/korvinta-sim.1
                        ${PROJECT_BINARY_DIR}/packaging/changelog)
    get_filename_component(name ${source} NAME)
    set(target_file ${PROJECT_BINARY_DIR}/packaging/${name}.gz)
    add_custom_command(OUTPUT ${target_file}
        COMMAND sh -c "gzip -9nc \"$0\" > \"$1\"" ${source} ${target_file}
        DEPENDS ${source}
        VERBATIM)
    list(APPEND gzipped ${target_file})
endforeach()
add_custom_target(korvinta_packaging_files ALL DEPENDS ${gzipped})
install(FILES ${PROJECT_BINARY_DIR}/packaging/korvinta-poll.1.gz
              ${PROJECT_BINARY_DIR}/packaging/korvinta-sim.1.gz
    DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# The window's entry in the desktop's menu and its manual page come with the window.
if(TARGET korvinta)
    install(FILES ${PROJECT_SOURCE_DIR}/data/korvinta.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    install(FILES ${PROJECT_BINARY_DIR}/packaging/korvinta.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()
install(FILES ${PROJECT_BINARY_DIR}/packaging/changelog.gz DESTINATION ${doc_dir})
# The dispatch service: one poller per site (korvinta-poll@SITE.service), and examples of a
# site's settings, alert rules and a dashboard for the engines it feeds.
install(FILES ${PROJECT_SOURCE_DIR}/data/systemd/korvinta-poll@.service
    DESTINATION lib/systemd/system)
install(FILES ${PROJECT_SOURCE_DIR}/data/examples/example-site.ini
              ${PROJECT_SOURCE_DIR}/data/examples/korvinta-alerts.yml
              ${PROJECT_SOURCE_DIR}/data/examples/korvinta-grafana.json
    DESTINATION ${doc_dir}/examples)
# The licence is the Debian copyright file; README.md is the project's README.
install(FILES ${PROJECT_SOURCE_DIR}/data/debian/copyright ${PROJECT_SOURCE_DIR}/README.md
    DESTINATION ${doc_dir})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME korvinta)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Korvinta developers")
set(CPACK_PACKAGE_CONTACT "Korvinta developers <${KORVINTA_MAINTAINER_EMAIL}>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "operator's program for the air-conditioner rotation controller")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Korvinta watches the SRK air-conditioner rotation controller over a serial
line (Modbus RTU or West ASCII): the state of every air conditioner, the
switching period, the limit temperature and the sensors, with an event
journal, spreadsheet export and a looping alarm on faults or overheating.
.
The package holds the operator window (korvinta), a headless poller that
prints JSON (korvinta-poll) and a controller simulator on a pseudo-terminal
(korvinta-sim).")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, not linked: the SVG icon engine for the window's icon, Qt's Russian
# translations. Qt's audio (the alarm) comes with libqt6multimedia6, which is linked.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6svg6, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "pulseaudio | pipewire-pulse")
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_SET_DESTDIR OFF)
set(CPACK_PACKAGING_INSTALL_PREFIX ${KORVINTA_PACKAGE_PREFIX})
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
include(CPack)
