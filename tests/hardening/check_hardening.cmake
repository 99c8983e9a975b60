# Whether programs carry the hardening of Debian's builds, as readelf sees
# them: a position-independent executable (type DYN), relocations read-only
# (a GNU_RELRO segment) and bound at start (BIND_NOW), the stack protector
# (__stack_chk_fail) and _FORTIFY_SOURCE's checked calls (a __*_chk symbol).
#   FILES: the programs, separated by "|". Run with -P, or included with
#   FILES set (the package check does).
string(REPLACE "|" ";" programs "${FILES}")
set(faults "")
foreach(program ${programs})
  get_filename_component(name ${program} NAME)
  execute_process(COMMAND readelf -hdlW --dyn-syms ${program}
    RESULT_VARIABLE result OUTPUT_VARIABLE elf ERROR_VARIABLE error)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "readelf cannot read ${program}: ${error}")
  endif()
  if(NOT elf MATCHES "Type: +DYN ")
    string(APPEND faults "${name}: not a position-independent executable\n")
  endif()
  if(NOT elf MATCHES "GNU_RELRO")
    string(APPEND faults "${name}: no read-only relocations (GNU_RELRO)\n")
  endif()
  if(NOT elf MATCHES "\\(FLAGS\\)[^\n]*BIND_NOW" AND NOT elf MATCHES "\\(FLAGS_1\\)[^\n]*NOW")
    string(APPEND faults "${name}: relocations not bound at start (BIND_NOW)\n")
  endif()
  if(NOT elf MATCHES "__stack_chk_fail")
    string(APPEND faults "${name}: no stack protector (__stack_chk_fail)\n")
  endif()
  if(NOT elf MATCHES "__[a-z0-9_]+_chk[@ \n]")
    string(APPEND faults "${name}: no checked calls of _FORTIFY_SOURCE (__*_chk)\n")
  endif()
endforeach()
if(faults)
  message(FATAL_ERROR "not hardened:\n${faults}")
endif()
list(LENGTH programs count)
message(STATUS "${count} programs hardened: PIE, RELRO, BIND_NOW, stack protector, fortified calls")
