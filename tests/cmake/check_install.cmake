# cmake -DBUILD=<built project tree> -DWORK=<scratch dir> -DCONSUMER=<consumer source>
#       -DGENERATOR=<generator> -DC_COMPILER=<cc> -P check_install.cmake
# Installs the already built project tree into a fresh prefix (the libraries
# are not compiled a second time), then configures, builds and runs a small
# project that finds it with find_package(tandra), and runs its programs
# without LD_LIBRARY_PATH.
function(run)
  execute_process(COMMAND ${ARGV} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "failed (${rc}): ${ARGV}\n${out}\n${err}")
  endif()
  message(STATUS "${out}")
endfunction()

file(REMOVE_RECURSE ${WORK})
run(${CMAKE_COMMAND} --install ${BUILD} --prefix ${WORK}/prefix)
run(${CMAKE_COMMAND} -S ${CONSUMER} -B ${WORK}/build -G ${GENERATOR}
    -DCMAKE_C_COMPILER=${C_COMPILER} -DCMAKE_PREFIX_PATH=${WORK}/prefix)
run(${CMAKE_COMMAND} --build ${WORK}/build --parallel 2)
run(${WORK}/build/consumer)
run(${WORK}/build/consumer_static)
# only libtandra_ext's functions: libtandra is found through its run path
run(${CMAKE_COMMAND} -E env --unset=LD_LIBRARY_PATH ${WORK}/build/consumer_ext)
