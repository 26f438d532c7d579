# The names of the suite's cases are readable and the same at every run (ctest -R, test history):
# no parameterised case lists its value as bytes (a record without a PrintTo is printed as its
# bytes, pointers included, which change from run to run), and no ctest name carries gtest's print
# of the value after the case's own name.
#   cmake -DCTEST=<ctest> -DBUILD_DIR=<build folder> -DEXECUTABLES=<gtest executables, comma-separated>
#         -P check_names.cmake
string(REPLACE "," ";" EXECUTABLES "${EXECUTABLES}")
set(ENV{QT_QPA_PLATFORM} offscreen)
set(faults "")
foreach(exe IN LISTS EXECUTABLES)
  execute_process(COMMAND ${exe} --gtest_list_tests OUTPUT_VARIABLE listing RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    string(APPEND faults "${exe} --gtest_list_tests ended with ${rc}\n")
  endif()
  string(REGEX MATCHALL "[^\n]*GetParam\\(\\) = [0-9]+-byte object[^\n]*" bytes "${listing}")
  foreach(line IN LISTS bytes)
    string(APPEND faults "value printed as bytes: ${line}\n")
  endforeach()
endforeach()

execute_process(COMMAND ${CTEST} -N --test-dir ${BUILD_DIR} OUTPUT_VARIABLE names RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  string(APPEND faults "ctest -N ended with ${rc}\n")
endif()
string(REGEX MATCHALL "Test +#[0-9]+: [^\n]*#[^\n]*" printed "${names}")
foreach(line IN LISTS printed)
  string(APPEND faults "ctest name with a printed value: ${line}\n")
endforeach()
string(REGEX MATCHALL "Test +#[0-9]+: " all "${names}")
list(LENGTH all count)
if(count EQUAL 0)
  string(APPEND faults "ctest -N lists no test\n")
endif()

if(faults)
  message(FATAL_ERROR "${faults}")
endif()
message(STATUS "${count} test names, none with a value printed as bytes or after the name")
