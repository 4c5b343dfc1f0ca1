# Builds the header check of tests/header_checks/fixture in WORK: the headers
# that use what they do not include fail, the others pass.
#   cmake -DSOURCE=<library source> -DWORK=<scratch folder> -P check.cmake
file(REMOVE_RECURSE ${WORK})
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${SOURCE}/tests/header_checks/fixture -B ${WORK} -G Ninja
    -DMIVORA_SOURCE=${SOURCE}
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "configuring the fixture failed:\n${output}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK} -- -k 0
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(status EQUAL 0)
  message(FATAL_ERROR "the check passed headers that use what they do not include:\n${output}")
endif()
set(objects ${WORK}/CMakeFiles/check_fixture.dir/header_checks/a)
foreach(expected IN ITEMS "UsesBase.h:[0-9]+:[0-9]+: error: unknown type name 'Base'"
    "UsesQt.h:[0-9]+:[0-9]+: error: unknown type name 'QObject'")
  if(NOT output MATCHES "${expected}")
    message(FATAL_ERROR "no error matching \"${expected}\":\n${output}")
  endif()
endforeach()
foreach(good IN ITEMS Base Good)
  if(NOT EXISTS ${objects}/${good}.cpp.o OR output MATCHES "/a/${good}\\.h:[0-9]+")
    message(FATAL_ERROR "${good}.h did not pass:\n${output}")
  endif()
endforeach()
message("header check ok: two faults found, two headers passed")
