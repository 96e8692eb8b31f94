// Fuzz target: arbitrary sequences of register accesses to the CCD controller board model
// (with its DSP, CCD and FIFO) on the port bus, with machine time going by between them.
// Besides single reads and writes the input can ask for the access sequences that the
// station's own register layer makes (a DSP program load, a host command, a word, a script
// word, one of the station's scripts for a region it chooses), so runs reach a booted DSP,
// its scripts and readouts too.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <iterator>

#include "camera/at200.h"
#include "camera/cameras.h"
#include "camera/dsp_programs.h"
#include "camera/operation_script.h"
#include "fuzz/observed.h"
#include "platform/console.h"
#include "platform/machine.h"
#include "platform/pc.h"
#include "sim/at200_board.h"
#include "sim/camera_head.h"
#include "sim/station_machine.h"

namespace {

constexpr uint16_t kBase = sim::StationMachine::kPorts.at200[0];
// A block read takes at most this many words (a FIFO and a half).
constexpr size_t kMaxBlock = 6144;

// The input, read from the front; zeros once it is used up.
class ByteStream {
 public:
  ByteStream(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool empty() const { return pos_ >= size_; }
  uint8_t next() { return empty() ? 0 : data_[pos_++]; }
  uint16_t next16() { return static_cast<uint16_t>(next() << 8 | next()); }
  uint32_t next24() { return uint32_t{next16()} << 8 | next(); }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

// Machine time an input may let pass in all: a whole frame's readout and an exposure fit,
// while a run of long pauses over a script that loops without end would take the host
// minutes (the DSP carries out every operation, and converts every word the FIFO keeps).
constexpr platform::MicroTime kMachineTimeBudget = 10'000'000;
platform::MicroTime g_run_end = 0;  // of the run under way

// Not counted for coverage (fuzz/coverage_ignore.txt): its loop makes an idle jump for every
// step of a script and tells the fuzzer nothing.
[[gnu::noinline]] void let_time_pass(platform::Machine& m, platform::MicroTime span) {
  const platform::MicroTime end = std::min(m.clock.now() + span, g_run_end);
  while (m.clock.now() < end) m.idle_jump();
}

// The words of a block read as one value to observe. Not counted for coverage either: a
// comparison traced per word told the fuzzer nothing and took a twenty-fifth of a run.
[[gnu::noinline]] uint64_t fold_block(const uint16_t* words, size_t count) {
  uint64_t folded = count;
  for (size_t n = 0; n < count; ++n) folded = folded * 0x9E3779B97F4A7C15ull + words[n];
  return folded;
}

// One of the scripts the station builds from the camera's records.
camera::Script station_script(ByteStream& in) {
  switch (in.next() % 4) {
    case 0:
      return camera::clear_script(in.next());
    case 1:
      return camera::shutter_script(in.next() & 1);
    case 2:
      return camera::exposure_script(in.next16());
    default:
      return camera::readout_script();
  }
}

void step(ByteStream& in, platform::Machine& m) {
  const uint8_t op = in.next();
  const uint16_t port = kBase + (op >> 4);  // the high nibble picks one of the 16 registers
  switch (op & 0x0F) {
    case 0:
    case 1:
      qx_fuzz::observe(platform::in8(port));
      break;
    case 2:
    case 3:
      platform::out8(port, in.next());
      break;
    case 4:
      qx_fuzz::observe(platform::in16(port));
      break;
    case 5: {  // the block's words observed as one value, folded here at a word's cost
      static uint16_t words[kMaxBlock];
      const size_t count = in.next16() % kMaxBlock + 1;
      platform::in16_block(port, words, count);
      qx_fuzz::observe(fold_block(words, count));
      break;
    }
    case 6:  // up to about 6.5 s
      let_time_pass(m, platform::MicroTime{in.next16()} * 100);
      break;
    case 7: {
      camera::DspProgram program = camera::dsp_program(in.next() % camera::kSpeedCodes);
      camera::dsp_load_program(program.bytes, program.size);
      break;
    }
    case 8:
      camera::dsp_host_command(in.next() & 0x1F);
      break;
    case 9:
      camera::dsp_write_word(in.next24());
      break;
    case 10:
      camera::dsp_write_op(in.next(), in.next16());
      break;
    case 11:
      if (camera::dsp_reply_waiting()) qx_fuzz::observe(camera::dsp_read_word());
      break;
    case 12:
      camera::fifo_reset();
      break;
    case 13:
      camera::load_script(station_script(in));
      break;
    case 14: {  // the region the readout script covers, binned as the set-up commands allow
      constexpr int16_t kBinning[] = {1, 2, 4, 8};
      camera::CAM_EXP& exp = *camera::current.exp;
      exp.corg = static_cast<int16_t>(in.next16());
      exp.rorg = static_cast<int16_t>(in.next16());
      exp.cols = static_cast<int16_t>(in.next16());
      exp.rows = static_cast<int16_t>(in.next16());
      exp.sbin = kBinning[in.next() % 4];
      exp.pbin = kBinning[in.next() % 4];
      break;
    }
    default:  // a burst of identical writes: a register hammered
      for (int n = in.next() % 32, value = in.next(); n > 0; --n)
        platform::out8(port, static_cast<uint8_t>(value));
      break;
  }
}

// The machine with a board of each DSP program fault, built once: every run picks one,
// and the board goes back to power-on at the run's end.
struct Rig {
  platform::Machine& machine;
  sim::At200Board* boards[2];  // DspFault::kNone, kHang
  sim::At200Board* attached = nullptr;
};

const platform::MicroTime kRunStart = platform::from_civil(2026, 3, 15, 21, 30, 0);

Rig& rig() {
  static Rig* made = [] {
    platform::Machine& m = platform::replace_machine();
    m.clock.use_virtual(kRunStart);
    const auto& head = m.own<sim::CameraHead>();
    auto board = [&](sim::DspFault fault) {
      return &m.own<sim::At200Board>(m, 0, head, sim::DspFaults{fault, 0});
    };
    return new Rig{m, {board(sim::DspFault::kNone), board(sim::DspFault::kHang)}};
  }();
  return *made;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FILE* nowhere = std::fopen("/dev/null", "w");
  platform::console().open(-1, nowhere, nowhere);  // the register layer's messages
  ByteStream in(data, size);
  Rig& r = rig();
  platform::Machine& m = r.machine;
  g_run_end = m.clock.now() + kMachineTimeBudget;
  sim::At200Board& board = *r.boards[in.next() & 1];
  if (r.attached != &board) {
    if (r.attached) m.bus.detach(r.attached);
    m.bus.attach(kBase, sim::At200Board::kPorts, &board);
    r.attached = &board;
  }
  camera::reset_camera_slots();
  camera::set_record_defaults();  // camera 0's, for the scripts the station builds
  camera::at200_base = kBase;
  while (!in.empty()) step(in, m);
  // Back to the run's start, the board as at power-on, before the next run: what the run
  // allocated beyond the storage the models keep is freed within it, so libFuzzer sees no
  // more allocations than frees and does not run the input again to look for a leak.
  m.clock.use_virtual(kRunStart);
  board.power_on_reset();
  return 0;
}
