# Installs the build into a staging folder with DESTDIR, as a packager
# would, and checks that every file the install promises is there and that
# nothing went outside the staging folder.
#   BUILD: the build folder; STAGE: the staging folder (made afresh);
#   PREFIX: the install prefix; LIST: the promised files, one a line, each
#   relative to the prefix or absolute.
file(REMOVE_RECURSE ${STAGE})
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env DESTDIR=${STAGE} ${CMAKE_COMMAND} --install ${BUILD}
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${result}):\n${output}")
endif()

file(STRINGS ${LIST} promised)
set(missing "")
foreach(entry ${promised})
  if(NOT IS_ABSOLUTE "${entry}")
    set(entry "${PREFIX}/${entry}")
  endif()
  if(NOT EXISTS "${STAGE}${entry}")
    list(APPEND missing "${entry}")
  endif()
endforeach()
if(missing)
  message(FATAL_ERROR "not installed:\n  ${missing}\ninstall said:\n${output}")
endif()

# Every path the install wrote lies under DESTDIR.
string(REGEX MATCHALL "Installing: [^\n]*" written "${output}")
foreach(line ${written})
  string(REPLACE "Installing: " "" path "${line}")
  string(FIND "${path}" "${STAGE}/" at)
  if(NOT at EQUAL 0)
    message(FATAL_ERROR "installed outside the staging folder: ${path}")
  endif()
endforeach()
message(STATUS "installed into ${STAGE}: ${promised}")
