# SPDX-License-Identifier: MIT
# cmake -DFILE=F -DBENCHMARK=NAME -P check_json.cmake: F is Google
# Benchmark's JSON output, and it holds a run of NAME with a positive time.
# CMake's own JSON parser reads it, so anything that is not JSON fails.
file(READ "${FILE}" text)
string(JSON count ERROR_VARIABLE problem LENGTH "${text}" benchmarks)
if(problem)
    message(FATAL_ERROR "${FILE} is not Google Benchmark's JSON: ${problem}")
endif()
set(found FALSE)
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
    string(JSON name GET "${text}" benchmarks ${i} name)
    string(JSON time GET "${text}" benchmarks ${i} real_time)
    if(name STREQUAL "${BENCHMARK}" AND time GREATER 0)
        set(found TRUE)
    endif()
endforeach()
if(NOT found)
    message(FATAL_ERROR "${FILE} has no run of ${BENCHMARK} with a time")
endif()
