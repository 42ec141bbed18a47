#include <gtest/gtest.h>

#include "frame.h"

TEST(Frame, RoundTrip) {
    std::vector<std::uint8_t> bytes;
    const std::uint8_t p[] = {1, 2, 3};
    kvproto::encode(kvproto::CmdPing, 7, p, 3, bytes);
    kvproto::Decoder d;
    std::vector<kvproto::Frame> out;
    d.feed(bytes.data(), bytes.size(), out);
    ASSERT_EQ(out.size(), 1u);
}
