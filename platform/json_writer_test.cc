// The JSON writer's escaping, commas and numbers.
#include "platform/json_writer.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

// Builds one document by chained calls and compares its whole text, so a misplaced comma anywhere
// fails it; it covers escaped bytes, an empty object inside an array, and infinity written as
// null.
TEST(JsonWriterTest, EscapesAndSeparates) {
  JsonWriter j;
  j.begin_object().key("a\"b").value("line\n\\\x01\xE9").key("list").begin_array();
  j.value(int64_t{-3})
      .value(0.5)
      .fixed(-2, 1)
      .value(true)
      .null()
      .begin_object()
      .end_object()
      .end_array();
  j.key("inf").value(1.0 / 0.0).end_object();
  EXPECT_EQ(j.text(),
            R"({"a\"b":"line\u000a\\\u0001\u00e9","list":[-3,0.5,-2.0,true,null,{}],"inf":null})");
}

}  // namespace
}  // namespace platform
