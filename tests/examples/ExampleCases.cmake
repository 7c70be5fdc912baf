# Runs the example with one case's arguments and checks its exit status and the line it prints.
# Called by CTest with EXAMPLE, ARGS (a list), STATUS and EXPECT (a regular expression).
execute_process(COMMAND ${EXAMPLE} ${ARGS} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status STREQUAL STATUS)
  message(FATAL_ERROR "exit status ${status}, expected ${STATUS}\n${out}${err}")
endif()
if(NOT "${out}${err}" MATCHES "${EXPECT}")
  message(FATAL_ERROR "no line matching '${EXPECT}' in:\n${out}${err}")
endif()
