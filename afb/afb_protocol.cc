// Exchange, reset handshake, calibration lookup and conversions of the board link.
#include "afb/afb_protocol.h"

#include <iterator>

#include "afb/afb_codes.h"
#include "afb/link_health.h"
#include "afb/serial.h"
#include "camera/cameras.h"
#include "interp/program.h"
#include "interp/report.h"
#include "platform/console.h"
#include "platform/machine_time.h"

namespace afb {

namespace {

constexpr int16_t AfbCalibration::*kFull[] = {&AfbCalibration::tei_full, &AfbCalibration::tee_full,
                                              &AfbCalibration::td_full, &AfbCalibration::tcf_full,
                                              &AfbCalibration::tfw_full};
constexpr int16_t AfbCalibration::*kZero[] = {&AfbCalibration::tei_zero, &AfbCalibration::tee_zero,
                                              &AfbCalibration::td_zero, &AfbCalibration::tcf_zero,
                                              &AfbCalibration::tfw_zero};
static_assert(std::size(kFull) == kTempChannels && std::size(kZero) == kTempChannels);

constexpr int16_t AfbCalibration::*kScale[] = {
    &AfbCalibration::plus5_scale, &AfbCalibration::plus15_scale, &AfbCalibration::minus15_scale};
static_assert(std::size(kScale) == static_cast<size_t>(Supply::kMinus15) + 1);

int selected_port() { return camera::current.misc->afb_port; }

// The selected camera's number in bit 7, `code` in bits 6-0.
uint8_t command_byte(uint8_t code) {
  uint8_t camera_bit = camera::current.number ? kCameraBit : 0;
  return static_cast<uint8_t>(camera_bit | (code & kCodeMask));
}

camera::CameraSlot& selected_slot() { return camera::camera_slots[camera::current.number]; }

// The exchange ended without the board's reply: it is owed, unless the board is silent.
void note_owed_answer() {
  camera::CameraSlot& slot = selected_slot();
  if (!slot.afb_silent) slot.afb_answer_owed_until = platform::machine_time() + kOwedAnswerWait;
}

// Waits for the answer the selected board still owes, if any, and throws it away.
void take_owed_answer() {
  camera::CameraSlot& slot = selected_slot();
  const platform::MicroTime until = slot.afb_answer_owed_until;
  if (until == 0) return;
  slot.afb_answer_owed_until = 0;
  while (serial_get() == -1) {
    if (platform::machine_time() >= until) {
      slot.afb_silent = true;
      return;
    }
    platform::console().wait_idle(platform::Wake::kTime);
  }
  slot.afb_silent = false;
}

}  // namespace

int16_t com_send(uint8_t code_byte) {
  take_owed_answer();
  while (serial_get() != -1) {
  }
  return serial_put(code_byte) ? 0 : 1;
}

int16_t com_rcv(int port, int16_t* reply) {
  platform::Console& console = platform::console();
  const platform::MicroTime deadline = platform::machine_time() + kReplyTimeout;
  // Once a key has been pushed back it is the key the console shows until it is read, so
  // the wait no longer looks at the keyboard (a later Esc is not seen either).
  bool key_pushed_back = false;
  for (;;) {
    int16_t byte = serial_get();
    if (byte >= 0) {
      *reply = byte;
      selected_slot().afb_silent = false;
      note_exchange(camera::current.number, true);
      return 1;
    }
    if (!key_pushed_back && console.key_waiting()) {
      int key = console.read_key(false);
      if (key == platform::kKeyEsc) {
        note_owed_answer();
        return 0;
      }
      console.push_back(key);
      key_pushed_back = true;
    }
    if (platform::machine_time() >= deadline) {
      note_exchange(camera::current.number, false);
      if (!interp::is_qxb()) interp::report_msg(interp::kError, "(com_rcv) COM%d timeout.\n", port);
      note_owed_answer();
      return 0;
    }
    // Sleeps until the next device event (or key): the reply arrives as one.
    console.wait_idle(key_pushed_back ? platform::Wake::kTime : platform::Wake::kKeyOrTime);
  }
}

bool afb_exchange(uint8_t code, uint8_t* reply) {
  if (com_send(command_byte(code)) != 0) return false;
  int16_t byte;
  if (!com_rcv(selected_port(), &byte)) return false;
  *reply = static_cast<uint8_t>(byte);
  return true;
}

void reset_afb() {
  if (com_send(command_byte(kCodeReset)) != 0) return;
  int16_t reply;
  if (com_rcv(selected_port(), &reply) && reply == kResetAcknowledge) return;
  interp::report_msg(interp::kError,
                     "(reset_afb) ERROR: AFB %d on COM%d did not return correct 'reset' code.\n",
                     camera::current.misc->afb_id, selected_port());
}

int16_t afb_table_index(int id) {
  for (int16_t i = 0; i < kAfbEntries; ++i)
    if (afb_table[i].id == id) return i;
  return -1;
}

int16_t afb_lookup() { return afb_table_index(camera::current.misc->afb_id); }

void afb_temperature(camera::TempStats* stats, uint8_t raw, TempChannel channel) {
  int16_t i = afb_lookup();
  if (i < 0) {
    interp::report_msg(interp::kError, "** No match on AFB ID for camera # %d\n",
                       camera::current.number);
    return;
  }
  const AfbCalibration& cal = afb_table[i];
  int32_t full = cal.*kFull[static_cast<int>(channel)];
  int32_t zero = cal.*kZero[static_cast<int>(channel)];
  auto value = static_cast<int16_t>(10 * zero + (10 * (full - zero) * raw) / 256);
  stats->current = value;
  if (stats->count == 0) {
    stats->min = stats->max = stats->average = value;
  } else {
    if (value < stats->min) stats->min = value;
    if (value > stats->max) stats->max = value;
    // The mean of two 16-bit values always fits; the sum is taken wider so it cannot wrap.
    stats->average = static_cast<int16_t>((int32_t{stats->average} + value) / 2);
  }
  ++stats->count;
}

bool afb_voltage(Supply supply, uint8_t raw, int16_t* value) {
  int16_t i = afb_lookup();
  if (i < 0) {
    interp::report_msg(interp::kError, "** No match on AFB ID for cam %d\n",
                       camera::current.number);
    return false;
  }
  // A 32-bit product: scales above 128 with high readings would wrap a 16-bit one.
  int32_t scale = afb_table[i].*kScale[static_cast<int>(supply)];
  *value = static_cast<int16_t>(scale * raw / 256);
  return true;
}

}  // namespace afb
