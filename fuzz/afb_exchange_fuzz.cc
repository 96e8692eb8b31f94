// Fuzz target: the auxiliary-board link (serial driver, protocol, commands, sensor sampling)
// against boards that answer arbitrary bytes. Both serial lines end in a scripted board:
// each byte the station sends draws its answer from the input (mostly one byte, sometimes
// a few or none, each after its own delay, some in a wrong line format), and between the
// commands the input may put stray bytes on the line. The commands themselves come from
// the input too. A board's silence and a late answer cost the station its reply time-out
// (seconds of machine time), so they are drawn now and then, not on every other byte; at
// the input's end every board answers at once.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "afb/afb_tables.h"
#include "afb/link_health.h"
#include "afb/serial.h"
#include "camera/cameras.h"
#include "fuzz/observed.h"
#include "fuzz/station_harness.h"
#include "interp/command_table.h"
#include "interp/interp_state.h"
#include "interp/parser.h"
#include "interp/symbols.h"
#include "platform/machine.h"
#include "sim/station_machine.h"
#include "sim/uart8250.h"
#include "station/idle.h"
#include "station/station_settings.h"
#include "station/temperature_log.h"

namespace {

// The input, read from the front; zeros once it is used up.
class ByteStream {
 public:
  void reset(const uint8_t* data, size_t size) { bytes_.assign(data, data + size), pos_ = 0; }
  bool empty() const { return pos_ >= bytes_.size(); }
  uint8_t next() { return empty() ? 0 : bytes_[pos_++]; }

 private:
  std::vector<uint8_t> bytes_;
  size_t pos_ = 0;
};

ByteStream g_input;  // empty once a run is over

// A line format the station's UART does not expect: its characters arrive garbled.
constexpr sim::LineFormat kWrongFormat{96, 0x03};  // 1200 baud, 8 data bits, 1 stop bit

// A delay byte: a prompt answer, 0 to 12.75 ms in 50 us steps (a character takes 1.15 ms
// on the line), but for the eight from kFirstLate: a late one, 0.4 to 3.2 s, across the
// station's reply time-out (1 s) and its wait for an answer still owed (2 s more). A late
// answer costs seconds of waiting, so it is one byte in 32, and away from the bytes a
// fuzzer writes most (0x00, 0xFF and small negatives).
constexpr uint8_t kFirstLate = 0x70;
platform::MicroTime delay_of(uint8_t byte) {
  const int late = byte - kFirstLate;
  return late >= 0 && late < 8 ? (late + 1) * platform::MicroTime{400'000}
                               : byte * platform::MicroTime{50};
}

// The bytes a board sends for one it receives, from an input byte: mostly one, sometimes
// two or three, and none (silence, which the station waits out) for one byte in 32.
int answer_count(uint8_t byte) {
  if ((byte & 0x1F) == 0x07) return 0;
  switch (byte & 0x0F) {
    case 0x04:
    case 0x0C:
      return 2;
    case 0x0E:
      return 3;
    default:
      return 1;
  }
}

// The far end of one serial line, answering from the input.
class ScriptedBoard : public sim::SerialEndpoint {
 public:
  void attach(sim::Uart8250& uart) {
    uart_ = &uart;
    uart.connect_line(this);
  }

  void line_receive(uint8_t, const sim::LineFormat&) override {
    send_some(answer_count(g_input.next()));
  }

  // `count` bytes from the input, each after its delay from the one before.
  void send_some(int count) {
    platform::Machine& m = platform::machine();
    platform::MicroTime at = m.clock.now();
    for (int i = 0; i < count; ++i) {
      at += delay_of(g_input.next());
      uint8_t byte = g_input.next();
      bool garbled = g_input.next() == 0xFF;
      m.events.schedule(at, [uart = uart_, byte, garbled] {
        uart->line_receive(byte, garbled ? kWrongFormat : sim::kLine9600_8N2);
      });
    }
  }

 private:
  sim::Uart8250* uart_ = nullptr;
};

// Like the input, they outlive the machine, which every run shares.
ScriptedBoard g_boards[2];

void wire_scripted_boards(sim::StationMachine& machine) {
  for (int n = 0; n < 2; ++n) g_boards[n].attach(*machine.uart[n]);
}

// The link as start-up leaves it: both cameras enabled with their defaults, calibrations
// for AFB IDs 0 and 1, nothing known of the links' health, the serial driver installed,
// camera 0 selected.
void start_link() {
  afb::reset_link_health();
  for (camera::CameraSlot& slot : camera::camera_slots) slot.misc.cam_enable = 3;
  for (int n : {1, 0}) {
    camera::select_camera(n);
    camera::set_record_defaults();
    camera::current.misc->afb_port = static_cast<uint8_t>(n + 1);
  }
  for (int16_t id : {0, 1}) {
    afb::afb_table[id] = {.id = id,
                          .tei_full = 500,
                          .tei_zero = -300,
                          .tee_full = 500,
                          .tee_zero = -300,
                          .td_full = 400,
                          .td_zero = -200,
                          .spare_full = 0,
                          .spare_zero = 0,
                          .tcf_full = 300,
                          .tcf_zero = -600,
                          .tfw_full = 500,
                          .tfw_zero = -300,
                          .plus5_scale = 2000,
                          .plus15_scale = 4000,
                          .minus15_scale = -4000};
  }
  afb::serial_install();
  camera::select_camera(1);
  camera::select_camera(0);
}

void run_line(const std::string& line) {
  interp::Symbol* vector[interp::kVectorSize];
  int count = 0;
  interp::run_state = interp::kRunning;
  interp::clear_line_symbols();
  if (interp::parse_line(line.c_str(), vector, &count)) return;
  interp::execute(vector);
}

constexpr const char* kStatements[] = {
    "sel 0",  "sel 1",   "camid", "rfw",    "tei",     "tee",  "td",    "tcf",  "tfw",
    "heater", "acpower", "plus5", "plus15", "minus15", "stat", "fstat", "afbx",
};
constexpr size_t kStatementCount = std::size(kStatements);

// One step of the input: a statement, a filter wheel move, stray bytes, a stretch of idle
// housekeeping (sensor sampling with the temperature log on) or time going by.
void run_step() {
  uint8_t op = g_input.next();
  size_t choice = op % (kStatementCount + 4);
  if (choice < kStatementCount) {
    run_line(kStatements[choice]);
  } else if (choice == kStatementCount) {
    run_line("sfw " + std::to_string(static_cast<int>(g_input.next() % 8) - 1));
  } else if (choice == kStatementCount + 1) {
    g_boards[g_input.next() & 1].send_some(1 + g_input.next() % 8);
  } else if (choice == kStatementCount + 2) {
    // Housekeeping alone uses the temperature log: it goes on at the first stretch, so
    // that the inputs without one make no file.
    if (!station::temperature_log_on())
      station::temperature_log_open(qx_fuzz::scratch_dir() + "QX_TEMP.LOG");
    for (int passes = 1 + g_input.next() % 4; passes > 0; --passes) station::idle_tasks();
  } else {
    platform::Machine& m = platform::machine();
    const platform::MicroTime end = m.clock.now() + delay_of(g_input.next());
    while (m.clock.now() < end) m.idle_jump();
  }
}

// What the link left in both cameras' records, for a replay to compare.
void observe_records() {
  for (const camera::CameraSlot& slot : camera::camera_slots) {
    // Eight bytes to a value: the digest takes the record in a few calls.
    const auto* bytes = reinterpret_cast<const uint8_t*>(&slot.misc);
    for (size_t i = 0; i < sizeof slot.misc; i += 8) {
      uint64_t word = 0;
      std::memcpy(&word, bytes + i, std::min<size_t>(8, sizeof slot.misc - i));
      qx_fuzz::observe(word);
    }
    qx_fuzz::observe(slot.afb_silent);
    qx_fuzz::observe(static_cast<uint64_t>(slot.afb_answer_owed_until));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qx_fuzz::StationRun run;
  run.program = size && (data[0] & 0x80) ? interp::Program::kQxb : interp::Program::kQx;
  // Boards and EMS are not needed here, and leaving them out keeps every run short.
  run.sim_settings =
      "at200.0.present = 0\nat200.1.present = 0\nems.present = 0\nvbe.memory_kb = 64\n";
  run.keys_end = false;  // no key at the console, ever: only the boards end a wait
  qx_fuzz::run_guarded(run, [&] {
    // The harness keeps the machine between runs and powers it on again; the scripted
    // boards take the auxiliary boards' place on the lines each time.
    wire_scripted_boards(qx_fuzz::build_machine(run));
    // The input is the boards' only from the machine's power-on on: no answer still due
    // from the last run may draw on it.
    g_input.reset(data, size);
    interp::register_commands();
    station::settings.sampling_interval = 1;
    station::settings.status_interval = 2;
    start_link();
    while (!g_input.empty()) run_step();
    observe_records();
  });
  g_input.reset(nullptr, 0);
  return 0;
}
