# Checks what libzevprof exports and needs: its defined dynamic symbols must be exactly the
# 21 natives of the data collector, and it may need only the C and C++ runtime libraries.
cmake_minimum_required(VERSION 3.25)
# Run as: cmake -DLIB=<libzevprof.so> -DNM=<nm> -DREADELF=<readelf> -P CheckExports.cmake

set(natives
  BackgroundThread_getCurrentASIDNative
  BackgroundThread_getCurrentProcessIdNative
  BackgroundThread_getStartParms
  BackgroundThread_getCommandPromptParms
  BackgroundThread_getCurrentAddressSpaceName
  BackgroundThread_getCurrentAddressSpaceStartSTCKValue
  AgentConnection_createHexDumpString
  TransportableData_convertText
  Globals_writeToMVSConsoleNative
  Globals_getNativeLibraryBuildLevel
  Globals_testJavaCompatibleBuildLevel
  Globals_getWorkloadConfigurationFileNameFromProfiler
  Globals_getCurrentWorkingDirectoryNative
  Collector_initializeInternalTrace
  Collector_writeToInternalTraceNative
  Collector_getNumBytesFreeAtLastGC
  Collector_getTotalBytesAtLastGC
  InstrumentedMethodEntry_getMVSTCBAddress
  InstrumentedStack_registerWithProfilerNative
  InstrumentedStack_getCurrentThreadCPUTimeNative
  StaticConfigDataSampleSource_getEnvVars)
set(expected "")
foreach(n ${natives})
  list(APPEND expected Java_com_telvor_zev_workanalysis_${n})
endforeach()
list(SORT expected)

execute_process(COMMAND ${NM} -D --defined-only ${LIB}
  OUTPUT_VARIABLE out RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "nm failed on ${LIB}")
endif()
string(REPLACE "\n" ";" rows "${out}")
set(exported "")
foreach(row ${rows})
  # "<address> <type> <name>[@version]"
  if(row MATCHES "^[0-9a-fA-F]+ [A-Za-z] ([^@ ]+)")
    list(APPEND exported ${CMAKE_MATCH_1})
  endif()
endforeach()
list(SORT exported)
list(LENGTH exported count)
if(NOT exported STREQUAL expected)
  message(FATAL_ERROR "libzevprof exports ${count} symbols, not the 21 natives:\n${out}")
endif()

execute_process(COMMAND ${READELF} -d ${LIB} OUTPUT_VARIABLE dynamic RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "readelf failed on ${LIB}")
endif()
string(REGEX MATCHALL "Shared library: \\[[^]]+\\]" needed "${dynamic}")
set(allowed libc.so.6 libm.so.6 libstdc++.so.6 libgcc_s.so.1)
foreach(entry ${needed})
  string(REGEX REPLACE "Shared library: \\[([^]]+)\\]" "\\1" name "${entry}")
  if(NOT name IN_LIST allowed)
    message(FATAL_ERROR "libzevprof needs ${name}, beyond the C and C++ runtime")
  endif()
endforeach()
message(STATUS "libzevprof exports exactly the ${count} natives")
