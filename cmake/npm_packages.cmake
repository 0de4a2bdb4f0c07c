# Build inputs that come from the pinned npm packages of package.json: when a
# file of them is missing (a fresh clone built without `make`), `npm ci`
# brings them once.
function(welm_require_npm_file file what)
  if(NOT EXISTS ${file})
    find_program(NPM npm)
    if(NPM)
      message(STATUS "Installing ${what} with npm ci")
      execute_process(COMMAND ${NPM} ci --no-audit --no-fund WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
        RESULT_VARIABLE npm_result OUTPUT_QUIET)
    endif()
  endif()
endfunction()
