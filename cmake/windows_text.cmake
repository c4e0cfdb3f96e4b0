# Run by the build (cmake -P) to make one text of the Windows package:
#
#   cmake -DMODE=text|manual|html -DINPUT=<file> -DOUTPUT=<file>
#         [-DMANDOC=<mandoc> -DCOL=<col>] -P windows_text.cmake
#
# text copies a text of the sources, manual formats a manual page as plain
# text (mandoc -T utf8, its overstruck bold and underlining taken out by
# col -bx), html formats it as HTML (mandoc -T html, kept as mandoc writes
# it, its character set declared in it). A plain text has its lines ended
# in CR LF, which Notepad before Windows 10 needs; one that holds anything
# beyond ASCII begins with the UTF-8 byte order mark, by which Notepad
# tells UTF-8 from the ANSI code page, while a text of ASCII alone, the
# same in every code page, goes without the mark that some programs would
# show as three odd characters.
cmake_minimum_required(VERSION 3.18)

if(MODE STREQUAL "html")
  # The output is written by file(WRITE), which makes its folder: the
  # texts are made in parallel, and this one may be the first.
  execute_process(COMMAND ${MANDOC} -T html ${INPUT} OUTPUT_VARIABLE html
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "mandoc -T html ${INPUT}: ${status}")
  endif()
  file(WRITE ${OUTPUT} "${html}")
  return()
endif()

if(MODE STREQUAL "manual")
  # col reads the characters of the locale; mandoc writes UTF-8.
  set(ENV{LC_ALL} C.UTF-8)
  execute_process(COMMAND ${MANDOC} -T utf8 ${INPUT} COMMAND ${COL} -bx
                  OUTPUT_VARIABLE text RESULTS_VARIABLE statuses)
  if(NOT statuses STREQUAL "0;0")
    message(FATAL_ERROR "mandoc -T utf8 ${INPUT} | col -bx: ${statuses}")
  endif()
elseif(MODE STREQUAL "text")
  file(READ ${INPUT} text)
else()
  message(FATAL_ERROR "MODE must be text, manual or html, not: ${MODE}")
endif()

string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${OUTPUT} "${text}")
file(READ ${OUTPUT} bytes HEX)
string(REGEX REPLACE "(..)" "\\1 " bytes "${bytes}")
if(" ${bytes}" MATCHES " [89a-f]")
  string(ASCII 239 187 191 byte_order_mark)
  file(WRITE ${OUTPUT} "${byte_order_mark}${text}")
endif()
