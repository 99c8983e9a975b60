# Builds the Debian package and checks what dpkg sees in it: every promised
# file under the package's prefix, and Depends worked out from the programs.
#   BUILD, OUT (made afresh), LIST as for check_install.cmake, PACKAGE_PREFIX;
#   HARDENING_CHECK, when the build is hardened: the script that checks the
#   packaged programs.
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
foreach(library libc6 libcairo2 "libncursesw6|libtinfo6" libcups2 fonts-dejavu-core
    libgdk-pixbuf-2.0-0 librsvg2-2 webp-pixbuf-loader)
  if(NOT depends MATCHES "(^|, )(${library})( |,|$)")
    message(FATAL_ERROR "Depends names no ${library}: ${depends}")
  endif()
endforeach()

execute_process(COMMAND dpkg-deb -f ${debs} Suggests OUTPUT_VARIABLE suggests
  OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT suggests MATCHES "(^|, )glabels-data($|,| )")
  message(FATAL_ERROR "Suggests names no glabels-data: ${suggests}")
endif()
foreach(library libxml2)
  if(NOT depends MATCHES "(^|, )${library} ")
    message(FATAL_ERROR "Depends names no ${library}: ${depends}")
  endif()
endforeach()

# The packaged programs run as the package installs them: unpacked into a
# folder of their own (not onto this machine), each started once.
set(root ${OUT}/root)
execute_process(COMMAND dpkg-deb -x ${debs} ${root} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "dpkg-deb -x failed")
endif()
function(run_packaged what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "the packaged ${what} failed (${result}):\n${out}${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
endfunction()
run_packaged(tessivo ${root}${PACKAGE_PREFIX}/bin/tessivo --version)
if(NOT out MATCHES "^Tessivo ")
  message(FATAL_ERROR "tessivo --version said: ${out}")
endif()
run_packaged(tessivo-preview ${root}${PACKAGE_PREFIX}/bin/tessivo-preview
  --library ${root}${PACKAGE_PREFIX}/share/tessivo/examples/SAMPLE.SDR -o ${OUT}/sheet.png)
# A job of one line of text: ESC "A" 4, the text, ESC "2".
string(ASCII 27 esc)
string(ASCII 4 four)
file(WRITE ${OUT}/job.prn "${esc}A${four}        Ann Smith\r\n${esc}2")
file(STRINGS ${LIST} promised)
foreach(entry ${promised})
  if(entry MATCHES "/tessivotopdf$")
    set(filter ${entry})
  endif()
endforeach()
if(NOT IS_ABSOLUTE "${filter}")
  set(filter "${PACKAGE_PREFIX}/${filter}")
endif()
run_packaged(tessivotopdf ${root}${filter} 1 ann title 1 tessivo-stock=dymo-30252 ${OUT}/job.prn)
if(NOT out MATCHES "^%PDF-")
  message(FATAL_ERROR "the packaged tessivotopdf wrote no PDF")
endif()
# The packaged programs keep the hardening of the build they came from.
if(HARDENING_CHECK)
  set(FILES "")
  foreach(program bin/tessivo bin/tessivo-preview bin/tessivo-library bin/tessivo-merge)
    string(APPEND FILES "${root}${PACKAGE_PREFIX}/${program}|")
  endforeach()
  string(APPEND FILES "${root}${filter}")
  include(${HARDENING_CHECK})
endif()
message(STATUS "${debs}: Depends: ${depends}; the packaged programs run")
