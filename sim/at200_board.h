// The Photometrics AT200/M200 CCD controller board as the host sees it at offsets 0-15
// of its I/O base: the pixel FIFO's data port and status, the control register (FIFO run,
// DSP run), the rate register, and at offsets 8-15 the DSP56000 host interface (ICR, CVR,
// ISR, IVR, an unused register that reads 0, and the 24-bit transmit/receive word).
// Behind it sit the DSP with its program (sim/dsp_firmware.h) and the camera's CCD
// (sim/ccd_model.h). The board catches up with machine time on every access, so the FIFO
// fills exactly as fast as the conversions come, however seldom the host looks. Its
// interrupt request is not wired (the station polls), so the model has no interrupt line.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>

#include "platform/events.h"
#include "platform/machine.h"
#include "platform/ports.h"
#include "sim/ccd_model.h"
#include "sim/dsp_firmware.h"
#include "sim/pixel_fifo.h"

namespace sim {

class At200Board : public platform::PortDevice, private DspHostPort, private PixelSink {
 public:
  static constexpr uint16_t kPorts = 16;

  // Camera `camera`'s board, its CCD in `head` (which outlives it).
  At200Board(platform::Machine& machine, int camera, const CameraHead& head, DspFaults faults);
  ~At200Board() override;

  uint8_t read8(uint16_t offset) override;
  void write8(uint16_t offset, uint8_t value) override;
  uint16_t read16(uint16_t offset) override;
  void read16_block(uint16_t offset, uint16_t* out, size_t count) override;
  std::optional<platform::MicroTime> reads_steady_until(uint16_t offset,
                                                        platform::MicroTime since) override;

  // Power-on, as built at the current time with the same CCD settings and DSP faults:
  // DSP and FIFO held in reset, host interface at its reset values, the CCD empty.
  void power_on_reset();

  // For tests.
  CcdModel& ccd() { return ccd_; }
  DspFirmware& dsp() { return dsp_; }
  // The FIFO as of now (the DSP's conversions up to now in it).
  const PixelFifo& fifo() {
    catch_up();
    return fifo_;
  }
  uint8_t control() const { return regs_.control; }
  uint8_t rate() const { return regs_.rate; }

 private:
  struct Registers {
    uint8_t control;  // 3: bit 0 FIFO run (0 holds it empty), bit 2 DSP run (0 holds it
                      //    in reset); bits 3 and 5 are kept but drive nothing modelled
    uint8_t rate;     // 6 (write-only): the analog card's rate setting; kept, while the
                      //    conversion timing comes from the DSP program
    uint8_t icr;      // 8: bit 0 RREQ, 1 TREQ, 3 HF0, 4 HF1, 5-6 HM, 7 INIT (kept)
    uint8_t cvr;      // 9: bits 0-4 host vector, bit 7 HC (command pending)
    uint8_t ivr;      // 11: interrupt vector (kept)
    uint32_t tx;      // 13-15 written: the word for the DSP, high byte first
    uint32_t rx;      // 13-15 read: the word from the DSP
    bool txde;        // ISR bit 0x02: the DSP has taken the last word written
    bool rxdf;        // ISR bit 0x01: a word from the DSP is waiting
    bool hf2, hf3;    // ISR bits 0x08, 0x10: set by the DSP program
  };

  // Brings the DSP and its CCD up to the current time, letting the DSP react to what the
  // host has done, and books a wake for its next action that the host can see (the steps
  // between are made when the host next looks). Called before and after every access
  // that looks at the FIFO's words or changes the board; until its next own step the DSP
  // reacts only to what the host does.
  void catch_up() {
    if (host_moved_ || machine_.clock.now() >= next_step_) serve_dsp();
  }
  // The same for an access that reads only flags: the conversions of a readout line change
  // none (the FIFO status counts the words due, see read_fifo_status), so they wait for
  // the next access that takes words, or for the DSP's next step beyond them.
  void catch_up_flags() {
    if (host_moved_ || machine_.clock.now() >= quiet_until_) serve_dsp();
  }
  void serve_dsp();
  void book_wake(std::optional<platform::MicroTime> when);
  uint8_t read_isr() const;
  uint8_t read_fifo_status();
  void write_control(uint8_t value);
  void reset_host_interface();

  // DspHostPort.
  std::optional<int> pending_command() override;
  void take_command() override;
  std::optional<uint32_t> take_word() override;
  bool give_word(uint32_t word) override;
  bool hf0() const override;
  void set_flags(bool hf2, bool hf3) override;

  // PixelSink: the DSP's words into the FIFO, which loses them while it is held empty
  // or has filled.
  void take_pixel(uint16_t word) override;
  uint32_t pixels_kept_ahead() const override;
  void take_pixels(const uint16_t* words, uint32_t count) override;
  uint32_t lose_pixels(uint32_t count) override;

  platform::Machine& machine_;
  Registers regs_{};
  PixelFifo fifo_;
  CcdModel ccd_;
  DspFirmware dsp_;
  platform::EventId wake_ = 0;       // the DSP's next action the host sees, as an event
  platform::MicroTime wake_at_ = 0;  // when it is due (while wake_ is booked)
  bool waking_ = false;              // its action runs: the next one books it again
  // Since the DSP was last served the host has written a register the DSP sees or read a
  // word of the DSP's; while it has not, serving the DSP before next_step_ (its next own
  // action) changes nothing, and before quiet_until_ (its next action other than a
  // conversion) nothing but the words on their way into the FIFO.
  bool host_moved_ = true;
  platform::MicroTime next_step_ = 0;
  platform::MicroTime quiet_until_ = 0;
  // Before it, no register but the FIFO's changes unless the host acts: the DSP's next
  // action the host can see (or the point its look ahead reached).
  platform::MicroTime steady_until_ = 0;
  platform::MicroTime served_at_ = 0;  // when the DSP was last served
};

}  // namespace sim
