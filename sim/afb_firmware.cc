// Auxiliary board firmware model.
#include "sim/afb_firmware.h"

#include <algorithm>
#include <string>

#include "sim/afb_sensors.h"

namespace sim {

namespace {

// The command codes the firmware carries out: bits 6-0 of a command byte (bit 7 names
// the camera).
enum AfbCode : uint8_t {
  kCodeCamid = 0x01,  // answer: revision in bits 7-3, AFB ID in bits 2-0
  kCodeRfw = 0x02,    // answer: the wheel position
  kCodeTei = 0x03,    // answers: temperature readings
  kCodeTee = 0x04,
  kCodeTd = 0x05,
  kCodeTcf = 0x07,
  kCodeTfw = 0x08,
  kCodeHeater = 0x09,  // answers: status bytes
  kCodeAcpower = 0x0A,
  kCodePlus5 = 0x0B,  // answers: supply readings
  kCodePlus15 = 0x0C,
  kCodeMinus15 = 0x0D,
  kCodeFstat = 0x0E,     // answer: fan status
  kCodeSetWheel = 0x20,  // + position 0..4; answer: the position reached
  kCodeReset = 0x73,     // answer: kResetAcknowledge once the firmware has restarted
};
constexpr uint8_t kCodeMask = 0x7F;
constexpr uint8_t kResetAcknowledge = 0x06;  // ASCII ACK

constexpr platform::MicroTime kCommandTime = 2'000;  // decoding and one conversion
constexpr platform::MicroTime kResetTime = 50'000;   // the firmware restarts
constexpr platform::MicroTime kClimateStep = 5 * platform::kMicrosPerSecond;

constexpr int kWheelPositions = 5;
constexpr uint8_t kRevision = 2;          // bits 7-3 of the ID answer
constexpr uint8_t kWheelAtRest = 0x08;    // bit 3 of the position answers
constexpr uint8_t kStatusOn = 0x01;       // heater running, mains present, fan turning
constexpr uint8_t kNotUnderstood = 0x15;  // ASCII NAK, to any other code

// True for 0x20 to 0x24: the target position is added to the base code, so 0x23 asks for position
// 3 and 0x25 is no wheel move.
bool is_wheel_move(uint8_t code) {
  return code >= kCodeSetWheel && code < kCodeSetWheel + kWheelPositions;
}

// Adding the number of positions before the remainder keeps it from going negative. From 4 to 1,
// forward is (1 - 4 + 5) % 5 = 2 and backward 3, so 2 steps; from 0 to 4 it is 1 step backward.
int wheel_steps(int from, int to) {
  int forward = (to - from + kWheelPositions) % kWheelPositions;
  return std::min(forward, kWheelPositions - forward);  // the shorter way round
}

// The command code of an afb.N.reply.CODE key, or -1 when CODE is not 0x00..0x7F.
int reply_code(const std::string& suffix) {
  // The prefix is required so that a code written in decimal is refused rather than read as
  // another number.
  if (suffix.size() < 3 || suffix[0] != '0' || (suffix[1] != 'x' && suffix[1] != 'X')) return -1;
  auto code = platform::Settings::parse_number(suffix);
  return code && *code >= 0 && *code <= kCodeMask ? static_cast<int>(*code) : -1;
}

}  // namespace

// Each value is read with its default and range. A reply key that names no code, or one already
// set, is rejected and the first answer kept.
AfbSettings read_afb_settings(platform::Settings& settings, int board) {
  std::string prefix = "afb." + std::to_string(board) + ".";
  AfbSettings s;
  s.id = static_cast<int>(settings.get_int(prefix + "id", board, 0, 7));
  s.silent = settings.get_int(prefix + "silent", 0, 0, 1) == 1;
  // The default of -1 lies outside the accepted range and means no limit; 0 silences the board
  // from its first answer.
  s.silent_after = settings.get_int(prefix + "silent_after", -1, 0, INT32_MAX);
  s.late = settings.get_int(prefix + "late", 0, 0, 1) == 1;
  // Given in milliseconds and kept in microseconds: 200 becomes 200000.
  s.wheel_step = settings.get_int(prefix + "wheel_step", 200, 0, 60'000) * 1000;
  // Read before the reply keys, so a reply for 0x73 given as well is rejected as a duplicate.
  if (settings.has(prefix + "reset_ack"))
    s.answer[kCodeReset] = static_cast<int16_t>(settings.get_int(prefix + "reset_ack", 0, 0, 255));
  std::string reply_prefix = prefix + "reply.";
  for (const std::string& key : settings.keys_with_prefix(reply_prefix)) {
    int code = reply_code(key.substr(reply_prefix.size()));
    if (code < 0) {
      settings.reject(key, "the command code must be hexadecimal, 0x00 to 0x7F");
    } else if (s.answer[code] >= 0) {
      // Two spellings of one code, such as 0x0a and 0x0A, are different keys but meet here.
      settings.reject(key, "that command's answer is already set");
    } else {
      s.answer[code] = static_cast<int16_t>(settings.get_int(key, 0, 0, 255));
    }
  }
  return s;
}

AfbFirmware::AfbFirmware(platform::Machine& machine, int board, CameraHead& head,
                         const AfbSettings& settings)
    : machine_(machine),
      board_(board),
      head_(head),
      settings_(settings),
      power_on_(machine.clock.now()) {
  update_camera_head();
}

AfbFirmware::~AfbFirmware() { cancel_events(); }

// Pending events are cancelled while their ids are still held; clearing the state first would
// leave old commands and answers to fire into the restarted board. The settings survive, but the
// count of answers sent starts again at zero.
void AfbFirmware::power_on_reset() {
  cancel_events();
  command_event_ = 0;
  on_the_line_.clear();
  s_ = AfbState{};
  power_on_ = machine_.clock.now();
  update_camera_head();
}

// The scheduled callbacks hold a pointer to this object, so the destructor needs this too.
void AfbFirmware::cancel_events() {
  machine_.events.cancel(command_event_);
  machine_.events.cancel(climate_event_);
  for (const auto& answer : on_the_line_) machine_.events.cancel(answer.first);
}

// Bytes that come during a restart are lost, while those that come during any other command wait
// in the queue.
void AfbFirmware::line_receive(uint8_t byte, const LineFormat& format) {
  if (format != kLine9600_8N2) return;  // a framing error: the firmware drops the character
  if (s_.restarting) return;
  s_.commands.push_back(byte);
  if (!s_.busy) start_next_command();
}

// Runs one command at a time: finish_command calls this again, and the busy flag drops only when
// the queue is empty.
void AfbFirmware::start_next_command() {
  if (s_.commands.empty()) {
    s_.busy = false;
    return;
  }
  s_.busy = true;
  uint8_t code = s_.commands.front() & kCodeMask;  // the camera bit is not looked at
  s_.commands.pop_front();
  s_.restarting = code == kCodeReset;
  platform::MicroTime duration = s_.restarting ? kResetTime : kCommandTime;
  if (is_wheel_move(code)) {
    int steps = wheel_steps(s_.wheel_position, code - kCodeSetWheel);
    // With 200 ms a step, going from 0 to 3 takes 2 steps backward: 400 ms plus the 2 ms of the
    // command.
    duration += steps * settings_.wheel_step;
    // The target is stored at the start, so the moving flag must hold back update_camera_head,
    // which would otherwise show it to the head before the wheel arrives.
    s_.wheel_position = code - kCodeSetWheel;
    s_.wheel_moving = steps > 0;
    if (s_.wheel_moving) head_.filter_position = -1;
  }
  command_event_ = machine_.events.schedule(machine_.clock.now() + duration,
                                            [this, code] { finish_command(code); });
}

// The moving flag is cleared before the head is updated, so the head gets the new position before
// the answer is sent.
void AfbFirmware::finish_command(uint8_t code) {
  command_event_ = 0;
  s_.restarting = false;
  s_.wheel_moving = false;
  update_camera_head();
  uint8_t answer = own_answer(code);
  if (settings_.answer[code] >= 0) answer = static_cast<uint8_t>(settings_.answer[code]);
  // With a limit of 3 the first three answers go out and later ones do not, though their commands
  // are still carried out.
  const bool gone_silent = settings_.silent_after >= 0 && s_.answers >= settings_.silent_after;
  if (!settings_.silent && !gone_silent) {
    send(answer);
    ++s_.answers;
  }
  start_next_command();
}

// Readings are taken at the moment the command finishes, not when its byte arrived.
uint8_t AfbFirmware::own_answer(uint8_t code) {
  platform::MicroTime now = machine_.clock.now();
  Climate climate = station_climate(board_, now, power_on_);
  Supplies supplies = supply_voltages(board_, now);
  if (is_wheel_move(code) || code == kCodeRfw)
    return static_cast<uint8_t>(kWheelAtRest | s_.wheel_position);
  switch (code) {
    case kCodeCamid:
      // Revision 2 with ID 1 gives 2 << 3 | 1 = 0x11.
      return static_cast<uint8_t>(kRevision << 3 | settings_.id);
    case kCodeTei:
      return temperature_reading(climate.internal_c);
    case kCodeTee:
      return temperature_reading(climate.external_c);
    case kCodeTd:
      return temperature_reading(climate.dome_c);
    case kCodeTcf:
      return temperature_reading(climate.ccd_c);
    case kCodeTfw:
      return temperature_reading(climate.wheel_c);
    case kCodeHeater:
      return climate.heater_on ? kStatusOn : 0;
    case kCodeAcpower:
      return kStatusOn;
    case kCodeFstat:
      return kStatusOn;
    case kCodePlus5:
      return voltage_reading(supplies.plus5_v, kPlus5FullScaleV);
    case kCodePlus15:
      return voltage_reading(supplies.plus15_v, kFifteenFullScaleV);
    case kCodeMinus15:
      return voltage_reading(supplies.minus15_v, kFifteenFullScaleV);
    case kCodeReset:
      return kResetAcknowledge;
    default:
      return kNotUnderstood;
  }
}

void AfbFirmware::send(uint8_t byte) {
  platform::MicroTime ready = machine_.clock.now() + (settings_.late ? kLateAnswer : 0);
  // An answer waits for the one before it to leave the line, so characters never overlap and their
  // delivery times only increase.
  platform::MicroTime start = std::max(ready, s_.transmit_free);
  s_.transmit_free = start + kLine9600_8N2.character_time();
  platform::EventId id = machine_.events.schedule(s_.transmit_free, [this] { deliver(); });
  on_the_line_.emplace_back(id, byte);
}

// Takes the front entry without checking the event id, which relies on send scheduling deliveries
// in queue order. With no line attached the byte is still removed.
void AfbFirmware::deliver() {
  uint8_t byte = on_the_line_.front().second;
  on_the_line_.pop_front();
  if (line_) line_->line_receive(byte, kLine9600_8N2);
}

// Reschedules itself every climate step. Cancelling first keeps a single chain of updates when
// finish_command or a power-on reset calls it in between.
void AfbFirmware::update_camera_head() {
  machine_.events.cancel(climate_event_);
  head_.ccd_temperature_c = station_climate(board_, machine_.clock.now(), power_on_).ccd_c;
  if (!s_.wheel_moving) head_.filter_position = s_.wheel_position;
  climate_event_ = machine_.events.schedule(machine_.clock.now() + kClimateStep,
                                            [this] { update_camera_head(); });
}

}  // namespace sim
