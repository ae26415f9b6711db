# Lints the manual page PAGE: with MANDOC at every level, style included,
# where it is installed, else with GROFF and every warning on. Any message
# at all fails, and so does a footer that does not name VERSION.
if(MANDOC)
  execute_process(COMMAND ${MANDOC} -T lint -W style ${PAGE}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
else()
  execute_process(COMMAND ${GROFF} -ww -z -man ${PAGE}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
endif()
if(NOT status EQUAL 0 OR NOT out STREQUAL "")
  message(FATAL_ERROR "${PAGE} (linter exit status ${status}):\n${out}")
endif()
file(STRINGS ${PAGE} title REGEX "^\\.TH ")
if(NOT title MATCHES "\"taskprograms ${VERSION}\"")
  message(FATAL_ERROR "${PAGE}: the title line '${title}' does not name taskprograms ${VERSION}")
endif()
