# What `cmake --install` (and so the Debian package) puts where: the programs,
# the desktop entry with its icons and software-centre data, manual pages, the
# protocol notes, the licence and the udev rule for USB serial adapters.
include(GNUInstallDirs)

# udev reads rules below the prefix too (/usr/local/lib/udev/rules.d).
set(TRAINRADIO_UDEV_RULES_DIR ${CMAKE_INSTALL_PREFIX}/lib/udev/rules.d
    CACHE PATH "Where the udev rule for USB serial adapters is installed")

set(packaging ${PROJECT_SOURCE_DIR}/packaging)
set(packaging_out ${PROJECT_BINARY_DIR}/packaging)

install(TARGETS trainradio-cli trainradio-sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

foreach(page trainradio-cli trainradio-sim)
  configure_file(${packaging}/man/${page}.1.in ${packaging_out}/man/${page}.1 @ONLY)
  install(FILES ${packaging_out}/man/${page}.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()

install(FILES ${PROJECT_SOURCE_DIR}/docs/protocol.md ${PROJECT_SOURCE_DIR}/docs/json-ports.md
              ${PROJECT_SOURCE_DIR}/docs/json-schema.md ${PROJECT_SOURCE_DIR}/LICENSE
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${packaging}/udev/70-trainradio.rules DESTINATION ${TRAINRADIO_UDEV_RULES_DIR})

if(TARGET trainradio)
  install(TARGETS trainradio RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  configure_file(${packaging}/man/trainradio.1.in ${packaging_out}/man/trainradio.1 @ONLY)
  install(FILES ${packaging_out}/man/trainradio.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

  configure_file(${packaging}/trainradio.desktop.in ${packaging_out}/${TRAINRADIO_APP_ID}.desktop @ONLY)
  install(FILES ${packaging_out}/${TRAINRADIO_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  configure_file(${packaging}/trainradio.metainfo.xml.in ${packaging_out}/${TRAINRADIO_APP_ID}.metainfo.xml @ONLY)
  install(FILES ${packaging_out}/${TRAINRADIO_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

  # The SVG is drawn by hand; the bitmaps that menus and docks prefer at their
  # sizes are rendered from it, so the two never drift apart.
  find_program(RSVG_CONVERT rsvg-convert)
  if(NOT RSVG_CONVERT)
    message(FATAL_ERROR "rsvg-convert not found: run scripts/install-deps.sh (package librsvg2-bin)")
  endif()
  set(icon_svg ${packaging}/icons/trainradio.svg)
  set(TRAINRADIO_ICON_DIR ${packaging_out}/icons)
  set(icon_pngs "")
  foreach(size 48 128 256)
    set(png ${TRAINRADIO_ICON_DIR}/${size}x${size}/${TRAINRADIO_APP_ID}.png)
    add_custom_command(OUTPUT ${png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${TRAINRADIO_ICON_DIR}/${size}x${size}
      COMMAND ${RSVG_CONVERT} --width ${size} --height ${size} --output ${png} ${icon_svg}
      DEPENDS ${icon_svg}
      COMMENT "Rendering the ${size} px icon")
    list(APPEND icon_pngs ${png})
    install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
  add_custom_target(trainradio_icons ALL DEPENDS ${icon_pngs})
  install(FILES ${icon_svg} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
          RENAME ${TRAINRADIO_APP_ID}.svg)
endif()
