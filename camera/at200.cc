// AT200 register accesses, DSP program load and FIFO transfer.
#include "camera/at200.h"

#include "camera/cameras.h"
#include "image/ems.h"
#include "interp/report.h"
#include "platform/machine_time.h"
#include "platform/pc.h"
#include "platform/steady_reads.h"

namespace camera {

namespace {

// Drives the AT200 through its I/O ports: status polls, host commands, three-byte words to and
// from the DSP, program load, and the copy of a readout from the FIFO into EMS pages. Register
// addresses come from port(), and waits for a status bit go through poll(), which gives up after a
// bound of machine time, so a silent board yields a failure instead of a hang. Words are written
// only after wait_txde() has seen the transmit register empty. fifo_to_ems() has to keep pace with
// the DSP, so it moves half-FIFO blocks and leaves single words for the end.
constexpr int kImagePhysicalPage = 3;
constexpr size_t kChunkWords = 2048;  // the FIFO's half-full mark
constexpr int kChunksPerPage = image::kEmsPageWords / kChunkWords;

// The base is added at each call, so a change of at200_base takes effect at the next access.
uint16_t port(uint16_t offset) { return static_cast<uint16_t>(at200_base + offset); }

// Polls register `offset` until done(value) holds; false once kDspPollBound of machine
// time has passed without it. On a simulated machine the reads that would find the
// register as it was pass in one go.
template <typename Done>
bool poll(uint16_t offset, Done done) {
  const platform::MicroTime deadline = platform::machine_time() + kDspPollBound;
  for (;;) {
    if (done(platform::in8(port(offset)))) return true;
    if (platform::machine_time() >= deadline) return false;
    platform::pass_steady_reads(port(offset), deadline);
  }
}

// HF2 alone means reading out; with HF3 also set the DSP is busy but this is false.
bool reading_out(uint8_t isr) { return (isr & (kIsrHf2 | kIsrHf3)) == kIsrHf2; }

// Waits for the DSP to take the last word written; reports on behalf of `routine` when
// it does not.
bool wait_txde(const char* routine) {
  if (poll(kIsr, [](uint8_t isr) { return (isr & kIsrTxde) != 0; })) return true;
  interp::report_msg(interp::kError, "(%s) AT200 at %X is not taking data from the host.\n",
                     routine, at200_base);
  return false;
}

// Callers must have waited for TXDE. Keep the order high, middle, low; dsp_read_word reads in the
// same order.
void write_three(uint8_t high, uint8_t middle, uint8_t low) {
  platform::out8(port(kTxHigh), high);
  platform::out8(port(kTxMiddle), middle);
  platform::out8(port(kTxLow), low);
}

void update_control(uint8_t clear, uint8_t set) {
  uint8_t value = platform::in8(port(kControl));
  // Bits are cleared before others are set, so a bit in both masks ends up set. With 0x05, clear
  // 0x01 and set 0x02 give 0x06.
  platform::out8(port(kControl), static_cast<uint8_t>((value & ~clear) | set));
}

}  // namespace

int dsp_host_command(int n) {
  // Does not wait: while an earlier command is pending it returns -1 and writes nothing.
  if (host_command_pending()) return -1;
  platform::out8(port(kCvr), static_cast<uint8_t>(n | kCvrPending));
  return 0;
}

bool dsp_write_word(uint32_t w) {
  if (!wait_txde("dsp_write_word")) return false;
  // Only the low 24 bits are sent: 0x123456 goes out as 0x12, 0x34, 0x56.
  write_three(static_cast<uint8_t>(w >> 16), static_cast<uint8_t>(w >> 8), static_cast<uint8_t>(w));
  return true;
}

bool dsp_write_op(uint8_t opcode, uint16_t argument) {
  if (!wait_txde("dsp_write_op")) return false;
  // The argument fills the upper 16 bits and the opcode the low byte: opcode 0x07 with argument
  // 0x1234 makes the word 0x123407.
  write_three(static_cast<uint8_t>(argument >> 8), static_cast<uint8_t>(argument), opcode);
  return true;
}

bool wait_dsp_idle() {
  return poll(kIsr, [](uint8_t isr) { return (isr & (kIsrHf2 | kIsrHf3)) == 0; });
}

void wait_dsp_quiet() {
  // HF3 alone may stay set. The result is dropped, so callers cannot tell a timeout from success.
  poll(kIsr, [](uint8_t isr) { return (isr & ~kIsrHf3) == 0; });
}

bool dsp_busy() { return (platform::in8(port(kIsr)) & (kIsrHf2 | kIsrHf3)) != 0; }

bool host_command_pending() { return (platform::in8(port(kCvr)) & kCvrPending) != 0; }

bool dsp_held_in_reset() { return !(platform::in8(port(kControl)) & kControlDspRun); }

bool dsp_responding() { return platform::in8(port(kPresence)) == 0; }

bool wait_dsp_reply() {
  return poll(kIsr, [](uint8_t isr) { return (isr & kIsrRxdf) != 0; });
}

bool dsp_reply_waiting() { return (platform::in8(port(kIsr)) & kIsrRxdf) != 0; }

uint32_t dsp_read_word() {
  uint32_t high = platform::in8(port(kTxHigh));
  uint32_t middle = platform::in8(port(kTxMiddle));
  return high << 16 | middle << 8 | platform::in8(port(kTxLow));
}

void fifo_reset() {
  // Dropping the run bit and raising it again resets the FIFO and leaves it running.
  update_control(kControlFifoRun, 0);
  update_control(0, kControlFifoRun);
}

uint8_t fifo_status() { return platform::in8(port(kFifoStatus)); }

void clear_control_bits(uint8_t bits) { update_control(bits, 0); }

void write_rate(uint8_t value) { platform::out8(port(kRate), value); }

size_t dsp_load_program(const uint8_t* image, size_t length) {
  // Part words and oversized programs are refused before the DSP is touched. An empty program
  // passes, resets the DSP and also returns 0.
  if (length % 3 != 0 || length / 3 > kMaxProgramWords) return 0;
  update_control(kControlDspRun, 0);
  update_control(0, kControlDspRun);
  // The reset ends any exposure under way or waiting for the controller.
  CameraSlot& slot = camera_slots[current.number];
  slot.exposure_end = 0;
  slot.exposure_waiting = false;
  for (size_t i = 0; i < length; i += 3) {
    // A DSP that stops taking words is left to the idle wait that follows every load.
    if (!wait_txde("dsp_load_program")) break;
    write_three(image[i], image[i + 1], image[i + 2]);
  }
  // HF0 is raised and the full length returned even after a load broken off, so the return value
  // does not prove that each word was taken.
  platform::out8(port(kIcr), platform::in8(port(kIcr)) | kIcrHf0);
  return length;
}

TransferEnd fifo_to_ems(int16_t handle) {
  const uint16_t data = port(kFifoData);
  const uint16_t status = port(kFifoStatus);
  uint16_t* const window = reinterpret_cast<uint16_t*>(image::ems_window(kImagePhysicalPage));
  uint16_t* out = window;
  uint16_t logical = 0;
  int countdown = 1;
  bool all_mapped = true;
  platform::MicroTime last_data = platform::machine_time();
  for (;;) {
    uint8_t fifo = platform::in8(status);
    if (!(fifo & kFifoNotFull)) return TransferEnd::kDone;
    if (!(fifo & kFifoBelowHalf)) {
      if (--countdown == 0) {
        all_mapped &= image::ems_map(kImagePhysicalPage, handle, logical++) == 0;
        countdown = kChunksPerPage;
        out = window;
      }
      platform::in16_block(data, out, kChunkWords);
      out += kChunkWords;
      last_data = platform::machine_time();
    } else if (!reading_out(platform::in8(port(kIsr)))) {
      break;
    } else if (platform::machine_time() - last_data > kDataGapBound) {
      return TransferEnd::kStalled;
    } else {  // on a simulated machine the rounds that find both as they were pass at once
      const uint16_t round[] = {status, port(kIsr)};
      platform::pass_steady_reads(round, last_data + kDataGapBound + 1);
    }
  }
  // A readout of whole pages maps the page after them here and reads nothing into it.
  bool tail_mapped = true;
  if (--countdown == 0) {
    tail_mapped = image::ems_map(kImagePhysicalPage, handle, logical) == 0;
    out = window;
  }
  poll(kIsr, [](uint8_t isr) { return !reading_out(isr); });
  size_t tail = 0;
  for (; tail < kChunkWords && (platform::in8(status) & kFifoNotEmpty); ++tail)
    *out++ = platform::in16(data);
  if (tail > 0) all_mapped &= tail_mapped;
  return all_mapped ? TransferEnd::kDone : TransferEnd::kPageNotMapped;
}

}  // namespace camera
