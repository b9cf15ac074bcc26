# The desktop package: what `cmake --install` lays out and what `cpack -G DEB` wraps up.
include(GNUInstallDirs)

set(TOLVANE_APP_ID com.drevalo.Tolvane)
set(TOLVANE_HOMEPAGE "https://www.drevalo.example/tolvane/" CACHE STRING "The program's home page")
set(TOLVANE_MAINTAINER "Drevalo <tolvane@drevalo.example>" CACHE STRING "Maintainer of the package")
set(TOLVANE_LICENSE "LicenseRef-proprietary" CACHE STRING "SPDX expression of the program's licence")
set(TOLVANE_RELEASE_DATE "2026-12-18" CACHE STRING "Date of this version's release (YYYY-MM-DD)")
# The screenshot ships in the source; stores fetch it from where the source is published.
set(TOLVANE_SCREENSHOT resources/screenshots/tray-menu.png)
set(TOLVANE_SCREENSHOT_URL "${TOLVANE_HOMEPAGE}${TOLVANE_SCREENSHOT}"
    CACHE STRING "Published address of ${TOLVANE_SCREENSHOT}")

target_compile_definitions(tolvane PRIVATE TOLVANE_VERSION="${PROJECT_VERSION}")

# A PNG's size sits in its header: width and height as big-endian words from byte 16.
file(READ ${CMAKE_SOURCE_DIR}/${TOLVANE_SCREENSHOT} png_header OFFSET 16 LIMIT 8 HEX)
string(SUBSTRING "${png_header}" 0 8 png_width)
string(SUBSTRING "${png_header}" 8 8 png_height)
math(EXPR TOLVANE_SCREENSHOT_WIDTH "0x${png_width}")
math(EXPR TOLVANE_SCREENSHOT_HEIGHT "0x${png_height}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${TOLVANE_SCREENSHOT})

set(TOLVANE_GENERATED ${CMAKE_BINARY_DIR}/share)
configure_file(resources/${TOLVANE_APP_ID}.metainfo.xml.in
    ${TOLVANE_GENERATED}/metainfo/${TOLVANE_APP_ID}.metainfo.xml @ONLY)
configure_file(resources/tolvane.1.in ${TOLVANE_GENERATED}/man/man1/tolvane.1 @ONLY)

# The theme's PNG sizes are drawn from the one scalable icon at build time.
add_executable(tolvane-render-icon tools/render_icon.cpp)
target_compile_options(tolvane-render-icon PRIVATE ${TOLVANE_WARNINGS})
target_link_libraries(tolvane-render-icon PRIVATE Qt6::Gui Qt6::Svg)
set(TOLVANE_ICON_SVG ${CMAKE_SOURCE_DIR}/resources/icons/${TOLVANE_APP_ID}.svg)
set(TOLVANE_ICON_SIZES 16 22 24 32 48 64 128 256)
set(TOLVANE_ICON_PNGS)
foreach(size ${TOLVANE_ICON_SIZES})
    list(APPEND TOLVANE_ICON_PNGS ${TOLVANE_GENERATED}/icons/hicolor/${size}x${size}/apps/${TOLVANE_APP_ID}.png)
endforeach()
add_custom_command(OUTPUT ${TOLVANE_ICON_PNGS}
    COMMAND tolvane-render-icon ${TOLVANE_ICON_SVG} ${TOLVANE_GENERATED}/icons/hicolor ${TOLVANE_ICON_SIZES}
    DEPENDS tolvane-render-icon ${TOLVANE_ICON_SVG}
    COMMENT "Drawing the application icon at ${TOLVANE_ICON_SIZES} pixels")
add_custom_target(tolvane_icons ALL DEPENDS ${TOLVANE_ICON_PNGS})

install(TARGETS tolvane-launcher RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES resources/${TOLVANE_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${TOLVANE_GENERATED}/metainfo/${TOLVANE_APP_ID}.metainfo.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${TOLVANE_ICON_SVG} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
# The tray's one-colour drawing doubles as the symbolic icon.
install(FILES resources/StatusBarButtonImage.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/symbolic/apps RENAME ${TOLVANE_APP_ID}-symbolic.svg)
foreach(size ${TOLVANE_ICON_SIZES})
    install(FILES ${TOLVANE_GENERATED}/icons/hicolor/${size}x${size}/apps/${TOLVANE_APP_ID}.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES ${TOLVANE_GENERATED}/man/man1/tolvane.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

if(TARGET tolvane_tests_package)
    target_compile_definitions(tolvane_tests_package PRIVATE
        TOLVANE_PROGRAM="$<TARGET_FILE:tolvane>" TOLVANE_VERSION="${PROJECT_VERSION}"
        TOLVANE_BUILD_DIR="${CMAKE_BINARY_DIR}" TOLVANE_CMAKE="${CMAKE_COMMAND}")
    target_link_libraries(tolvane_tests_package PRIVATE Qt6::Gui Qt6::Svg)
    # The test installs the whole build: everything installed must be built first.
    add_dependencies(tolvane_tests_package tolvane tolvane-launcher tolvane_icons)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tolvane)
set(CPACK_PACKAGE_VENDOR Drevalo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${TOLVANE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "small everyday tools in one tray menu")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Tolvane puts one icon in the desktop's tray; a click on it opens a menu of\n"
    "small tools: free disk space, privacy cleanup, an application uninstaller\n"
    "that moves files to the Trash, focus dimming, screen tint, hide desktop\n"
    "icons, a ring around the mouse cursor, prevent sleep, clipboard history and\n"
    "a clipboard formatting cleaner.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TOLVANE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${TOLVANE_HOMEPAGE}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The privacy cleanup runs sqlite3; links open through xdg-open.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "sqlite3, xdg-utils")
include(CPack)
