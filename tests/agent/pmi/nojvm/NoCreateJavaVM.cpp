// A shared library in the place of the JVM's that lacks its creation function.
extern "C" int zevNotAJavaVM() { return 0; }
