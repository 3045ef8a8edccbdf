# Compiles a probe file with the core library's own compile command (from compile_commands.json)
# once per spelling of each header in Dear ImGui's folder: by its name, under imgui/,
# imgui/backends/ and backends/, and, for the headers that bring in imgui.h, by its real path.
# Each compile must stop on the guard's error. Two controls: the command compiles a probe
# without ImGui, and without the guard it compiles the spelling that once went through.
#
#   cmake -DCOMPILE_COMMANDS=<file> -DIMGUI_DIR=<dir> -DGUARD_DIR=<dir> -DWORK_DIR=<dir>
#         -P core_guard_check.cmake
cmake_minimum_required(VERSION 3.25)
set(guard_message "Dear ImGui belongs to src/gui")

file(READ ${COMPILE_COMMANDS} entries)
string(JSON count LENGTH "${entries}")
math(EXPR last "${count} - 1")
set(core_command "")
foreach(i RANGE ${last})
    string(JSON command GET "${entries}" ${i} command)
    if(command MATCHES "talvane_core\\.dir/")
        string(JSON directory GET "${entries}" ${i} directory)
        set(core_command "${command}")
        break()
    endif()
endforeach()
if(core_command STREQUAL "")
    message(FATAL_ERROR "no compile command of talvane_core in ${COMPILE_COMMANDS}")
endif()
# The same flags on a probe, checked only: "-o <object> -c <source>" becomes the probe's.
string(REGEX REPLACE " -o [^ ]+ -c [^ ]+$" "" core_flags "${core_command}")
separate_arguments(core_flags UNIX_COMMAND "${core_flags}")
set(unguarded_flags ${core_flags})
list(REMOVE_ITEM unguarded_flags "-I${GUARD_DIR}")
list(FILTER unguarded_flags EXCLUDE REGEX "^-DIMGUI_USER_CONFIG=")

file(MAKE_DIRECTORY ${WORK_DIR})
set(probe ${WORK_DIR}/probe.cpp)

# Compiles `#include <spelling>` (or a plain function for an empty spelling) with the flags;
# sets `outcome` to "compiles", "guarded" or the compiler's first other complaint.
function(compile_probe spelling flags)
    if(spelling STREQUAL "")
        file(WRITE ${probe} "int probe() { return 0; }\n")
    else()
        file(WRITE ${probe} "#include ${spelling}\nvoid probe() { ImGui::Begin(\"x\"); }\n")
    endif()
    execute_process(COMMAND ${flags} -fsyntax-only ${probe} WORKING_DIRECTORY ${directory}
        RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(status EQUAL 0)
        set(outcome "compiles" PARENT_SCOPE)
    elseif(out MATCHES "${guard_message}")
        set(outcome "guarded" PARENT_SCOPE)
    else()
        string(REGEX MATCH "[^\n]*error[^\n]*" first_error "${out}")
        set(outcome "${first_error}" PARENT_SCOPE)
    endif()
endfunction()

file(GLOB_RECURSE headers ${IMGUI_DIR}/*.h)
if(NOT headers)
    # CTest reports the test as skipped on this line.
    message(STATUS "no ImGui headers in ${IMGUI_DIR}: nothing to keep out")
    return()
endif()

compile_probe("" "${core_flags}")
if(NOT outcome STREQUAL "compiles")
    message(FATAL_ERROR "the core's command does not compile a plain probe: ${outcome}")
endif()
compile_probe("<imgui/imgui_freetype.h>" "${unguarded_flags}")
if(NOT outcome STREQUAL "compiles")
    message(FATAL_ERROR "without the guard the probe should compile: ${outcome}")
endif()

set(failures "")
set(tried 0)
foreach(path ${headers})
    get_filename_component(name ${path} NAME)
    set(spellings "<${name}>" "<imgui/${name}>" "<imgui/backends/${name}>" "<backends/${name}>")
    file(STRINGS ${path} brings_imgui REGEX "#include \"imgui\\.h\"")
    if(brings_imgui OR name STREQUAL "imgui.h")
        list(APPEND spellings "\"${path}\"")
    endif()
    foreach(spelling ${spellings})
        compile_probe("${spelling}" "${core_flags}")
        math(EXPR tried "${tried} + 1")
        if(NOT outcome STREQUAL "guarded")
            string(APPEND failures "  #include ${spelling}: ${outcome}\n")
        endif()
    endforeach()
endforeach()
if(NOT failures STREQUAL "")
    message(FATAL_ERROR "ImGui reaches the core through:\n${failures}")
endif()
message(STATUS "${tried} spellings of ImGui's headers stop on the guard")
