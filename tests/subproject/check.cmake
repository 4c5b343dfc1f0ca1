# Configures tests/subproject (the library as a host's subproject, no build
# type given) in WORK and checks the library's compile flags: optimised
# (Release) and without -Werror.
#   cmake -DSOURCE=<library source> -DWORK=<scratch folder> -P check.cmake
file(REMOVE_RECURSE ${WORK})
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${SOURCE}/tests/subproject -B ${WORK} -G Ninja -DMIVORA_SOURCE=${SOURCE}
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "configuring the host failed:\n${output}")
endif()
file(STRINGS ${WORK}/build.ninja lines)
set(in_library FALSE)
set(checked 0)
foreach(line IN LISTS lines)
  if(line MATCHES "^build mivora/src/CMakeFiles/MivoraChatSDK\\.dir/.*\\.cpp\\.o:")
    set(in_library TRUE)
  elseif(line MATCHES "^build ")
    set(in_library FALSE)
  elseif(in_library AND line MATCHES "^  FLAGS = (.*)")
    set(flags "${CMAKE_MATCH_1}")
    if(NOT flags MATCHES "-O3" OR NOT flags MATCHES "-DNDEBUG")
      message(FATAL_ERROR "not a Release build: ${flags}")
    endif()
    if(flags MATCHES "-Werror( |$)")
      message(FATAL_ERROR "warnings are errors in a host's build: ${flags}")
    endif()
    math(EXPR checked "${checked} + 1")
  endif()
endforeach()
if(checked EQUAL 0)
  message(FATAL_ERROR "no compile flags of the library found in ${WORK}/build.ninja")
endif()
message("subproject ok: ${checked} sources, Release, no -Werror")
