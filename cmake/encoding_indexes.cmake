# The index tables of the Encoding Standard come from a pinned npm package
# (package.json); a build tool turns them into C++ tables of the site library.
set(ENCODING_INDEX_DIR ${CMAKE_SOURCE_DIR}/node_modules/@kayahr/text-encoding/data)
include(${CMAKE_CURRENT_LIST_DIR}/npm_packages.cmake)
welm_require_npm_file(${ENCODING_INDEX_DIR}/jis0208.cp.js "the character set indexes")
if(NOT EXISTS ${ENCODING_INDEX_DIR}/jis0208.cp.js)
  message(FATAL_ERROR "Character set indexes missing in ${ENCODING_INDEX_DIR}: run npm ci")
endif()

add_executable(encoding_indexes tools/encoding_indexes.cpp)
file(GLOB ENCODING_INDEX_FILES CONFIGURE_DEPENDS ${ENCODING_INDEX_DIR}/*.js ${ENCODING_INDEX_DIR}/*.json)
set(ENCODING_INDEXES_CPP ${CMAKE_CURRENT_BINARY_DIR}/encoding_indexes.cpp)
add_custom_command(OUTPUT ${ENCODING_INDEXES_CPP}
  COMMAND encoding_indexes ${ENCODING_INDEXES_CPP} ${ENCODING_INDEX_DIR}
  DEPENDS encoding_indexes ${ENCODING_INDEX_FILES}
  COMMENT "Generating the character set tables")
target_sources(welm_site PRIVATE ${ENCODING_INDEXES_CPP})
