# cmake -DCOMPILER=... -DFLAGS=<lib.rsp> -DHEADER=h -DCONTROL=h [-DOWNER_FLAGS=<owner.rsp>]
#       -DWORK=folder -P include_check.cmake
#
# Passes only when a one-line source that includes HEADER, compiled with
# the library's own flags, is refused because the header is not found;
# when the same source including CONTROL, with the same flags, compiles, so that a broken command cannot
# pass as a refusal; and, given OWNER_FLAGS, when HEADER compiles for a
# library that may see it, so that a header renamed or gone cannot pass as
# one kept out.
file(MAKE_DIRECTORY ${WORK})

function(compile header flags result output)
  file(WRITE ${WORK}/source.cpp "#include \"${header}\"\n")
  execute_process(COMMAND ${COMPILER} @${flags} -fsyntax-only ${WORK}/source.cpp
    WORKING_DIRECTORY ${WORK} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  set(${result} ${status} PARENT_SCOPE)
  set(${output} "${out}" PARENT_SCOPE)
endfunction()

compile("${CONTROL}" ${FLAGS} status out)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the control \"${CONTROL}\" does not compile with ${FLAGS}:\n${out}")
endif()
if(OWNER_FLAGS)
  compile("${HEADER}" ${OWNER_FLAGS} status out)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "\"${HEADER}\" does not compile even with ${OWNER_FLAGS}, which may see it:\n${out}")
  endif()
endif()
compile("${HEADER}" ${FLAGS} status out)
string(REGEX REPLACE "([][.+*?()^$|\\])" "\\\\\\1" quoted "${HEADER}")
# GCC and clang say it each their own way.
set(refusal "${quoted}: No such file or directory|'${quoted}' file not found")
if(status EQUAL 0)
  message(FATAL_ERROR "\"${HEADER}\" compiles with ${FLAGS}: the library can see it")
endif()
if(NOT out MATCHES "${refusal}")
  message(FATAL_ERROR "\"${HEADER}\" fails with ${FLAGS}, but not as refused (${refusal}):\n${out}")
endif()
message(STATUS "\"${HEADER}\" refused: ${CMAKE_MATCH_0}")
