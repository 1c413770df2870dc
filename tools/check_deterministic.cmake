# Runs the data generator twice into fresh directories and fails unless
# both runs wrote the same files with the same bytes.
#   cmake -DGENERATOR=<exe> -DWORK=<scratch dir> -P check_deterministic.cmake
# With -DOTHER_CXX=<compiler> -DSOURCES=<a|b|...> the second run is made by
# the same sources built with that other compiler: the data must not depend
# on which compiler built the generator.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(generator_b ${GENERATOR})
if(OTHER_CXX)
  set(generator_b ${WORK}/gen_other)
  string(REPLACE "|" ";" SOURCES "${SOURCES}")
  list(GET SOURCES 0 first)
  get_filename_component(tools_dir ${first} DIRECTORY)
  execute_process(COMMAND ${OTHER_CXX} -std=c++17 -O2 -ffp-contract=off -I${tools_dir} ${SOURCES}
                          -o ${generator_b}
                  RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "building the generator with ${OTHER_CXX} failed: ${rc}")
  endif()
endif()
execute_process(COMMAND ${GENERATOR} ${WORK}/a RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "generator run a failed: ${rc}")
endif()
execute_process(COMMAND ${generator_b} ${WORK}/b RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "generator run b failed: ${rc}")
endif()
file(GLOB_RECURSE files_a RELATIVE ${WORK}/a ${WORK}/a/*)
file(GLOB_RECURSE files_b RELATIVE ${WORK}/b ${WORK}/b/*)
list(SORT files_a)
list(SORT files_b)
if(NOT files_a STREQUAL files_b)
  message(FATAL_ERROR "the two runs wrote different files:\n${files_a}\n${files_b}")
endif()
list(LENGTH files_a count)
if(count LESS 30)
  message(FATAL_ERROR "only ${count} files written")
endif()
foreach(f ${files_a})
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/a/${f} ${WORK}/b/${f}
                  RESULT_VARIABLE diff)
  if(NOT diff EQUAL 0)
    message(FATAL_ERROR "${f} differs between the two runs ${OTHER_CXX}")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK})
