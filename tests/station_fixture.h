// A test fixture that runs station code in-process: a fresh simulated machine on a
// virtual clock, the command table registered, the console reading from a pipe the test
// writes to and printing into files the test reads back, and the graphics screen's
// picture (QX_SCREEN) in the test's scratch directory.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>

#include "platform/clock.h"
#include "platform/settings.h"
#include "sim/station_machine.h"
#include "tests/temp_dir.h"

namespace qx_test {

class StationTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Rebuilds the machine from settings text (QX_SIM syntax); the virtual clock starts
  // at `start` unless the text sets clock.start.
  void build_machine(const std::string& settings_text = "",
                     const char* start = "2026-03-15 21:30:00");
  // The models of the machine built last.
  sim::StationMachine& hardware() const { return *hardware_; }

  // Keys for the console (as bytes from a pipe); close_input() makes the end of input.
  void type_keys(const std::string& bytes);
  void close_input();

  // Parses and executes one line as the main loop does; returns the parser's message.
  std::string run_line(const std::string& line);

  // Everything printed on standard output / standard error since the last call.
  std::string take_output();
  std::string take_errors();

  // A scratch directory for the test's files, with a trailing '/'.
  const std::string& scratch() const { return scratch_; }
  void write_file(const std::string& relative, const std::string& content);

 private:
  int input_[2] = {-1, -1};
  FILE* out_ = nullptr;
  FILE* err_ = nullptr;
  long out_read_ = 0, err_read_ = 0;
  TempDir scratch_dir_;
  std::string scratch_;
  std::optional<std::string> outer_screen_;  // QX_SCREEN as the test found it
  sim::StationMachine* hardware_ = nullptr;
};

// Reads a whole host file ("" when missing).
std::string read_file(const std::string& path);

}  // namespace qx_test
