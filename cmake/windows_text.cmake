# Run by the build (cmake -P) to make one text of the Windows package:
#
#   cmake -DMODE=text|manual|html -DINPUT=<file> -DOUTPUT=<file>
#         [-DMANDOC=<mandoc> -DCOL=<col>] -P windows_text.cmake
#
# text copies a text of the sources, manual formats a manual page as plain
# text (mandoc -T utf8, its overstruck bold and underlining taken out by
# col -bx), html formats it as HTML (mandoc -T html, kept as mandoc writes
# it, its character set declared in it). A manual page is formatted with
# its register windows set to 1, which leaves out what only Linux has and
# says what differs on Windows (the page sets it to 0 where nothing set it
# before, so that man on Linux shows the page as it always did). A plain
# text has its lines ended in CR LF, which Notepad before Windows 10 needs;
# one that holds anything beyond ASCII begins with the UTF-8 byte order
# mark, by which Notepad tells UTF-8 from the ANSI code page, while a text
# of ASCII alone, the same in every code page, goes without the mark that
# some programs would show as three odd characters.
cmake_minimum_required(VERSION 3.18)

if(MODE STREQUAL "html" OR MODE STREQUAL "manual")
  # mandoc sets no register from its command line: the page it reads is the
  # source behind a line that sets it, beside the output. file(WRITE) makes
  # the output's folder: the texts are made in parallel, and this one may
  # be the first. A warning of mandoc's (a conditional left open) fails the
  # build: the Linux page's own checks never see this rendering.
  file(READ ${INPUT} page)
  set(windows_page ${OUTPUT}.page)
  file(WRITE ${windows_page} ".nr windows 1\n${page}")
endif()

if(MODE STREQUAL "html")
  execute_process(COMMAND ${MANDOC} -T html -W warning,stop ${windows_page}
                  OUTPUT_VARIABLE html RESULT_VARIABLE status)
  file(REMOVE ${windows_page})
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "mandoc -T html ${INPUT}: ${status}")
  endif()
  file(WRITE ${OUTPUT} "${html}")
  return()
endif()

if(MODE STREQUAL "manual")
  # col reads the characters of the locale; mandoc writes UTF-8.
  set(ENV{LC_ALL} C.UTF-8)
  execute_process(COMMAND ${MANDOC} -T utf8 -W warning,stop ${windows_page}
                  COMMAND ${COL} -bx
                  OUTPUT_VARIABLE text RESULTS_VARIABLE statuses)
  file(REMOVE ${windows_page})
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
