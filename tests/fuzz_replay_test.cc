// The fuzz targets bring the station and its models back to their start state between
// inputs: an input replayed after others in one process gives the same console output,
// files and values read back as when it runs alone, so every finding replays on its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/program_runner.h"
#include "tests/temp_dir.h"

namespace {

struct ReplayCase {
  const char* name;
  const char* target;
  std::vector<const char*> before;  // inputs that run first, changing what they can
  const char* input;                // the input compared
  // A run's host-time budget in ms; 0: the replay's own, which no input here reaches.
  int budget_ms = 0;
};

// An input of the target's corpus, or else one kept for the replay alone
// (tests/replay_inputs/TARGET/): the fuzzer should not spend its time on it.
std::string corpus_file(const std::string& target, const std::string& input) {
  const std::string source = QX_SOURCE_DIR;
  const std::string corpus = source + "/fuzz/corpus/" + target + "/" + input;
  if (std::filesystem::exists(corpus)) return corpus;
  return source + "/tests/replay_inputs/" + target + "/" + input;
}

// The replay's block for `input`: from its begin line to its end line.
std::string block_of(const std::string& out, const std::string& input) {
  const std::string begin = "== begin " + input + "\n";
  const size_t from = out.rfind(begin);
  const size_t end = out.find("== end " + input, from);
  if (from == std::string::npos || end == std::string::npos) return "";
  return out.substr(from, out.find('\n', end) + 1 - from);
}

class FuzzReplayTest : public ::testing::TestWithParam<ReplayCase> {};

TEST_P(FuzzReplayTest, InputAfterOthersGivesWhatItGivesAlone) {
  const ReplayCase& c = GetParam();
  qx_test::TempDir dir("qx-replay");
  qx_test::Environment env;
  env.vars["QX_FUZZ_SCRATCH"] = dir.path() + "/scratch";
  if (c.budget_ms) env.vars["QX_FUZZ_BUDGET_MS"] = std::to_string(c.budget_ms);
  const std::string program = std::string(c.target) + "_replay";
  const std::string input = corpus_file(c.target, c.input);

  const qx_test::RunResult alone = qx_test::run_piped(program, {input}, "", env);
  ASSERT_EQ(alone.status, 0) << alone.err;
  std::vector<std::string> args;
  for (const char* before : c.before) args.push_back(corpus_file(c.target, before));
  args.push_back(input);
  const qx_test::RunResult after = qx_test::run_piped(program, args, "", env);
  ASSERT_EQ(after.status, 0) << after.err;

  const std::string expected = block_of(alone.out, input);
  ASSERT_NE(expected, "") << alone.out;
  // The run did something to compare: output, files or values read back.
  EXPECT_TRUE(expected.find("\nfile ") != std::string::npos ||
              expected.find("observed cbf29ce484222325") == std::string::npos)
      << expected;
  EXPECT_EQ(block_of(after.out, input), expected);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Targets, FuzzReplayTest,
    ::testing::Values(
        ReplayCase{"interp_after_exposure", "interp", {"camera"}, "afb_commands"},
        ReplayCase{"interp_after_symbols_and_scripts", "interp", {"symbols", "scripts"}, "print_loops"},
        ReplayCase{"interp_qxb_after_qx", "interp", {"display", "waits"}, "qxb"},
        ReplayCase{"interp_exposure_after_exposure", "interp", {"camera"}, "camera"},
        // Every run of the command interpreter shares one machine, powered on again between
        // them: neither a run that the budget ended inside an event in the middle of an
        // exposure (the shutter open, the boards busy), nor a readout, nor the station
        // ending the program leave anything behind. The budget stops the endless exposure
        // (a replay input only: fuzzing from it, every run would spend the budget) long
        // before any other input would reach it.
        ReplayCase{"interp_exposure_after_budget_in_exposure", "interp", {"endless_exposure"}, "camera", 3000},
        ReplayCase{"interp_link_after_readout_and_budget", "interp", {"camera", "endless_exposure"}, "afb_commands", 3000},
        ReplayCase{"interp_display_after_program_end", "interp", {"camera", "stop"}, "display"},
        ReplayCase{"interp_sky_after_sky_and_readout", "interp", {"sky", "camera"}, "sky"},
        ReplayCase{"interp_readout_after_sky", "interp", {"sky"}, "camera"},
        ReplayCase{"interp_qxb_after_budget_and_program_end", "interp", {"endless_exposure", "stop"}, "qxb", 3000},
        // The screen monitor keeps its last pictures' PNGs over a power-on: a screen after
        // others, drawn before or not, is still written as it shows.
        ReplayCase{"interp_display_after_readout_and_display", "interp", {"display", "camera"}, "display"},
        ReplayCase{"interp_display_after_displays_and_sky", "interp", {"display", "sky", "display", "camera"}, "display"},
        ReplayCase{"startup_after_full", "startup_file", {"full", "afb_block"}, "log_default"},
        ReplayCase{"startup_after_errors", "startup_file", {"bad_filter", "prefixes"}, "camera_block"},
        // The scratch directory keeps a file that still holds what the next run wants:
        // one the station wrote into is made again.
        ReplayCase{"startup_after_log_into_itself", "startup_file", {"log_into_itself"}, "log_into_itself"},
        ReplayCase{"afb_after_garbled", "afb_exchange", {"garbled", "late"}, "stat"},
        ReplayCase{"afb_after_reset", "afb_exchange", {"reset", "noise_and_idle"}, "queries"},
        // The board link's machine is kept between runs and powered on again: neither
        // answers still on the line nor qxb's runs (garbled) and their pulses leave anything.
        ReplayCase{"afb_after_late_and_queries", "afb_exchange", {"late", "queries"}, "reset"},
        ReplayCase{"afb_qxb_after_qx", "afb_exchange", {"noise_and_idle", "stat"}, "garbled"},
        ReplayCase{"afb_qx_after_qxb", "afb_exchange", {"garbled", "reset"}, "noise_and_idle"},
        // Answers still due at a run's end go with the machine's power-on: they draw
        // nothing from the next input.
        ReplayCase{"afb_after_answers_due", "afb_exchange", {"answers_due_at_end"}, "after_answers_due"},
        ReplayCase{"board_after_hang", "at200_board", {"hang", "load_and_run"}, "readout"},
        ReplayCase{"board_after_readout", "at200_board", {"readout", "exposure"}, "small_region_readout"},
        ReplayCase{"board_after_control", "at200_board", {"control"}, "registers"},
        // The board target keeps one machine with a board per DSP fault and brings the
        // board it used back to power-on: wells lit and shifted, line sums, FIFO words,
        // a stored script and a stuck DSP leave nothing behind for the next run.
        ReplayCase{"board_open_shutter_after_readouts", "at200_board", {"readout", "small_region_readout", "long_pauses_over_conversions"}, "open_shutter_readout"},
        ReplayCase{"board_readout_after_open_shutter", "at200_board", {"open_shutter_readout", "exposure"}, "readout"},
        ReplayCase{"board_hang_after_hang_and_readout", "at200_board", {"hang", "readout"}, "hang"},
        ReplayCase{"board_registers_after_load", "at200_board", {"load_and_run", "open_shutter_readout"}, "registers"},
        // A script the DSP had looked ahead through past the run's end leaves no look-ahead
        // behind: the next run's script ends, and wakes the machine, where it would alone.
        ReplayCase{"board_exposure_after_look_ahead", "at200_board", {"long_pauses_over_conversions", "load_and_run"}, "exposure"},
        ReplayCase{"lzw_expand_after_garbage", "lzw_expand", {"widening", "garbage"}, "repeats"},
        ReplayCase{"lzw_roundtrip_after_resets", "lzw_roundtrip", {"noise_resets", "image_like"}, "text"},
        // The startup reader's runs share one machine, brought back to power-on between
        // them: clock, memory, BIOS, display adapter, disk settings.
        ReplayCase{"startup_shared_machine_after_full", "startup_file", {"long_line", "full", "crlf"}, "log_default"},
        ReplayCase{"startup_shared_machine_after_fatal", "startup_file", {"bad_number", "stop_words", "unknown"}, "full"},
        // The startup file stays between runs and is written again in place, cut to nothing
        // first: a longer one, or one the station logged into, leaves no byte behind.
        ReplayCase{"startup_refilled_after_longer", "startup_file", {"long_line"}, "dash"},
        ReplayCase{"startup_refilled_after_log_into_itself", "startup_file", {"log_into_itself"}, "camera_block"},
        // The harness keeps its scratch files open between runs and looks only at
        // their entries: a file that already holds the input, one the station logged into
        // twice over, and the interpreter's scripts and keys files after other keys.
        ReplayCase{"startup_kept_file_holding_the_input", "startup_file", {"full", "full"}, "full"},
        ReplayCase{"startup_kept_file_after_logs_into_it", "startup_file", {"log_into_itself", "crlf", "log_into_itself"}, "dash"},
        ReplayCase{"interp_kept_files_after_scripts_and_keys", "interp", {"scripts", "display", "scripts"}, "symbols"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });
// clang-format on

}  // namespace
