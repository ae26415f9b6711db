# Lints the manual page PAGE with MANDOC at every level, style included:
# any message at all fails.
execute_process(COMMAND ${MANDOC} -T lint -W style ${PAGE}
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT status EQUAL 0 OR NOT out STREQUAL "")
  message(FATAL_ERROR "${PAGE} (mandoc exit status ${status}):\n${out}")
endif()
