// The main of every test executable that has none of its own; the environment was settled
// before it (TestEnvironment.h).
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
