# size-report: stripped sizes of the programs that go onto the camera, with the start-up tool
# held to a budget. Not part of the default build; ./run-tests runs it on the ARM build.
set(RUXA_SIZE_BUDGET_KIB 600 CACHE STRING "Largest stripped ruxactl in KiB (0: no limit)")

set(_ruxa_size_commands)
foreach(_program ruxactl sysparamctl)
    if(NOT TARGET ${_program})
        continue()
    endif()
    set(_budget 0)
    if(_program STREQUAL "ruxactl")
        set(_budget ${RUXA_SIZE_BUDGET_KIB})
    endif()
    list(APPEND _ruxa_size_commands
        COMMAND ${CMAKE_COMMAND} -DSTRIP=${CMAKE_STRIP} -DPROGRAM=$<TARGET_FILE:${_program}>
                -DOUT_DIR=${CMAKE_BINARY_DIR}/stripped -DBUDGET_KIB=${_budget}
                -P ${CMAKE_CURRENT_LIST_DIR}/SizeReport.cmake)
endforeach()
add_custom_target(size-report ${_ruxa_size_commands}
    COMMENT "Stripped sizes (${CMAKE_SYSTEM_PROCESSOR})"
    VERBATIM)
foreach(_program ruxactl sysparamctl)
    if(TARGET ${_program})
        add_dependencies(size-report ${_program})
    endif()
endforeach()
unset(_ruxa_size_commands)
unset(_program)
unset(_budget)
