# Prints the size of a program as it would ship, stripped, and fails when it exceeds a budget.
# The build keeps its symbols: a stripped copy is measured.
#
#   cmake -DSTRIP=strip -DPROGRAM=path -DOUT_DIR=dir [-DBUDGET_KIB=n] -P SizeReport.cmake
foreach(var STRIP PROGRAM OUT_DIR)
    if(NOT DEFINED ${var} OR "${${var}}" STREQUAL "")
        message(FATAL_ERROR "size report: ${var} is not set")
    endif()
endforeach()

get_filename_component(name "${PROGRAM}" NAME)
file(MAKE_DIRECTORY "${OUT_DIR}")
set(copy "${OUT_DIR}/${name}")
execute_process(COMMAND "${STRIP}" --strip-all -o "${copy}" "${PROGRAM}"
                RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "size report: ${STRIP} failed on ${name}: ${err}")
endif()
file(SIZE "${PROGRAM}" unstripped)
file(SIZE "${copy}" stripped)
math(EXPR kib "(${stripped} + 1023) / 1024")

set(line "${name}: ${stripped} bytes stripped (${kib} KiB; ${unstripped} bytes with symbols)")
if(DEFINED BUDGET_KIB AND BUDGET_KIB GREATER 0)
    string(APPEND line ", budget ${BUDGET_KIB} KiB")
    math(EXPR budget "${BUDGET_KIB} * 1024")
    if(stripped GREATER budget)
        message(FATAL_ERROR "size report: ${line}: over budget")
    endif()
endif()
message(STATUS "size report: ${line}")
