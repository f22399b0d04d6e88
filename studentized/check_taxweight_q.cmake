# Runs taxweight-q once and checks its exit status and output.
#
#   cmake -DPROGRAM=<taxweight-q> -DARGS=<arguments separated by |>
#         -DKIND=<exact|table|misuse|help|manual|version> [-DEXPECT=<text>]
#         [-DEMULATOR=<command>]
#         -P check_taxweight_q.cmake
#
# exact   status 0, nothing on standard error, standard output EXPECT and a newline.
# table   status 0, nothing on standard error, a value with three decimals that
#         rounds (half up) to EXPECT, an entry of the classic tables with one or
#         two decimals.
# misuse  status 2, nothing on standard output, one line on standard error that
#         ends with the usage.
# help    status 0, nothing on standard error, the usage first on standard output.
# manual  as help, and the options that the help lists (--help and --version
#         included) are the tags of the OPTIONS section of the manual page
#         EXPECT, no more and no fewer.
# version status 0, nothing on standard error, standard output "taxweight-q",
#         a blank, the version EXPECT and a newline, then the copyright and
#         licence of LICENSE as GNU programs give them.
#
# EMULATOR, a list, runs the program of a cross build (CMAKE_CROSSCOMPILING_EMULATOR).

if(ARGS STREQUAL "")
  set(arguments "")
else()
  string(REPLACE "|" ";" arguments "${ARGS}")
endif()
execute_process(COMMAND ${EMULATOR} "${PROGRAM}" ${arguments}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)

set(usage "usage: taxweight-q K DF \\[ALPHA\\] \\| --p Q K DF \\| --cdf Q K DF")

function(fail what)
  message(FATAL_ERROR "taxweight-q ${arguments}: ${what}\n"
                      "status: ${status}\nstdout: [${out}]\nstderr: [${err}]")
endfunction()

if(KIND STREQUAL "misuse")
  if(NOT status EQUAL 2)
    fail("exit status is not 2")
  endif()
  if(NOT out STREQUAL "")
    fail("wrote to standard output")
  endif()
  if(NOT err MATCHES "^[^\n]*${usage}\n$")
    fail("standard error is not one line ending with the usage")
  endif()
  return()
endif()

if(NOT status EQUAL 0)
  fail("exit status is not 0")
endif()
if(NOT err STREQUAL "")
  fail("wrote to standard error")
endif()

if(KIND STREQUAL "help" OR KIND STREQUAL "manual")
  if(NOT out MATCHES "^${usage}\n")
    fail("the help does not begin with the usage")
  endif()
  if(KIND STREQUAL "manual")
    # The help: the options at the start of its lines and after "taxweight-q".
    string(REGEX MATCHALL "(\n +|taxweight-q )--[a-z]+" from_help "${out}")
    list(TRANSFORM from_help REPLACE "^.*(--[a-z]+)$" "\\1")
    list(APPEND from_help --help)
    list(REMOVE_DUPLICATES from_help)
    list(SORT from_help)
    # The page: the tag line after each .TP of OPTIONS, escaped hyphens undone.
    file(READ "${EXPECT}" page)
    string(REGEX REPLACE "^.*\n\\.SH OPTIONS\n" "" page "${page}")
    string(REGEX REPLACE "\n\\.SH .*$" "" page "${page}")
    string(REPLACE "\\-" "-" page "${page}")
    string(REGEX MATCHALL "\\.TP\n[^\n]*" tags "${page}")
    set(from_page "")
    foreach(tag IN LISTS tags)
      if(tag MATCHES "(--[a-z]+)")
        list(APPEND from_page "${CMAKE_MATCH_1}")
      endif()
    endforeach()
    list(REMOVE_DUPLICATES from_page)
    list(SORT from_page)
    if(NOT from_help STREQUAL from_page)
      fail("the options of --help [${from_help}] and of the manual [${from_page}] differ")
    endif()
  endif()
elseif(KIND STREQUAL "version")
  string(CONCAT version_text "taxweight-q ${EXPECT}\n"
                              "Copyright (c) 2026 the taxweight authors\n"
                              "License: MIT License.\n"
                              "This is free software: you are free to change and redistribute it.\n"
                              "There is NO WARRANTY, to the extent permitted by law.\n")
  if(NOT out STREQUAL version_text)
    fail("expected [${version_text}]")
  endif()
elseif(KIND STREQUAL "exact")
  if(NOT out STREQUAL "${EXPECT}\n")
    fail("expected [${EXPECT}\\n]")
  endif()
elseif(KIND STREQUAL "table")
  if(NOT out MATCHES "^([0-9]+)\\.([0-9][0-9][0-9])\n$")
    fail("not a number with three decimals and a newline")
  endif()
  set(printed "${CMAKE_MATCH_1}${CMAKE_MATCH_2}")  # in thousandths
  if(NOT EXPECT MATCHES "^([0-9]+)\\.([0-9]+)$")
    fail("bad table entry ${EXPECT}")
  endif()
  string(LENGTH "${CMAKE_MATCH_2}" decimals)
  set(entry "${CMAKE_MATCH_1}${CMAKE_MATCH_2}")
  # The entry in thousandths, and half a unit of its last decimal.
  if(decimals EQUAL 2)
    set(unit 10)
  elseif(decimals EQUAL 1)
    set(unit 100)
  else()
    fail("table entries have one or two decimals, not ${EXPECT}")
  endif()
  math(EXPR low "${entry} * ${unit} - ${unit} / 2")
  math(EXPR high "${entry} * ${unit} + ${unit} / 2 - 1")
  if(printed LESS low OR printed GREATER high)
    fail("does not round to the table's ${EXPECT}")
  endif()
else()
  fail("unknown KIND ${KIND}")
endif()
