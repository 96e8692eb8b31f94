// The server's own checks: which hosts are loopback, and the token comparison.
#include "qxweb/web_server.h"

#include <gtest/gtest.h>

namespace qxweb {
namespace {

// Checks the two free functions directly, with no server running: loopback hosts by name and by
// prefix, and tokens that differ in one letter, in length or by an embedded NUL.
TEST(WebServerTest, LoopbackHosts) {
  for (const char* host : {"127.0.0.1", "127.1.2.3", "localhost", "::1"})
    EXPECT_TRUE(is_loopback(host)) << host;
  for (const char* host : {"0.0.0.0", "192.168.1.5", "::", "128.0.0.1", "localhost.example"})
    EXPECT_FALSE(is_loopback(host)) << host;
}

TEST(WebServerTest, TokensEqualOnlyWhenWhollyTheSame) {
  EXPECT_TRUE(same_token("s3cret", "s3cret"));
  EXPECT_FALSE(same_token("s3cret", "s3creT"));
  EXPECT_FALSE(same_token("s3cret", "s3cre"));
  EXPECT_FALSE(same_token("s3cre", "s3cret"));
  EXPECT_FALSE(same_token("", "s3cret"));
  // The length of 8 keeps the NUL and the x, which a plain C string would lose.
  EXPECT_FALSE(same_token(std::string("s3cret\0x", 8), "s3cret"));
}

}  // namespace
}  // namespace qxweb
