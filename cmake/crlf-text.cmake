# Writes a text file for Windows users, with CR LF line ends: IN as it is, or,
# with GROFF set, the manual page IN rendered as plain text (the Windows
# variant: register W set). Fails the build when the text cannot be made.
# cmake -DIN=... -DOUT=... [-DGROFF=/usr/bin/groff] -P crlf-text.cmake
if(GROFF)
  execute_process(COMMAND ${GROFF} -man -Tascii -P-cbou -rW1 -ww ${IN}
    OUTPUT_VARIABLE text ERROR_VARIABLE problems RESULT_VARIABLE result)
  if(NOT result EQUAL 0 OR NOT problems STREQUAL "" OR text STREQUAL "")
    message(FATAL_ERROR "groff could not render ${IN} (status ${result}): ${problems}")
  endif()
else()
  file(READ ${IN} text)
endif()
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${OUT} "${text}")
