// Built-in statements run in-process: loops, blocks, print, stop, xeq, sys, sleep, pause.
#include "interp/builtins.h"

#include <gtest/gtest.h>

#include <string>

#include "interp/interp_state.h"
#include "station/date_time.h"
#include "station/directories.h"
#include "tests/station_fixture.h"

namespace interp {
namespace {

class BuiltinsTest : public qx_test::StationTest {};

int bells(const std::string& s) { return static_cast<int>(std::count(s.begin(), s.end(), '\a')); }

TEST_F(BuiltinsTest, LoopsAndBlocks) {
  struct Case {
    const char* line;
    int bells;
  } cases[] = {
      // clang-format off
      {"do 3 beep beep", 4},           {"do 3 { beep beep }", 6},
      {"do 0 beep", 1},                {"do -2 beep", 1},
      {"do 2 { beep { beep } beep }", 5}, {"do on beep", 1},
      {"begin beep beep end beep", 3}, {"do \"3\" beep", 1},
      {"do 3", 0},                     {"{ beep", 1},
      // clang-format on
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run_line(c.line), "") << c.line;
    EXPECT_EQ(bells(take_output()), c.bells) << c.line;
  }
}

TEST_F(BuiltinsTest, PrintAndVariableLoops) {
  struct Case {
    const char* line;
    const char* output;
  } cases[] = {
      {"do 3 print %1f", "31\n31\n31\n"},
      {"print -32768", "-32768\n"},
      {"print 65535", "-1\n"},
      {"print", "0\n"},
      {"print \"x\"", "0\n"},
      {"print on", "1\n"},
      {"print %ff", "255\n"},
      {"Print 5", ""},
      {"do i 1 5 print i", "1\n2\n3\n4\n5\n"},
      {"do i 3 1 print i", "3\n"},
      {"do i 1 3 do j 1 2 print j", "1\n2\n1\n2\n1\n2\n"},
      {"do i 1 3 beep print i", "\a\a\a4\n"},  // after a whole loop the variable is last + 1
      {"do i -2 -1 print i", "-2\n-1\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run_line(c.line), "") << c.line;
    EXPECT_EQ(take_output(), c.output) << c.line;
  }
}

TEST_F(BuiltinsTest, StopEndsTheRestOfTheLine) {
  EXPECT_EQ(run_line("beep stop beep"), "");
  EXPECT_EQ(run_state, kQuit);
  EXPECT_EQ(bells(take_output()), 1);
}

TEST_F(BuiltinsTest, XeqRunsAScriptFromTheScriptDirectory) {
  write_file("scripts/night.scr", "print 1 ! a remark\r\n! a comment line\nprint 2\x7f\n");
  station::directories.script = scratch() + "scripts\\";
  EXPECT_EQ(run_line("xeq \"night.scr\" print 3"), "");
  // Script lines are echoed without the '!' and followed by their output.
  EXPECT_EQ(take_output(), "print 1  a remark\n1\n a comment line\nprint 2\n2\n3\n");
  EXPECT_EQ(take_errors(), "");
}

TEST_F(BuiltinsTest, XeqFailuresStopTheLine) {
  station::directories.script = scratch();
  EXPECT_EQ(run_line("xeq nofile beep"), "");
  EXPECT_EQ(take_errors(), "Can't open " + scratch() + "nofile.\n");
  EXPECT_EQ(bells(take_output()), 0);
  EXPECT_EQ(run_state, kBreak);

  // The dot separates tokens: night.scr names the script "night".
  write_file("night", "beep\n");
  EXPECT_EQ(run_line("xeq night.scr"), "");
  EXPECT_EQ(bells(take_output()), 1);

  // A parse error stops the script and what follows it.
  write_file("bad", "beep\nprint -x\nbeep\n");
  EXPECT_EQ(run_line("xeq bad beep"), "");
  EXPECT_EQ(take_errors(), "Numeric value expected.\n");
  EXPECT_EQ(bells(take_output()), 1);

  // A line too long ends only this script; the caller's line goes on.
  write_file("long", "beep\n" + std::string(300, 'b') + "\nbeep\n");
  EXPECT_EQ(run_line("xeq long beep"), "");
  EXPECT_EQ(take_errors(), "Line in file " + scratch() + "long too long.\n");
  EXPECT_EQ(bells(take_output()), 2);
}

TEST_F(BuiltinsTest, AScriptThatCallsItselfStopsWhenScriptsNestTooDeep) {
  station::directories.script = scratch();
  write_file("self", "beep\nxeq self\nprint 1\n");
  EXPECT_EQ(run_line("xeq self beep"), "");
  // Twelve scripts run, the thirteenth cannot be opened, and that stops every caller.
  EXPECT_EQ(bells(take_output()), 12);
  EXPECT_EQ(take_errors(), "Can't open " + scratch() + "self.\n");
  EXPECT_EQ(run_state, kBreak);

  // The nesting is back to none: the next line runs scripts again.
  write_file("once", "beep\n");
  EXPECT_EQ(run_line("xeq once"), "");
  EXPECT_EQ(bells(take_output()), 1);
}

TEST_F(BuiltinsTest, XeqFindsAScriptWhateverTheLetterCase) {
  write_file("Scripts/OBS", "print 7\n");
  station::directories.script = scratch() + "scripts\\";
  EXPECT_EQ(run_line("xeq obs"), "");
  EXPECT_EQ(take_output(), "print 7\n7\n");
}

TEST_F(BuiltinsTest, ScriptSymbolsAccumulateUntilTheNextConsoleLine) {
  // The console line makes one symbol (the quoted name); the script may make 23 more.
  std::string script;
  for (int i = 0; i < 23; ++i) script += "v" + std::to_string(i) + "\n";
  script += "oneTooMany\n";
  write_file("s.q", script);
  station::directories.script = scratch();
  EXPECT_EQ(run_line("xeq \"s.q\""), "");
  EXPECT_EQ(take_errors(), "Symbol table full.\n");
}

TEST_F(BuiltinsTest, KeyWhileAScriptRunsThrowsALineAwayAndCtrlZEndsIt) {
  write_file("three", "print 1\nprint 2\nprint 3\n");
  station::directories.script = scratch();
  type_keys("print 99\n");
  EXPECT_EQ(run_line("xeq three"), "");
  EXPECT_EQ(take_output(), "print 1\n1\nprint 99\nprint 2\n2\nprint 3\n3\n");

  type_keys("\x1a");
  EXPECT_EQ(run_line("xeq three"), "");
  EXPECT_EQ(take_output(), "print 1\n1\n");

  // At the end of the input no key is waiting: the script runs to its end.
  close_input();
  EXPECT_EQ(run_line("xeq three"), "");
  EXPECT_EQ(take_output(), "print 1\n1\nprint 2\n2\nprint 3\n3\n");
}

TEST_F(BuiltinsTest, SysRunsTheCommandInterpreter) {
  std::string marker = scratch() + "ran";
  EXPECT_EQ(run_line("sys \"echo hello > " + marker + "\""), "");
  EXPECT_EQ(qx_test::read_file(marker), "hello\n");
  EXPECT_EQ(run_line("sys"), "");  // nothing to run
}

TEST_F(BuiltinsTest, SleepWaitsOnTheMachineClockAndEndsAtMidnight) {
  build_machine("", "2026-03-15 21:30:00");
  EXPECT_EQ(run_line("sleep 5"), "");
  EXPECT_EQ(station::seconds_of_day(station::time_now), 21u * 3600 + 30 * 60 + 5);

  build_machine("", "2026-03-15 23:59:58");
  EXPECT_EQ(run_line("sleep 5"), "");
  EXPECT_EQ(station::seconds_of_day(station::time_now), 0u);
  EXPECT_EQ(station::date_now.day, 16);

  build_machine("", "2026-03-15 10:00:00");
  EXPECT_EQ(run_line("sleep -3"), "");
  EXPECT_EQ(station::seconds_of_day(station::time_now), 10u * 3600);
}

TEST_F(BuiltinsTest, PauseTakesBufferedLinesAndBreaksAtTheEndOfInput) {
  type_keys("ab\n");
  EXPECT_EQ(run_line("pause print 1"), "");
  EXPECT_EQ(take_output(), "ab\n1\n");  // the whole line is taken and echoed
  // The rest of the line ("b" and its end) waits for the next pauses; then the input ends.
  close_input();
  EXPECT_EQ(run_line("pause pause print 1 pause print 2"), "");
  EXPECT_EQ(run_state, kBreak);
  EXPECT_EQ(take_output(), "1\n");
}

}  // namespace
}  // namespace interp
