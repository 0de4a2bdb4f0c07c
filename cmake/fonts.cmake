# The page's four font files come from pinned npm packages (package.json);
# they are copied under the names the page asks for into the build folder,
# from where they are embedded under /fonts/. Their licence is ui/fonts/OFL.txt.
set(FONT_PACKAGES ${CMAKE_SOURCE_DIR}/node_modules)
include(${CMAKE_CURRENT_LIST_DIR}/npm_packages.cmake)
welm_require_npm_file(${FONT_PACKAGES}/@fontsource/funnel-display/files "the font packages")

set(WELM_FONT_DIR ${CMAKE_BINARY_DIR}/fonts)
set(WELM_FONT_FILES "")
set(FONT_MAP
  "excon-500.woff2=@fontsource/funnel-display/files/funnel-display-latin-500-normal.woff2"
  "excon-700.woff2=@fontsource/funnel-display/files/funnel-display-latin-700-normal.woff2"
  "funnel-latin.woff2=@fontsource-variable/funnel-sans/files/funnel-sans-latin-wght-normal.woff2"
  "funnel-latin-ext.woff2=@fontsource-variable/funnel-sans/files/funnel-sans-latin-ext-wght-normal.woff2")
foreach(entry ${FONT_MAP})
  string(REPLACE "=" ";" pair ${entry})
  list(GET pair 0 target)
  list(GET pair 1 source)
  if(EXISTS ${FONT_PACKAGES}/${source})
    configure_file(${FONT_PACKAGES}/${source} ${WELM_FONT_DIR}/${target} COPYONLY)
    list(APPEND WELM_FONT_FILES ${WELM_FONT_DIR}/${target})
  else()
    message(WARNING "Font ${source} missing: run npm ci; the page falls back to system fonts")
  endif()
endforeach()
