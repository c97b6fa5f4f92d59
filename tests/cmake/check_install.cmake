# cmake -DSRC=<project source> -DWORK=<scratch dir> -DCONSUMER=<consumer source>
#       -DGENERATOR=<generator> -DC_COMPILER=<cc> -DCXX_COMPILER=<c++> -P check_install.cmake
# Builds the library alone (no tests, programs or Python module) in a fresh
# tree, installs it into a fresh prefix, then configures, builds and runs a
# small project that finds it with find_package(tandra), and runs its
# programs without LD_LIBRARY_PATH.
function(run)
  execute_process(COMMAND ${ARGV} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "failed (${rc}): ${ARGV}\n${out}\n${err}")
  endif()
  message(STATUS "${out}")
endfunction()

file(REMOVE_RECURSE ${WORK})
run(${CMAKE_COMMAND} -S ${SRC} -B ${WORK}/lib-build -G ${GENERATOR}
    -DCMAKE_C_COMPILER=${C_COMPILER} -DCMAKE_CXX_COMPILER=${CXX_COMPILER}
    -DTANDRA_BUILD_TESTS=OFF -DTANDRA_BUILD_APPS=OFF -DTANDRA_BUILD_PYTHON=OFF -DTANDRA_BUILD_BENCH=OFF)
run(${CMAKE_COMMAND} --build ${WORK}/lib-build --parallel 2)
run(${CMAKE_COMMAND} --install ${WORK}/lib-build --prefix ${WORK}/prefix)
run(${CMAKE_COMMAND} -S ${CONSUMER} -B ${WORK}/build -G ${GENERATOR}
    -DCMAKE_C_COMPILER=${C_COMPILER} -DCMAKE_PREFIX_PATH=${WORK}/prefix)
run(${CMAKE_COMMAND} --build ${WORK}/build --parallel 2)
run(${WORK}/build/consumer)
run(${WORK}/build/consumer_static)
# only libtandra_ext's functions: libtandra is found through its run path
run(${CMAKE_COMMAND} -E env --unset=LD_LIBRARY_PATH ${WORK}/build/consumer_ext)
