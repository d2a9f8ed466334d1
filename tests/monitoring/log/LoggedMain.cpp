// The log is switched on once per process from KELVOSTATUS_DEBUG, so these tests switch it on
// themselves before anything logs: they pass however they are started.

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    ::setenv("KELVOSTATUS_DEBUG", "1", 1);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
