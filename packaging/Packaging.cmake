# Installing the program (cmake --install) and packing the portable archive (cpack).
#
# Installed on Linux:
#   lib/lapsmith/lapsmith, lib/lapsmith/Langs/   the program with its languages (app/CMakeLists.txt)
#   bin/lapsmith                                 a symbolic link to the program
#   share/applications/org.orvanta.Lapsmith.desktop (Exec: the absolute path of bin/lapsmith, the
#                                                plain name for /usr), share/metainfo/org.orvanta.Lapsmith.metainfo.xml
#   share/icons/hicolor/<size>/apps/org.orvanta.Lapsmith.png (and scalable/apps/...svg)
# The portable archive Lapsmith-<version>-<system>.tar.gz holds Lapsmith-<version>-<system>/ with
# lapsmith, Langs/ and README.

set(LAPSMITH_APP_ID "org.orvanta.Lapsmith")
set(lapsmith_packaging_dir ${CMAKE_CURRENT_LIST_DIR})

if(UNIX AND NOT APPLE)
    include(GNUInstallDirs)

    # The theme's bitmaps are drawn from the program's own icon by Qt's SVG renderer, at build time.
    add_executable(lapsmith_render_icon ${lapsmith_packaging_dir}/RenderIcon.cpp)
    target_link_libraries(lapsmith_render_icon PRIVATE Qt6::Gui Qt6::Svg)
    lapsmith_strict(lapsmith_render_icon)
    set(lapsmith_icon_svg ${PROJECT_SOURCE_DIR}/resources/icons/lapsmith.svg)
    set(lapsmith_icon_pngs)
    foreach(size 16 22 24 32 48 64 128 256)
        set(png ${CMAKE_BINARY_DIR}/icons/hicolor/${size}x${size}/apps/${LAPSMITH_APP_ID}.png)
        add_custom_command(OUTPUT ${png}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons/hicolor/${size}x${size}/apps
            COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0
                    $<TARGET_FILE:lapsmith_render_icon> ${lapsmith_icon_svg} ${size} ${png}
            DEPENDS lapsmith_render_icon ${lapsmith_icon_svg}
            COMMENT "Drawing the ${size}x${size} program icon"
            VERBATIM)
        list(APPEND lapsmith_icon_pngs ${png})
        install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            COMPONENT Program)
    endforeach()
    add_custom_target(lapsmith_icons ALL DEPENDS ${lapsmith_icon_pngs})
    install(FILES ${lapsmith_icon_svg} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME ${LAPSMITH_APP_ID}.svg COMPONENT Program)

    # The desktop entry gets the installed program's path in Exec, decided at install time (the
    # prefix may be given to cmake --install).
    install(CODE "set(LAPSMITH_ENTRY_SOURCE \"${lapsmith_packaging_dir}/lapsmith.desktop\")
        set(LAPSMITH_ENTRY \"${CMAKE_INSTALL_DATADIR}/applications/${LAPSMITH_APP_ID}.desktop\")
        set(LAPSMITH_LINK \"${CMAKE_INSTALL_BINDIR}/lapsmith\")"
        COMPONENT Program)
    install(SCRIPT ${lapsmith_packaging_dir}/InstallDesktopEntry.cmake COMPONENT Program)
    install(FILES ${lapsmith_packaging_dir}/lapsmith.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo RENAME ${LAPSMITH_APP_ID}.metainfo.xml
        COMPONENT Program)
    # The D-Bus interface of the running program, for those who write clients of it.
    install(FILES ${PROJECT_SOURCE_DIR}/app/org.orvanta.Lapsmith.Stopwatch.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/dbus-1/interfaces COMPONENT Program)

    # bin/lapsmith links to the program in its own folder. The program looks for Langs and
    # Data.ini beside the file the link points to (the kernel reports the real program file).
    install(CODE "set(LAPSMITH_LINK \"${CMAKE_INSTALL_BINDIR}/lapsmith\")
        set(LAPSMITH_LINK_TARGET \"${LAPSMITH_INSTALL_PROGRAM_DIR}/lapsmith\")"
        COMPONENT Program)
    install(SCRIPT ${lapsmith_packaging_dir}/InstallLink.cmake COMPONENT Program)
endif()

install(FILES ${lapsmith_packaging_dir}/README DESTINATION . COMPONENT Portable EXCLUDE_FROM_ALL)

set(CPACK_PACKAGE_NAME "Lapsmith")
set(CPACK_PACKAGE_VENDOR "Orvanta")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Desktop stopwatch with laps")
set(CPACK_PACKAGE_FILE_NAME "Lapsmith-${PROJECT_VERSION}-${CMAKE_SYSTEM_NAME}")
if(WIN32)
    set(CPACK_GENERATOR "ZIP")
else()
    set(CPACK_GENERATOR "TGZ")
endif()
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
# The archive is the portable layout alone: the component that puts the program at its top.
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};Lapsmith;Portable;/")
include(CPack)
