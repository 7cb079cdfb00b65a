/*
 * A smoke test that identifies the emulated server, reads its version and sends a chunk size.
 */
#include "core/Maux.h"
#include "core/RS232.h"
#include "support/EmuLink.h"
#include <gtest/gtest.h>
TEST(MauxSmoke, Identify) {
    EmuLink link;
    ASSERT_TRUE(link.Link().IsOpen()) << link.Link().OpenFailText();
    EXPECT_EQ(IdentifyServer(), 0) << link.Emu().Log();
    int32_t v;
    std::string id;
    EXPECT_TRUE(TransferServerInfo(v, id)) << link.Emu().Log();
    EXPECT_EQ(v, 26);
    EXPECT_TRUE(SendChunkSize(1018));
}
