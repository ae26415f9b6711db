# Lints the manual page PAGE with every linter there is: MANDOC at every
# level, style included, where it is installed, and GROFF with every
# warning on. Any message at all fails, and so does a title line whose
# footer does not name VERSION.
function(lint)
  execute_process(COMMAND ${ARGN} ${PAGE} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT status EQUAL 0 OR NOT out STREQUAL "")
    message(FATAL_ERROR "${PAGE} (${ARGV0}, exit status ${status}):\n${out}")
  endif()
endfunction()

if(MANDOC)
  lint(${MANDOC} -T lint -W style)
endif()
if(GROFF)
  lint(${GROFF} -ww -z -man)
endif()
file(STRINGS ${PAGE} title REGEX "^\\.TH ")
if(NOT title MATCHES "\"taskprograms ${VERSION}\"")
  message(FATAL_ERROR "${PAGE}: the title line '${title}' does not name taskprograms ${VERSION}")
endif()
