# Every man page formats without a single groff warning. PAGES: the pages.
foreach(page ${PAGES})
  execute_process(COMMAND groff -man -t -Tutf8 -ww -z ${page}
    RESULT_VARIABLE result ERROR_VARIABLE warnings)
  if(NOT result EQUAL 0 OR NOT warnings STREQUAL "")
    message(FATAL_ERROR "${page}:\n${warnings}")
  endif()
endforeach()
