# Remakes the examples into OUT and compares them with the committed ones.
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})
execute_process(COMMAND ${TOOL} ${EXAMPLES}/sample-pictures.txt ${OUT}/SAMPLE RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "make_library failed on the picture source: ${rc}")
endif()
include(${EXAMPLES}/home-address.cmake)
execute_process(COMMAND ${TOOL} --address ${OUT}/HOME.ADD ${HOME_NAME} ${HOME_STREET} ${HOME_CITY}
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "make_library --address failed: ${rc}")
endif()
foreach(f SAMPLE.SDR SAMPLE.SHP HOME.ADD)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${EXAMPLES}/${f} ${OUT}/${f}
    RESULT_VARIABLE differ)
  if(differ)
    message(FATAL_ERROR "examples/${f} is not what make_library makes; run: make_library "
      "examples/sample-pictures.txt examples/SAMPLE (see examples/README.md)")
  endif()
endforeach()
