# cmake -DPYTHON=<python> -DGENERATOR=<tools/gen_*.py> -DHEADER=<header>
#       -DWORK=<scratch dir> -P check_generated.cmake
# Runs a table generator on a copy of the header that holds its block and
# fails when the copy differs from the checked-in header: the block must be
# exactly what the generator writes.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
get_filename_component(name ${HEADER} NAME)
set(copy ${WORK}/${name})
configure_file(${HEADER} ${copy} COPYONLY)
execute_process(COMMAND ${PYTHON} ${GENERATOR} ${copy}
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${GENERATOR} failed:\n${out}${err}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${HEADER} ${copy} RESULT_VARIABLE differ)
if(NOT differ EQUAL 0)
  execute_process(COMMAND diff -u ${HEADER} ${copy} OUTPUT_VARIABLE d)
  message(FATAL_ERROR "the generated block of ${HEADER} is not what ${GENERATOR} writes; "
                      "run it to rewrite the block:\n${d}")
endif()
