// Settings file: syntax, typed values, unknown keys, and the clock keys.
#include "platform/settings.h"

#include <gtest/gtest.h>

#include "platform/machine.h"
#include "sim/station_machine.h"

namespace platform {
namespace {

TEST(SettingsTest, ValuesCommentsAndNumbers) {
  Settings s;
  // Covers a full-line comment, one after a value, an indented key, a blank line and a space
  // inside a value.
  ASSERT_TRUE(s.load_text("# header\n a.b = 0x1F  # hex\nname = North Ridge\n\nneg = -12\n", "f"));
  EXPECT_EQ(s.get_int("a.b", 0, 0, 100), 31);
  EXPECT_EQ(s.get_string("name", ""), "North Ridge");
  EXPECT_EQ(s.get_int("neg", 0, -20, 0), -12);
  EXPECT_EQ(s.get_int("absent", 7, 0, 10), 7);
  // Passes only because the three keys in the text were read above; asking for an absent key
  // leaves no error.
  EXPECT_EQ(s.check(), std::nullopt);
}

TEST(SettingsTest, ProblemsNameTheFileAndLine) {
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"x = 1\ny = 2\n", "QX_SIM file 'f' line 1: unknown key 'x'"},
      {"n = 12x\n", "QX_SIM file 'f' line 1: bad value '12x' for n (a number from 0 to 9)"},
      {"\nn = 10\n", "QX_SIM file 'f' line 2: bad value '10' for n (a number from 0 to 9)"},
      {"just words\n", "QX_SIM file 'f' line 1: expected 'key = value'"},
      {"n = 1\nn = 2\n", "QX_SIM file 'f' line 2: 'n' is set twice"},
  };
  for (const Case& c : cases) {
    Settings s;
    // The result is ignored because some of the texts fail to load. The getters still run
    // afterwards, showing that the load error is the one check() keeps.
    s.load_text(c.text, "f");
    // Reading n and y but never x makes x the unknown key of the first case. The range 0 to 9 is
    // what rejects 10.
    s.get_int("n", 0, 0, 9);
    s.get_int("y", 0, 0, 9);
    EXPECT_EQ(s.check().value_or(""), c.message) << c.text;
  }
}

TEST(SettingsTest, ChoicesAndPrefixes) {
  Settings s;
  ASSERT_TRUE(s.load_text("mode = hang\nr.0x09 = 1\nr.0x2B = 2\n", "f"));
  EXPECT_EQ(s.get_choice("mode", 0, {"ok", "hang"}), 1);
  // The keys come back whole, prefix included, and the hexadecimal part is plain text here.
  EXPECT_EQ(s.keys_with_prefix("r."), (std::vector<std::string>{"r.0x09", "r.0x2B"}));
}

TEST(SettingsTest, ClockStartAndVirtualClock) {
  Settings s;
  ASSERT_TRUE(s.load_text("clock.start = 2026-03-15 23:59:58\nclock.virtual = 1\n", "f"));
  ASSERT_EQ(sim::build_station_machine(s).problem, "");
  Machine& m = machine();
  EXPECT_TRUE(m.clock.is_virtual());
  CivilTime t = to_civil(m.clock.now());
  EXPECT_EQ(t.year, 2026);
  EXPECT_EQ(t.month, 3);
  EXPECT_EQ(t.day, 15);
  EXPECT_EQ(t.day_of_week, 0);  // a Sunday
  EXPECT_EQ(t.second, 58);
  // The start is two seconds before midnight, so this step lands exactly on the next day, the
  // 16th. A virtual clock makes the result exact.
  m.clock.advance(2 * kMicrosPerSecond);
  EXPECT_EQ(to_civil(m.clock.now()).day, 16);

  // A host clock started at a set time runs on from there.
  Settings h;
  ASSERT_TRUE(h.load_text("clock.start = 2001-02-03 04:05:06\n", "f"));
  ASSERT_EQ(sim::build_station_machine(h).problem, "");
  // The machine is fetched again after the second build. Only year and hour are compared, because
  // this clock keeps running and the seconds may have moved on.
  CivilTime ht = to_civil(machine().clock.now());
  EXPECT_EQ(ht.year, 2001);
  EXPECT_EQ(ht.hour, 4);
  EXPECT_FALSE(machine().clock.is_virtual());
}

}  // namespace
}  // namespace platform
