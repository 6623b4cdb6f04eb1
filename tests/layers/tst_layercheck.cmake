# Configures the fixture project in WORK, compares the layer table with the
# links, builds the check clean, then adds includes against the layers and
# expects the build to fail naming each of them, and to pass again once they
# are gone.
#   cmake -DFIXTURE=<project> -DWORK=<dir> -DSOVAREL_CMAKE_DIR=<cmake>
#         -DGENERATOR=<generator> -DCXX=<compiler> -P tst_layercheck.cmake
cmake_minimum_required(VERSION 3.22)

set(_failures 0)
# expect(<what went wrong> <condition>...)
macro(expect what)
    if(NOT (${ARGN}))
        message(NOTICE "FAIL: ${what}")
        math(EXPR _failures "${_failures} + 1")
    endif()
endmacro()

function(build out_rc out_text)
    execute_process(COMMAND "${CMAKE_COMMAND}" --build "${WORK}/build" --target sovarel_layers
        RESULT_VARIABLE _rc OUTPUT_VARIABLE _text ERROR_VARIABLE _text)
    set(${out_rc} ${_rc} PARENT_SCOPE)
    set(${out_text} "${_text}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE "${WORK}")
file(COPY "${FIXTURE}/" DESTINATION "${WORK}/src")
execute_process(COMMAND "${CMAKE_COMMAND}" -S "${WORK}/src" -B "${WORK}/build" -G "${GENERATOR}"
        "-DCMAKE_CXX_COMPILER=${CXX}" "-DSOVAREL_CMAKE_DIR=${SOVAREL_CMAKE_DIR}"
    RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_VARIABLE _out)
if(NOT _rc EQUAL 0)
    message(FATAL_ERROR "the fixture project does not configure:\n${_out}")
endif()

# The closure follows private links, aliases, links made from another folder
# and links of links; a library built from two folders gives both the same row.
file(READ "${WORK}/build/layers.txt" _table)
set(_expected [[
# folder library folders-it-may-include...
base base base
mid mid base mid
mid/inner inner base mid/inner
shell top base mid mid/inner shell top
side side side
top top base mid mid/inner shell top
]])
expect("layer table:\n${_table}expected:\n${_expected}" _table STREQUAL _expected)

build(_rc _out)
expect("the clean fixture fails the check:\n${_out}" _rc EQUAL 0)

# file | include added at its end | what the message must say
set(_cases
    "base/Base.cpp|#include \"mid/Mid.h\"|base/ (base) may not use mid/ (mid)"
    "mid/inner/Inner.cpp|#include \"mid/Mid.h\"|mid/inner/ (inner) may not use mid/ (mid)"
    "mid/Mid.cpp|#include \"inner/Inner.h\"|mid/ (mid) may not use mid/inner/ (inner)"
    "side/Side.cpp|#  include \"../top/Top.h\"|side/ (side) may not use top/ (top)"
    "base/Base.h|#include \"tool/Tool.h\"|tool/Tool.h belongs to no library")
foreach(_case IN LISTS _cases)
    string(REPLACE "|" ";" _case "${_case}")
    list(GET _case 0 _file)
    list(GET _case 1 _line)
    file(APPEND "${WORK}/src/${_file}" "${_line}\n")
endforeach()

build(_rc _out)
expect("the build passes with includes against the layers" NOT _rc EQUAL 0)
foreach(_case IN LISTS _cases)
    string(REPLACE "|" ";" _case "${_case}")
    list(GET _case 0 _file)
    list(GET _case 1 _line)
    list(GET _case 2 _why)
    file(STRINGS "${FIXTURE}/${_file}" _lines)
    list(LENGTH _lines _number)
    math(EXPR _number "${_number} + 1")
    string(REGEX REPLACE "^# *include " "" _include "${_line}")
    set(_message "${_file}:${_number}: error: #include ${_include}: ${_why}")
    string(FIND "${_out}" "${_message}" _at)
    expect("no message \"${_message}\" in:\n${_out}" _at GREATER -1)
endforeach()
string(REGEX MATCHALL ": error: #include" _reported "${_out}")
list(LENGTH _reported _reported)
list(LENGTH _cases _injected)
expect("${_reported} includes reported, ${_injected} added:\n${_out}" _reported EQUAL _injected)

# Taking them back passes again: the check reruns on the changed files.
file(COPY "${FIXTURE}/" DESTINATION "${WORK}/src")
foreach(_case IN LISTS _cases)
    string(REPLACE "|" ";" _case "${_case}")
    list(GET _case 0 _file)
    file(TOUCH "${WORK}/src/${_file}")
endforeach()
build(_rc _out)
expect("the check fails once the includes are gone:\n${_out}" _rc EQUAL 0)

if(_failures GREATER 0)
    message(FATAL_ERROR "${_failures} check(s) failed")
endif()
message(STATUS "layer check: table, clean build, ${_injected} includes against the layers reported")
