/*
 * Checks that GetProgramInfo reports the simulation's own file description, not the other
 * edition's, while giving that edition's version string.
 */
#include "core/FilesWin.h"

#include "Version.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(SimEditionInfo, ProgramInformationDescribesTheSimulation) {
    std::string line, description, version, copyright;
    GetProgramInfo(line, description, version, copyright);
    EXPECT_EQ(description, TOLLAK_FILE_DESCRIPTION);
    EXPECT_NE(description, SELVIK_FILE_DESCRIPTION);
    EXPECT_EQ(version, SELVIK_FILE_VERSION);
}

} // namespace
