# The program's icon: the window's (a resource) and the desktop's (hicolor theme: the SVG and
# PNG sizes rendered from it at build time, so both always show the same picture).

find_package(Qt6 REQUIRED COMPONENTS Svg)
include(GNUInstallDirs)

set(KORVINTA_ICON_SVG ${PROJECT_SOURCE_DIR}/data/icons/korvinta.svg)
qt_add_resources(korvinta_gui korvinta_icon
    PREFIX /korvinta
    BASE ${PROJECT_SOURCE_DIR}/data/icons
    FILES ${KORVINTA_ICON_SVG})

add_executable(korvinta_render_icon tools/RenderIcon.cpp)
target_compile_options(korvinta_render_icon PRIVATE ${KORVINTA_WARNINGS})
target_link_libraries(korvinta_render_icon PRIVATE Qt6::Svg Qt6::Gui)

set(icon_pngs)
foreach(size 16 22 24 32 48 64 128 256)
    set(png ${CMAKE_CURRENT_BINARY_DIR}/icons/${size}x${size}/korvinta.png)
    add_custom_command(OUTPUT ${png}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/icons/${size}x${size}
        # A build tool, not under test: the sanitizers' leak report of Qt's start-up is noise.
        COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
                $<TARGET_FILE:korvinta_render_icon> ${KORVINTA_ICON_SVG} ${size} ${png}
        DEPENDS korvinta_render_icon ${KORVINTA_ICON_SVG}
        COMMENT "Rendering the ${size}x${size} icon"
        VERBATIM)
    list(APPEND icon_pngs ${png})
    install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
add_custom_target(korvinta_icons ALL DEPENDS ${icon_pngs})
install(FILES ${KORVINTA_ICON_SVG} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
