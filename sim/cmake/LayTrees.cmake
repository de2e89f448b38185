# Lays out the simulated installation trees in the build tree (cmake -P).
# In: SRC (sim source folder), DST (sim build folder), JVM (this machine's libjvm.so),
#     FAMILIES (tree names), BINDIRS (bin folders below a tree root that get the scripts),
#     JAVA (the java program) and ZEVPROF_DIR (libzevprof's folder) that servers' processes run with.
#
# Every tree is laid out twice: below DST/was, the build's own cell, which the demo and a
# person's agent run against (their runs leave the servers' state, a data collector's options
# and logs there), and below DST/laid, which nothing runs against: the tests copy their private
# cells from there, so that each starts as a fresh build's, whatever ran on the build before.
function(lay_trees base)
foreach(family ${FAMILIES})
  file(COPY ${SRC}/was/${family} DESTINATION ${base} PATTERN "*.in" EXCLUDE)
  # Files that name their own location (admin.config) are written with the tree's real path.
  set(WAS_HOME ${base}/${family})
  file(GLOB_RECURSE templates RELATIVE ${SRC}/was/${family} ${SRC}/was/${family}/*.in)
  foreach(t ${templates})
    string(REGEX REPLACE "\\.in$" "" out ${t})
    configure_file(${SRC}/was/${family}/${t} ${WAS_HOME}/${out} @ONLY)
  endforeach()
  set(lib ${base}/${family}/java/jre/lib/sparc)
  file(MAKE_DIRECTORY ${lib}/client)
  # Where the agent looks for the JVM library of each version; both are links to the real one.
  file(CREATE_LINK ${JVM} ${lib}/libjvm.so SYMBOLIC)
  file(CREATE_LINK ${JVM} ${lib}/client/libjvm.so SYMBOLIC)
  file(MAKE_DIRECTORY ${base}/${family}/logs)
endforeach()
# The command line a server's process starts with, one word per line (setupCmdLine.sh): the
# data-collector stand-in's JVM, small and quiet, with libzevprof and the stand-in's jar.
set(server_command "${JAVA}\n-Xms16m\n-Xmx64m\n-Xss512k\n-XX:+UseSerialGC\n-XX:-UsePerfData\n-XX:TieredStopAtLevel=1\n")
string(APPEND server_command "-Djava.library.path=${ZEVPROF_DIR}\n-cp\n${DST}/home/classes/zevcollector.jar\n")
foreach(bin ${BINDIRS})
  file(GLOB scripts ${SRC}/scripts/*.sh)
  file(COPY ${scripts} DESTINATION ${base}/${bin}
       FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                        WORLD_READ WORLD_EXECUTE)
  get_filename_component(root ${base}/${bin} DIRECTORY)
  if(ZEVPROF_DIR)
    file(WRITE ${root}/config/zevsim/server.command "${server_command}")
  endif()
endforeach()
endfunction()

lay_trees(${DST}/was)
lay_trees(${DST}/laid)
file(MAKE_DIRECTORY ${DST}/home/logs)
