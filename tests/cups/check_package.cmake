# Builds the Debian package and checks what dpkg sees in it: every promised
# file under the package's prefix, and Depends worked out from the programs.
#   BUILD, OUT (made afresh), LIST as for check_install.cmake, PACKAGE_PREFIX.
file(REMOVE_RECURSE ${OUT})
execute_process(
  COMMAND cpack -G DEB -B ${OUT} --config ${BUILD}/CPackConfig.cmake
  WORKING_DIRECTORY ${BUILD}
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cpack failed (${result}):\n${output}")
endif()
file(GLOB debs ${OUT}/*.deb)
list(LENGTH debs count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "expected one package in ${OUT}, found: ${debs}\n${output}")
endif()

execute_process(COMMAND dpkg -c ${debs} OUTPUT_VARIABLE contents RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "dpkg -c failed")
endif()
file(STRINGS ${LIST} promised)
foreach(entry ${promised})
  if(NOT IS_ABSOLUTE "${entry}")
    set(entry "${PACKAGE_PREFIX}/${entry}")
  endif()
  string(FIND "${contents}" " .${entry}\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the package lacks ${entry}:\n${contents}")
  endif()
endforeach()

execute_process(COMMAND dpkg-deb -f ${debs} Depends OUTPUT_VARIABLE depends
  OUTPUT_STRIP_TRAILING_WHITESPACE)
# ncursesw may come as libncursesw6 with libtinfo6, or libtinfo6 alone.
foreach(library libc6 libcairo2 "libncursesw6|libtinfo6" libcups2)
  if(NOT depends MATCHES "(^|, )(${library}) ")
    message(FATAL_ERROR "Depends names no ${library}: ${depends}")
  endif()
endforeach()
message(STATUS "${debs}: Depends: ${depends}")
