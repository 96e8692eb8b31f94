// The auxiliary-board link through the real programs: command sequences against the
// board models, start-up with failing boards, and a board on a host serial device.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "afb/afb_codes.h"
#include "tests/program_runner.h"
#include "tests/temp_dir.h"

namespace {

// Runs qx and qxb as separate programs on scripted console input and simulator settings, then
// checks their exit status and the text they print. run_station() gathers both output streams into
// one string, which has() searches for exact pieces and count() for messages that carry a port
// number. Where the bytes on the wire matter too, a PtyBoard answers from its own thread over a
// pseudo-terminal and records what it receives.
struct StationRun {
  int status = -1;
  std::string out;
};

// Runs build/PROGRAM in a scratch directory with `input` on standard input and
// `settings` as its QX_SIM file; standard error follows standard output.
StationRun run_station(const char* program, const std::string& input, const std::string& settings) {
  qx_test::TempDir scratch("qx-afb");
  const std::string& dir = scratch.path();
  std::ofstream(dir + "/sim.txt") << settings;
  std::ofstream(dir + "/QX_START.DAT") << "";
  qx_test::Environment env{{{"QX_SIM", dir + "/sim.txt"}}, dir};
  for (const char* var : {"QX_LOG", "QX_IMAGE", "QX_SCRIPT", "QX_FILES"}) env.vars[var] = dir;
  qx_test::RunResult r = qx_test::run_piped(program, {}, input, env);
  // All of standard error comes after all of standard output, so the position of a piece says
  // nothing about timing between the two streams.
  return StationRun{r.status, r.out + r.err};
}

bool has(const std::string& out, const std::string& piece) {
  return out.find(piece) != std::string::npos;
}

// A message line with some port number between `head` and `tail`.
struct PortMessage {
  const char* head;
  const char* tail;
};
constexpr PortMessage kTimeOut{"(com_rcv) COM", " timeout."};
constexpr PortMessage kResetError{"(reset_afb) ERROR: AFB 0 on COM",
                                  " did not return correct 'reset' code."};

// Goes line by line, and a last line without a newline counts too.
size_t count(const std::string& out, const PortMessage& m) {
  size_t n = 0;
  size_t start = 0;
  while (start < out.size()) {
    size_t end = out.find('\n', start);
    if (end == std::string::npos) end = out.size();
    std::string line = out.substr(start, end - start);
    std::string head = m.head, tail = m.tail;
    // The line must be longer than head and tail together, so at least one character stands
    // between them, and the first non-digit after the head must be where the tail begins. In
    // "(com_rcv) COM3 timeout." the head takes 13 characters, the digit is at 13 and the tail
    // starts at 14 = 23 - 9.
    if (line.size() > head.size() + tail.size() && line.starts_with(head) && line.ends_with(tail) &&
        line.find_first_not_of("0123456789", head.size()) == line.size() - tail.size())
      ++n;
    start = end + 1;
  }
  return n;
}

// The heater answer 0x85 is printed by qx in decimal, 8 * 16 + 5 = 133. The two bad commands near
// the end must only print their errors: stat on camera 0 still shows wheel position 2, not the 4
// set on camera 1.
TEST(AfbLinkProgramTest, QxWorksBothBoardsFromTheConsole) {
  StationRun run = run_station("qx",
                               "camid\nsfw 2\nrfw\nheater\nacpower\nfstat\ntei\nplus5\n"
                               "sel 1\nsfw 4\nrfw\nsel 2\nsfw 7\nsel 0\nstat\nafbx\n",
                               "clock.virtual = 1\nafb.0.reply.0x09 = 0x85\n");
  EXPECT_EQ(run.status, 255);
  const std::string& out = run.out;
  // With position 0, rfind can match only at the very start, so any message before the first
  // prompt fails this.
  EXPECT_EQ(out.rfind("*camid\ncam 0  AFB ID:\t0\n", 0), 0u) << out;  // start-up was quiet
  for (const char* piece :
       {"*sfw 2\ncam 0: fw\t2 \n", "*rfw\ncam 0: fw\t2\n", "*heater\ncam 0 Heater: 133 \n",
        "*acpower\ncam 0 AC power: 1 \n", "*fstat\ncam 0 Fan Status: 1 \n", "*tei\ncam 0: tei\t",
        "*plus5\ncam 0 +5 V status: ", "*sel 1\n*sfw 4\ncam 1: fw\t4 \n", "*rfw\ncam 1: fw\t4\n",
        "*sel 2\nERROR: camera 2 does not exist \n",
        "*sfw 7\nERROR: Filter Wheel Number out of range 0..4\n",
        "MISC fields:             cam 0, controller 220 status:\n",
        "AFB id      =    0       filter wheel=    2       ems_handle  =",
        "tfw         =    0       heater      =  133       fan         =    1\n", "*afbx\n*"})
    EXPECT_TRUE(has(out, piece)) << piece << " in\n" << out;
  EXPECT_EQ(count(out, kTimeOut), 0u) << out;
}

// Camera 1's board never answers here, yet the only trace of it is the reset error. At the end of
// its input qxb exits with 0, where qx gives 255.
TEST(AfbLinkProgramTest, QxbPrintsStatusBytesInHexadecimalAndNoTimeOuts) {
  StationRun run = run_station("qxb", "heater\nsel 1\nheater\nstat\n",
                               "clock.virtual = 1\nafb.0.reply.0x09 = 0x85\nafb.1.silent = 1\n");
  EXPECT_EQ(run.status, 0);
  const std::string& out = run.out;
  EXPECT_EQ(out.rfind(kResetError.head, 0), 0u) << out;  // camera 1's board, at start-up
  EXPECT_EQ(count(out, kResetError), 1u) << out;
  EXPECT_TRUE(has(out, "*heater\ncam 0 Heater: 0x85 \n")) << out;
  // The heater command to the silent board leaves nothing between its own echo and the next
  // prompt.
  EXPECT_TRUE(has(out, "*sel 1\n*heater\n*stat\n")) << out;
  EXPECT_TRUE(has(out, "filter wheel=    0:\n")) << out;
  EXPECT_FALSE(has(out, "fan")) << out;
  EXPECT_EQ(count(out, kTimeOut), 0u) << out;
}

// A silent or late board gives both a time-out and a reset error; a board that answers in time
// with the wrong byte gives the reset error alone.
TEST(AfbLinkProgramTest, StartUpReportsEachBoardThatFailsItsReset) {
  struct Case {
    const char* settings;
    size_t time_outs, reset_errors;
  } cases[] = {
      {"afb.0.silent = 1\nafb.1.silent = 1\n", 2, 2},
      {"afb.1.reset_ack = 0x15\n", 0, 1},
      {"afb.0.late = 1\n", 1, 1},
  };
  for (const Case& c : cases) {
    StationRun run = run_station("qx", "", std::string("clock.virtual = 1\n") + c.settings);
    EXPECT_EQ(run.status, 255) << c.settings;
    // Keeps only what precedes the first '*', the prompt; without a prompt, find() returns npos
    // and the whole output is kept.
    std::string before_prompt = run.out.substr(0, run.out.find('*'));
    EXPECT_EQ(count(before_prompt, kTimeOut), c.time_outs) << c.settings << run.out;
    EXPECT_EQ(count(before_prompt, kResetError), c.reset_errors) << c.settings << run.out;
  }
}

TEST(AfbLinkProgramTest, ALateBoardsAnswersNeverLandInTheFieldsOfLaterCommands) {
  // Each status byte says which command it answers; the commands go back to back.
  StationRun run = run_station("qx", "sel 1 heater acpower fstat heater acpower fstat\nstat\n",
                               "clock.virtual = 1\nafb.1.late = 1\nafb.1.reply.0x09 = 0x51\n"
                               "afb.1.reply.0x0A = 0x52\nafb.1.reply.0x0E = 0x53\n");
  EXPECT_EQ(run.status, 255);
  const std::string& out = run.out;
  for (const char* stored : {"Heater: ", "AC power: ", "Fan Status: "})
    EXPECT_FALSE(has(out, stored)) << stored << " in\n" << out;
  EXPECT_TRUE(has(out, "cam 1, controller 230 status:")) << out;
  // Zero shows that no answer was stored; the heater byte 0x51 would have appeared as 81.
  EXPECT_TRUE(has(out, "heater      =    0       fan         =    0\n")) << out;
  EXPECT_EQ(count(out, kTimeOut), 7u) << out;  // the reset at start-up and the six commands
}

TEST(AfbLinkProgramTest, UnknownAndBadBoardSettingsStopTheStart) {
  for (const char* settings :
       {"afb.0.colour = 1\n", "afb.1.reply.0x2g = 1\n", "com.2.present = 1\n"}) {
    StationRun run = run_station("qx", "", settings);
    EXPECT_EQ(run.status, 255) << settings;
    EXPECT_TRUE(has(run.out, "QX_SIM file")) << run.out;
    // The prompt is a '*', so its absence shows that the program ended before taking commands.
    EXPECT_FALSE(has(run.out, "*")) << run.out;
  }
}

// A board on the far side of a pseudo-terminal, answering as a real one would.
class PtyBoard {
 public:
  PtyBoard() {
    char name[128];
    int slave;
    EXPECT_EQ(openpty(&master_, &slave, name, nullptr, nullptr), 0);
    // Only the master end is kept; the program under test opens the other end itself, through the
    // device name.
    close(slave);
    device_ = name;
    // Started last, because serve() uses master_ at once.
    thread_ = std::thread([this] { serve(); });
  }
  // The order matters: the thread is told to stop and joined before master_ is closed, so serve()
  // cannot use a closed descriptor.
  ~PtyBoard() {
    stop_ = true;
    thread_.join();
    close(master_);
  }
  const std::string& device() const { return device_; }
  std::vector<uint8_t> received() {
    std::lock_guard<std::mutex> lock(mutex_);
    return received_;
  }
  termios line_settings() {
    std::lock_guard<std::mutex> lock(mutex_);
    return settings_;
  }

 private:
  void serve() {
    while (!stop_) {
      pollfd p{master_, POLLIN, 0};
      // The 20 ms limit lets the loop notice stop_ when no bytes arrive. POLLIN is tested
      // separately because poll() also returns for a hang-up, as when the program closes its end.
      if (poll(&p, 1, 20) <= 0 || !(p.revents & POLLIN)) continue;
      uint8_t byte;
      if (read(master_, &byte, 1) != 1) continue;
      {
        // The byte is recorded before it is answered, so once the program has its answer,
        // received() already includes that command. The lock is released before the write.
        std::lock_guard<std::mutex> lock(mutex_);
        received_.push_back(byte);
        // Read along with each byte, while the program holds the line open, so the settings are
        // the ones it used for sending.
        tcgetattr(master_, &settings_);
      }
      uint8_t answer = answer_to(byte & afb::kCodeMask);
      EXPECT_EQ(write(master_, &answer, 1), 1);
    }
  }
  static uint8_t answer_to(uint8_t code) {
    switch (code) {
      case afb::kCodeReset:
        return afb::kResetAcknowledge;
      case afb::kCodeCamid:
        return 0x30;  // ID 0
      case afb::kCodeHeater:
        return 0x85;
      default:
        // A set-wheel code carries the position as its offset from kCodeSetWheel, and the board
        // answers with that position; any lower code not listed above gets 0.
        return code >= afb::kCodeSetWheel ? code - afb::kCodeSetWheel : 0;
    }
  }

  int master_ = -1;
  std::string device_;
  std::atomic<bool> stop_{false};
  // Guards received_ and settings_, which the serving thread writes while the test may read them.
  std::mutex mutex_;
  std::vector<uint8_t> received_;
  termios settings_{};
  std::thread thread_;
};

// Runs without clock.virtual, since a host serial device is refused on a virtual clock.
TEST(AfbLinkProgramTest, ABoardOnAHostSerialDeviceIsDrivenThroughTheBridge) {
  PtyBoard board;
  StationRun run =
      run_station("qx", "camid\nsfw 2\nheater\n", "com.0.device = " + board.device() + "\n");
  EXPECT_EQ(run.status, 255);
  EXPECT_EQ(run.out.rfind("*camid\ncam 0  AFB ID:\t0\n", 0), 0u) << run.out;
  EXPECT_TRUE(has(run.out, "*sfw 2\ncam 0: fw\t2 \n")) << run.out;
  EXPECT_TRUE(has(run.out, "*heater\ncam 0 Heater: 133 \n")) << run.out;
  // The first byte is the reset sent at start-up; the other three are one byte for each console
  // command, in order.
  EXPECT_EQ(board.received(), (std::vector<uint8_t>{0x73, 0x01, 0x22, 0x09}));
  termios t = board.line_settings();
  EXPECT_EQ(cfgetospeed(&t), B9600);
  // Eight data bits, two stop bits and no parity: PARENB is in the mask but not in the expected
  // value, so a line with parity fails.
  EXPECT_EQ(t.c_cflag & (CSIZE | CSTOPB | PARENB), static_cast<tcflag_t>(CS8 | CSTOPB));
}

TEST(AfbLinkProgramTest, AHostSerialDeviceOnAVirtualClockStopsTheStart) {
  PtyBoard board;
  StationRun run =
      run_station("qx", "camid\n", "clock.virtual = 1\ncom.0.device = " + board.device() + "\n");
  EXPECT_EQ(run.status, 255);
  EXPECT_TRUE(has(run.out, "line 2: bad value '" + board.device() +
                               "' for com.0.device: a host serial device needs the host clock, "
                               "not clock.virtual = 1\n"))
      << run.out;
  EXPECT_FALSE(has(run.out, "*")) << run.out;
  EXPECT_TRUE(board.received().empty());
}

}  // namespace
