// The device library over a real pseudo-terminal to the emulator.
#include <QByteArray>
#include <gtest/gtest.h>

#include "kolvex.h"
#include "simfixture.h"

namespace {

// Reads out through KV3_Get(65) until a status other than 0; answers the bytes
// and puts the last item into last.
QByteArray readAll(int32_t h, int32_t& last) {
    QByteArray out;
    while (true) {
        last = KV3_Get(h, KV3_SEL_READNEXT);
        if ((last & 0xFF) != 0)
            return out;
        out.append(static_cast<char>((last >> 8) & 0xFF));
    }
}

class KolvexLib : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sim.started()) << sim.error().toStdString();
        h = KV3_Open(1);
        ASSERT_NE(h, 0);
        ASSERT_EQ(KV3_Connect(h), 0);
    }
    void TearDown() override {
        if (h)
            KV3_Close(h);
    }
    kvtest::SimFixture sim;
    int32_t h = 0;
};

TEST_F(KolvexLib, Smoke) {
    ASSERT_TRUE(sim.fillGenerated(6000));
    EXPECT_EQ(KV3_Get(h, KV3_SEL_REFRESH), 0);
    EXPECT_EQ(KV3_Get(h, KV3_SEL_MEMSIZE), 262144);
    EXPECT_EQ(KV3_Get(h, KV3_SEL_READSTART), 0);
    int32_t last = 0;
    const QByteArray got = readAll(h, last);
    EXPECT_EQ(last & 0xFF, 127);
    EXPECT_EQ(got, sim.memory());
    EXPECT_EQ(KV3_Stay(h), 0);
}

} // namespace
