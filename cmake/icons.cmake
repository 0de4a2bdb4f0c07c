# The application icon: one SVG (icons/welm.svg), rendered at build time into
# the installer's list (icons/32x32.png, 128x128.png, 128x128@2x.png,
# icon.ico, icon.png) and the desktop's icon theme sizes, in the build folder.
# Without rsvg-convert (librsvg2-bin) or icotool (icoutils) the build goes on
# without the raster icons; the SVG and the desktop entry are installed anyway.
set(WELM_ICON_SVG ${CMAKE_SOURCE_DIR}/icons/welm.svg)
set(WELM_ICON_DIR ${CMAKE_BINARY_DIR}/icons)
set(WELM_ICON_NAME ${WELM_APP_ID})  # the application id, as the desktop entry names it
set(WELM_ICON_THEME_SIZES 16 24 32 48 64 128 256 512)

find_program(RSVG_CONVERT rsvg-convert)
find_program(ICOTOOL icotool)

if(RSVG_CONVERT AND ICOTOOL)
  set(icon_outputs "")
  foreach(size ${WELM_ICON_THEME_SIZES})
    set(png ${WELM_ICON_DIR}/hicolor/${size}.png)
    add_custom_command(OUTPUT ${png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${WELM_ICON_DIR}/hicolor
      COMMAND ${RSVG_CONVERT} --width=${size} --height=${size} --format=png --output=${png} ${WELM_ICON_SVG}
      DEPENDS ${WELM_ICON_SVG}
      COMMENT "Rendering the ${size} px icon" VERBATIM)
    list(APPEND icon_outputs ${png})
  endforeach()

  # The installer's names for some of these sizes.
  foreach(entry "32x32.png=32" "128x128.png=128" "128x128@2x.png=256" "icon.png=512")
    string(REPLACE "=" ";" parts ${entry})
    list(GET parts 0 name)
    list(GET parts 1 size)
    add_custom_command(OUTPUT ${WELM_ICON_DIR}/${name}
      COMMAND ${CMAKE_COMMAND} -E copy ${WELM_ICON_DIR}/hicolor/${size}.png ${WELM_ICON_DIR}/${name}
      DEPENDS ${WELM_ICON_DIR}/hicolor/${size}.png VERBATIM)
    list(APPEND icon_outputs ${WELM_ICON_DIR}/${name})
  endforeach()

  # Windows icon: 16 to 64 px as bitmaps, 256 px stored as PNG.
  set(ico_sources "")
  foreach(size 16 24 32 48 64)
    list(APPEND ico_sources ${WELM_ICON_DIR}/hicolor/${size}.png)
  endforeach()
  add_custom_command(OUTPUT ${WELM_ICON_DIR}/icon.ico
    COMMAND ${ICOTOOL} --create --output=${WELM_ICON_DIR}/icon.ico ${ico_sources}
            --raw=${WELM_ICON_DIR}/hicolor/256.png
    DEPENDS ${ico_sources} ${WELM_ICON_DIR}/hicolor/256.png
    COMMENT "Making icons/icon.ico" VERBATIM)
  list(APPEND icon_outputs ${WELM_ICON_DIR}/icon.ico)

  add_custom_target(welm_icons ALL DEPENDS ${icon_outputs})
  if(TARGET welm)
    add_dependencies(welm welm_icons)
  endif()

  foreach(size ${WELM_ICON_THEME_SIZES})
    install(FILES ${WELM_ICON_DIR}/hicolor/${size}.png
      DESTINATION share/icons/hicolor/${size}x${size}/apps RENAME ${WELM_ICON_NAME}.png)
  endforeach()
else()
  message(WARNING "rsvg-convert or icotool missing (packages librsvg2-bin, icoutils): "
                  "building without the raster icons")
endif()

install(FILES ${WELM_ICON_SVG} DESTINATION share/icons/hicolor/scalable/apps RENAME ${WELM_ICON_NAME}.svg)
configure_file(${CMAKE_SOURCE_DIR}/packaging/welm.desktop.in ${CMAKE_CURRENT_BINARY_DIR}/${WELM_APP_ID}.desktop @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${WELM_APP_ID}.desktop DESTINATION share/applications)
