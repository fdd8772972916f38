# Installs a build into a scratch prefix and checks what lands there: exactly the expected
# files, a pkg-config file that leads to them, and C programs built from them alone (on the shared
# and on the static library) that run.
#
#   cmake -DBUILD_DIR=DIR -DPREFIX=DIR -DLIBDIR=lib -DEXPECTED="a|b|..." -DC_COMPILER=CC
#         -DCONSUMER=FILE.c [-DEMULATOR="prog|arg|..."] -P check_install.cmake
foreach(var BUILD_DIR PREFIX LIBDIR EXPECTED C_COMPILER CONSUMER)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "check_install: ${var} is not set")
    endif()
endforeach()
string(REPLACE "|" ";" EXPECTED "${EXPECTED}")
string(REPLACE "|" ";" EMULATOR "${EMULATOR}")

file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "install failed (${rc}):\n${out}")
endif()

file(GLOB_RECURSE found LIST_DIRECTORIES false RELATIVE "${PREFIX}" "${PREFIX}/*")
list(SORT found)
list(SORT EXPECTED)
if(NOT found STREQUAL EXPECTED)
    set(missing ${EXPECTED})
    list(REMOVE_ITEM missing ${found})
    set(extra ${found})
    list(REMOVE_ITEM extra ${EXPECTED})
    message(FATAL_ERROR "installed files differ\n  missing: ${missing}\n  unexpected: ${extra}")
endif()
message(STATUS "installed: ${found}")

find_program(PKG_CONFIG NAMES pkg-config pkgconf REQUIRED)
set(ENV{PKG_CONFIG_LIBDIR} "")
set(ENV{PKG_CONFIG_PATH} "${PREFIX}/${LIBDIR}/pkgconfig")
# Linked against the shared library, then statically (pkg-config --static, -static): each
# program is built from the installed files alone and runs.
foreach(kind shared static)
    if(kind STREQUAL "static")
        set(static_flags --static)
        set(link_flags -static)
    else()
        set(static_flags)
        set(link_flags "-Wl,-rpath,${PREFIX}/${LIBDIR}")
    endif()
    execute_process(COMMAND "${PKG_CONFIG}" ${static_flags} --cflags --libs sysparam
                    RESULT_VARIABLE rc OUTPUT_VARIABLE flags ERROR_VARIABLE err
                    OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "pkg-config ${static_flags} sysparam failed: ${err}")
    endif()
    message(STATUS "pkg-config ${static_flags} sysparam: ${flags}")

    set(program "${PREFIX}-consumer-${kind}")
    separate_arguments(flags UNIX_COMMAND "${flags}")
    execute_process(COMMAND "${C_COMPILER}" -std=c99 -Wall -Werror "${CONSUMER}" ${flags}
                            ${link_flags} -o "${program}"
                    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "building against the installed ${kind} library failed:\n${out}")
    endif()
    execute_process(COMMAND ${EMULATOR} "${program}"
                    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    file(REMOVE "${program}")
    if(NOT rc EQUAL 0 OR NOT out MATCHES " 33 25fps\n$")
        message(FATAL_ERROR
            "program on the installed ${kind} library: status ${rc}, output '${out}' ${err}")
    endif()
    message(STATUS "program on the installed ${kind} library: ${out}")
endforeach()
