// The real qx and qxb programs driven through pipes and a terminal: prompt, echo, line
// editing, comments, arrows, Ctrl-C, Ctrl-Z, scripts and exit statuses.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tests/program_runner.h"
#include "tests/temp_dir.h"

namespace qx_test {
namespace {

class InterpreterE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = temp_.path();
    env_.cwd = dir_;
    env_.vars["QX_SCRIPT"] = dir_;
    env_.vars["QX_FILES"] = dir_;
    write("QX_START.DAT", "");
  }
  void write(const std::string& name, const std::string& text) {
    std::ofstream(dir_ + "/" + name, std::ios::binary) << text;
  }
  TempDir temp_{"qx-e2e"};
  std::string dir_;
  Environment env_;
};

TEST_F(InterpreterE2E, PipeTranscriptShowsEachLineOnceAfterItsPrompt) {
  for (const char* prog : {"qx", "qxb"}) {
    RunResult r = run_piped(prog, {}, "do 3 print %1f\nprint -x\n\nbeep ! remark\n", env_);
    EXPECT_EQ(r.out,
              "*do 3 print %1f\n31\n31\n31\n"
              "*print -x\nNumeric value expected.\n"
              "*\n"
              "*beep ! remark\n\a*")
        << prog;
    // End of input is Ctrl-Z: qx ends through shutdown (255), qxb with 0.
    EXPECT_EQ(r.status, std::string(prog) == "qx" ? 255 : 0) << prog;
  }
}

TEST_F(InterpreterE2E, StopEndsTheProgram) {
  EXPECT_EQ(run_piped("qx", {}, "stop\nprint 1\n", env_).status, 255);
  RunResult b = run_piped("qxb", {}, "beep stop beep\nprint 1\n", env_);
  EXPECT_EQ(b.status, 0);
  EXPECT_EQ(b.out, "*beep stop beep\n\a");
}

TEST_F(InterpreterE2E, OverlongConsoleLineIsDroppedAndTheRestReadOn) {
  std::string line = std::string(255, 'x') + "print 5\n";
  RunResult r = run_piped("qx", {}, line, env_);
  EXPECT_EQ(r.out, "*" + std::string(255, 'x') + "Input line too long.\n*print 5\n5\n*");
}

TEST_F(InterpreterE2E, ArrowKeysFromAPipeSwitchTheEchoAndPrompt) {
  // Right arrow (0, 0x4D): no prompt, no echo, parse errors dropped; print still prints.
  std::string keys =
      std::string("beep\0\x4D", 6) + "print 4\nprint -x\n" + std::string("\0\x4B", 2) + "print 6\n";
  RunResult r = run_piped("qx", {}, keys, env_);
  EXPECT_EQ(r.out, "*beep\a4\n\n*print 6\n6\n*");
}

TEST_F(InterpreterE2E, XeqScriptsFromTheCommandLine) {
  write("obs", "print 11\nbeep\n");
  {
    PtySession s("qx", {"-X", "obs"}, env_);
    ASSERT_TRUE(s.wait_for("*"));
    EXPECT_EQ(s.screen(), "print 11\r\n11\r\nbeep\r\n\a*");
  }
  RunResult missing = run_piped("qx", {"-x", "nothere"}, "", env_);
  EXPECT_EQ(missing.err, "Can't open " + dir_ + "\\nothere.\n");
  EXPECT_EQ(missing.out, "*");

  // qxb does not echo script lines unless the startup file asks for it.
  PtySession b("qxb", {"-X", "obs"}, env_);
  ASSERT_TRUE(b.wait_for("*"));
  EXPECT_EQ(b.screen(), "11\r\n\a*");
}

// At the end of piped or redirected input no key is waiting, so a script runs to its end
// and the main loop's next read ends the program. Bytes still waiting in the pipe are a
// key pressed: they hold the script and their line is thrown away; a Ctrl-Z byte among
// them ends the script.
TEST_F(InterpreterE2E, EndOfPipedInputLetsAScriptRunToItsEnd) {
  write("s1", "print 1\nprint 2\nprint 3\n");
  const std::string whole = "print 1\n1\nprint 2\n2\nprint 3\n3\n";
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string input, out;
  };
  const Case cases[] = {
      {"xeq from a pipe", {}, "xeq \"s1\"\n", "*xeq \"s1\"\n" + whole + "*"},
      {"-X with nothing piped", {"-X", "s1"}, "", whole + "*"},
      {"a waiting line is thrown away",
       {},
       "xeq \"s1\"\nprint 9\n",
       "*xeq \"s1\"\nprint 1\n1\nprint 9\nprint 2\n2\nprint 3\n3\n*"},
      {"a waiting Ctrl-Z ends the script",
       {},
       "xeq \"s1\"\n\x1aprint 9\n",
       "*xeq \"s1\"\nprint 1\n1\n*print 9\n9\n*"},
  };
  for (const Case& c : cases) {
    RunResult r = run_piped("qx", c.args, c.input, env_);
    EXPECT_EQ(r.out, c.out) << c.what;
    EXPECT_EQ(r.status, 255) << c.what;
  }
}

// A message is never cut: not a long path's end, nor the line end of a long echo.
TEST_F(InterpreterE2E, MessagesAreNeverCut) {
  // qxb with `display` echoes a script line as a message: a 254-character line keeps its
  // line end on the console and in the command log.
  const std::string line = "print 7" + std::string(247, ' ');
  ASSERT_EQ(line.size(), 254u);
  write("QX_START.DAT", "-display -log\n");
  write("long", line + "\nprint 8\n");
  env_.vars["QX_LOG"] = dir_;
  RunResult b = run_piped("qxb", {"-X", "long"}, "", env_);
  EXPECT_EQ(b.out, "-display -log\n" + line + "\n7\nprint 8\n8\n*");
  std::ifstream in(dir_ + "/QX_CMND.LOG");
  std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(log.find("\n" + line + "\n" + line + "\nprint 8\nprint 8\n"), std::string::npos) << log;

  // The daily data file's message names the whole path, however long.
  const std::string files = dir_ + "/" + std::string(240, 'd');
  env_.vars["QX_FILES"] = files;
  RunResult q = run_piped("qx", {}, "", env_);
  EXPECT_EQ(q.status, 255);
  EXPECT_EQ(q.out, "Unable to open file " + files + "\\QX_DATA.DAT. (disk full ?)\n");
}

TEST_F(InterpreterE2E, CommandLineErrorsPrintTheUsage) {
  const std::string usage =
      "\nUsage: QX [-Start filename1] [-Xeq filename2]\n\n"
      "  where: '-Start filename1\tName of QX start/config file.\n"
      "         '-Xeq   filename2    Name of script file to execute.\n";
  for (std::vector<std::string> args :
       {std::vector<std::string>{"-x"}, {"-q", "a"}, {"night.dat"}, {"-"}}) {
    RunResult r = run_piped("qx", args, "", env_);
    EXPECT_EQ(r.status, 1) << args[0];
    EXPECT_EQ(r.out, usage) << args[0];
  }
}

TEST_F(InterpreterE2E, SimulatorSettingsAreChecked) {
  write("sim.txt", "clock.start = 2026-01-02 03:04:05\n# fine so far\nclock.speed = 2\n");
  env_.vars["QX_SIM"] = dir_ + "/sim.txt";
  RunResult r = run_piped("qx", {}, "", env_);
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.out, "QX_SIM file '" + dir_ + "/sim.txt' line 3: unknown key 'clock.speed'\n");

  write("sim.txt", "clock.start = 2026-02-30 03:04:05\n");
  r = run_piped("qx", {}, "", env_);
  EXPECT_EQ(r.status, 255);
  EXPECT_NE(r.out.find("line 1: bad value '2026-02-30 03:04:05' for clock.start"),
            std::string::npos)
      << r.out;
}

TEST_F(InterpreterE2E, TerminalPromptEchoAndLineEditing) {
  PtySession s("qx", {}, env_);
  ASSERT_TRUE(s.wait_for("*"));
  s.type("prinx\x7ft 3\r");  // the erase key removes the x
  ASSERT_TRUE(s.wait_for("3\r\n*")) << s.screen();
  EXPECT_NE(s.screen().find("prinx\b \bt 3\r\n3\r\n"), std::string::npos) << s.screen();
  s.type("\x7f\x7fprint 8 ! comment\r");  // backspace at the line start does nothing
  ASSERT_TRUE(s.wait_for("8\r\n*")) << s.screen();
  // The arrows: Right hides prompt and echo, Left brings them back.
  s.type("\x1b[Cprint 4\r");
  ASSERT_TRUE(s.wait_for("4\r\n")) << s.screen();
  s.type("\x1b[Dprint 6\r");
  ASSERT_TRUE(s.wait_for("*print 6\r\n6\r\n*")) << s.screen();
  EXPECT_EQ(s.screen().find("print 4"), std::string::npos) << s.screen();
  s.type("\x1a");  // Ctrl-Z ends the program
  EXPECT_EQ(s.wait_exit(), 255);
}

TEST_F(InterpreterE2E, CtrlCStopsALoopAndTheNextPromptComes) {
  for (const char* prog : {"qx", "qxb"}) {
    PtySession s(prog, {}, env_);
    ASSERT_TRUE(s.wait_for("*"));
    s.type("do 1000 { beep sleep 1 }\r");
    ASSERT_TRUE(s.wait_for("\a")) << s.screen();
    s.type("\x03");
    ASSERT_TRUE(s.wait_for("\a*")) << s.screen();
    EXPECT_LT(std::count(s.screen().begin(), s.screen().end(), '\a'), 10);
    s.type("print 1\r");
    ASSERT_TRUE(s.wait_for("print 1\r\n1\r\n*")) << s.screen();
    s.type("\x1a");
    EXPECT_EQ(s.wait_exit(), std::string(prog) == "qx" ? 255 : 0);
  }
}

TEST_F(InterpreterE2E, TerminalIsInItsNormalModeForChildProgramsAndCtrlZIsAKey) {
  PtySession s("qx", {}, env_);
  ASSERT_TRUE(s.wait_for("*"));
  s.type("sys \"stty -a > modes.txt\" print 1\r");
  ASSERT_TRUE(s.wait_for("1\r\n*")) << s.screen();
  std::ifstream in(dir_ + "/modes.txt");
  std::string modes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(modes.find(" icanon"), std::string::npos) << modes;
  EXPECT_NE(modes.find(" echo "), std::string::npos) << modes;
  s.type("\x1a");
  EXPECT_EQ(s.wait_exit(), 255);
}

}  // namespace
}  // namespace qx_test
