// In-process station test fixture.
#include "tests/station_fixture.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "interp/command_table.h"
#include "interp/interp_state.h"
#include "interp/parser.h"
#include "interp/program.h"
#include "interp/report.h"
#include "interp/symbols.h"
#include "platform/console.h"
#include "platform/machine.h"
#include "station/directories.h"
#include "station/idle.h"
#include "station/startup.h"
#include "station/station_settings.h"

namespace qx_test {

namespace {
// Runs station code inside the test process by pointing its console at a pipe and two temporary
// files. SetUp resets the interpreter and station globals, builds a machine and registers the
// commands; typed keys go in through the pipe, and run_line bypasses it by parsing directly.
// Output is read back from a remembered offset, so each take returns only new text. TearDown
// returns the console and QX_SCREEN to the process's own.
std::string read_from(FILE* f, long& offset) {
  std::fflush(f);
  std::fseek(f, 0, SEEK_END);
  long end = std::ftell(f);
  std::string s(static_cast<size_t>(end - offset), '\0');
  std::fseek(f, offset, SEEK_SET);
  size_t got = std::fread(s.data(), 1, s.size(), f);
  s.resize(got);
  offset = end;
  // C requires a reposition between reading and writing the same stream, and being at the end
  // makes later output append.
  std::fseek(f, 0, SEEK_END);
  return s;
}
}  // namespace

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void StationTest::SetUp() {
  scratch_ = scratch_dir_.path() + "/";
  // Kept so TearDown can tell a variable to restore from one to unset.
  if (const char* screen = std::getenv("QX_SCREEN")) outer_screen_ = screen;
  setenv("QX_SCREEN", (scratch_ + "QX_SCREEN.PNG").c_str(), 1);
  ASSERT_EQ(pipe(input_), 0);
  out_ = std::tmpfile();
  err_ = std::tmpfile();
  platform::console().open(input_[0], out_, err_);
  interp::set_program(interp::Program::kQx);
  interp::run_state = interp::kRunning;
  interp::console_on = 1;
  interp::quiet_errors = 0;
  // These globals outlive a single test, so values left by an earlier one are replaced here.
  station::directories = station::Directories{};
  station::settings = station::StationSettings{};
  station::reset_idle_schedule();
  build_machine();
  interp::register_commands();
  station::connect_message_output();
}

void StationTest::TearDown() {
  close_input();
  if (input_[0] >= 0) close(input_[0]);
  std::fclose(out_);
  std::fclose(err_);
  platform::console().open(STDIN_FILENO, stdout, stderr);
  if (outer_screen_) {
    setenv("QX_SCREEN", outer_screen_->c_str(), 1);
  } else {
    unsetenv("QX_SCREEN");
  }
}

void StationTest::build_machine(const std::string& settings_text, const char* start) {
  platform::Settings settings;
  std::string text = "clock.virtual = 1\n" + settings_text;
  // This is a plain text search, so any mention of clock.start suppresses the default. Settings
  // text must end with a newline, or the added line would join its last one.
  if (settings_text.find("clock.start") == std::string::npos)
    text += std::string("clock.start = ") + start + "\n";
  ASSERT_TRUE(settings.load_text(text, "test settings"));
  sim::BuiltMachine built = sim::build_station_machine(settings);
  hardware_ = &built.machine;
  ASSERT_EQ(built.problem, "");
}

void StationTest::type_keys(const std::string& bytes) {
  // A write larger than the pipe's free space blocks until something reads the other end.
  ASSERT_EQ(write(input_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

void StationTest::close_input() {
  if (input_[1] >= 0) close(input_[1]);
  // The -1 makes a second close harmless, as when a test ends the input itself and TearDown calls
  // this again.
  input_[1] = -1;
}

std::string StationTest::run_line(const std::string& line) {
  interp::Symbol* vector[interp::kVectorSize];
  int count = 0;
  // An earlier line may have changed the run state, so each line starts as running. A parse error
  // returns before anything executes; an empty string means the line was parsed and executed.
  interp::run_state = interp::kRunning;
  interp::clear_line_symbols();
  if (const char* message = interp::parse_line(line.c_str(), vector, &count)) return message;
  interp::execute(vector);
  return "";
}

std::string StationTest::take_output() {
  // Flushed first so that text still held by the console reaches out_ before it is read.
  platform::con_flush();
  return read_from(out_, out_read_);
}

std::string StationTest::take_errors() { return read_from(err_, err_read_); }

void StationTest::write_file(const std::string& relative, const std::string& content) {
  std::filesystem::path p = scratch_ + relative;
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << content;
}

}  // namespace qx_test
