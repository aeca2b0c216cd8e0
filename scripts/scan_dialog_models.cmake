# Lists every dialog model of the logic: each definition of DialogName() with a body, and the name it
# returns. Run as cmake -DROOT=<source dir> -DDIRS=<folder;folder...> -DOUT=<file> -P this file.
# One line per definition: "<name> <file>"; a definition whose body is not a plain string literal
# return is written as "? <file>" so the reading test fails on it instead of skipping it.
cmake_minimum_required(VERSION 3.25)
if(NOT ROOT OR NOT DIRS OR NOT OUT)
  message(FATAL_ERROR "scan_dialog_models: ROOT, DIRS and OUT are required")
endif()
string(REPLACE "," ";" DIRS "${DIRS}")

set(ws "[ \t\r\n]*")
set(lines "")
set(found 0)
foreach(dir ${DIRS})
  file(GLOB_RECURSE files "${ROOT}/${dir}/*.h" "${ROOT}/${dir}/*.hpp" "${ROOT}/${dir}/*.cpp")
  list(SORT files)
  foreach(f ${files})
    file(READ "${f}" text)
    # CMake lists split on ';' and brackets confuse them: take them out of the text first.
    string(REPLACE ";" "@SEMI@" text "${text}")
    string(REPLACE "[" "@LB@" text "${text}")
    string(REPLACE "]" "@RB@" text "${text}")
    file(RELATIVE_PATH rel "${ROOT}" "${f}")
    # A definition: the signature, optional specifiers, then a body (a pure declaration ends in '@SEMI@').
    string(REGEX MATCHALL "DialogName\\(\\)${ws}const[^@{}]*{[^}]*}" bodies "${text}")
    foreach(b ${bodies})
      if(b MATCHES "{${ws}return${ws}\"([A-Za-z_][A-Za-z0-9_]*)\"${ws}@SEMI@${ws}}")
        string(APPEND lines "${CMAKE_MATCH_1} ${rel}\n")
      else()
        string(APPEND lines "? ${rel}\n")
      endif()
      math(EXPR found "${found} + 1")
    endforeach()
  endforeach()
endforeach()

if(found EQUAL 0)
  message(FATAL_ERROR "scan_dialog_models: no DialogName() definition found under ${ROOT} (${DIRS})")
endif()
file(WRITE "${OUT}" "${lines}")
