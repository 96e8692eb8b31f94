// The auxiliary-board commands: camera selection, filter wheel, sensor queries and the
// board reset (the status dump is in status_dump.cc).
#include "afb/afb_commands.h"

#include <cstring>
#include <iterator>

#include "afb/afb_codes.h"
#include "afb/afb_protocol.h"
#include "afb/afb_tables.h"
#include "camera/cameras.h"
#include "interp/parser.h"
#include "interp/program.h"
#include "interp/report.h"

namespace afb {

namespace {

using camera::MISC;
using interp::kError;
using interp::kNormal;
using interp::report_msg;

// Runs one board command per handler: a single exchange with the selected camera's board, a report
// line, and the result kept in that camera's MISC record. The sensor handlers only pick a row of a
// query table, which supplies the command code, the target field and the printed name; they return
// their position unmoved. When an exchange fails the handler stops there, so the stored value
// stays as it was. Only the camera and wheel selections consume an argument, and both return the
// position after it even when they refuse it.
int cam() { return camera::current.number; }
MISC& misc() { return *camera::current.misc; }

struct TemperatureQuery {
  uint8_t code;
  camera::TempStats MISC::*stats;
  const char* name;
};
// In TempChannel order.
constexpr TemperatureQuery kTemperatureQueries[] = {{kCodeTei, &MISC::tei, "tei"},
                                                    {kCodeTee, &MISC::tee, "tee"},
                                                    {kCodeTd, &MISC::td, "td"},
                                                    {kCodeTcf, &MISC::tcf, "tcf"},
                                                    {kCodeTfw, &MISC::tfw, "tfw"}};
// Checks the number of rows only; their order must be kept in step with TempChannel by hand, as
// the channel is used as the index.
static_assert(std::size(kTemperatureQueries) == kTempChannels);

void temperature_query(TempChannel channel) {
  const TemperatureQuery& q = kTemperatureQueries[static_cast<int>(channel)];
  uint8_t raw;
  if (!afb_exchange(q.code, &raw)) return;
  camera::TempStats& stats = misc().*q.stats;
  afb_temperature(&stats, raw, channel);
  // Printed in tenths: with zero -40 and full 50, a raw 128 gives -400 + 900 * 128 / 256 = 50,
  // meaning 5.0. Without a calibration entry `stats` is unchanged, so the previous value is shown
  // after the error line.
  report_msg(kNormal, "cam %d: %s\t%d\n", cam(), q.name, stats.current);
}

enum class Status { kHeater, kAcpower, kFan };
struct StatusQuery {
  uint8_t code;
  int16_t MISC::*field;
  const char* label;
};
// Indexed by Status, so the rows must follow the order of its enumerators.
constexpr StatusQuery kStatusQueries[] = {{kCodeHeater, &MISC::heater, "Heater"},
                                          {kCodeAcpower, &MISC::ACpower, "AC power"},
                                          {kCodeFstat, &MISC::fan, "Fan Status"}};
static_assert(std::size(kStatusQueries) == static_cast<size_t>(Status::kFan) + 1);

// The byte is kept unscaled; a reply of 0x85 prints as 133 in qx and as 0x85 in qxb, and is stored
// as 133 in both.
void status_query(Status status) {
  const StatusQuery& q = kStatusQueries[static_cast<int>(status)];
  uint8_t reply;
  if (!afb_exchange(q.code, &reply)) return;
  if (interp::is_qxb()) {
    report_msg(kNormal, "cam %d %s: 0x%x \n", cam(), q.label, reply);
  } else {
    report_msg(kNormal, "cam %d %s: %d \n", cam(), q.label, reply);
  }
  misc().*q.field = reply;
}

struct VoltageQuery {
  uint8_t code;
  int16_t MISC::*field;
  const char* label;
};
// In Supply order.
constexpr VoltageQuery kVoltageQueries[] = {{kCodePlus5, &MISC::plus5, "+5"},
                                            {kCodePlus15, &MISC::plus15, "+15"},
                                            {kCodeMinus15, &MISC::minus15, "-15"}};
static_assert(std::size(kVoltageQueries) == static_cast<size_t>(Supply::kMinus15) + 1);

void voltage_query(Supply supply) {
  const VoltageQuery& q = kVoltageQueries[static_cast<int>(supply)];
  uint8_t raw;
  int16_t value;
  // The conversion runs only once a reply is in; if either step fails, the field keeps its last
  // value.
  if (!afb_exchange(q.code, &raw) || !afb_voltage(supply, raw, &value)) return;
  report_msg(kNormal, "cam %d %s V status: %d\n", cam(), q.label, value);
  misc().*q.field = value;
}

}  // namespace

Position cmd_sel(Position p) {
  int16_t type, number;
  p = interp::step(p, &type, &number);
  if (type != interp::SYM_NUMBER) {
    report_msg(kError, "ERROR: 'cam' value expected.\n");
  } else if (number == 0 || number == 1) {
    // The selection can still be refused here, for a camera that is not enabled.
    camera::select_camera(number);
  } else {
    report_msg(kError, "ERROR: camera %d does not exist \n", number);
  }
  return p;
}

Position cmd_sfw(Position p) {
  int16_t type, position;
  p = interp::step(p, &type, &position);
  if (type != interp::SYM_NUMBER) {
    report_msg(kError, "ERROR: 'pos' value expected - range 0..4\n");
    return p;
  }
  // Must come before the send: the position is added to the command code, and only 0..4 keeps the
  // sum within 0x20..0x24.
  if (position < 0 || position >= kFilterPositions) {
    report_msg(kError, "ERROR: Filter Wheel Number out of range 0..4\n");
    return p;
  }
  uint8_t reply;
  if (!afb_exchange(static_cast<uint8_t>(kCodeSetWheel + position), &reply)) return p;
  // Only bits 2-0 count: for position 3 a reply of 0x0B is accepted, 0x04 is not.
  if ((reply & kPositionMask) != position) {
    report_msg(kError, "ERROR: Filter Wheel Not Set to the Correct Position.\n");
    return p;
  }
  report_msg(kNormal, "cam %d: fw\t%d \n", cam(), position);
  misc().filter_wheel = static_cast<uint8_t>(position);
  // The names of both cameras lie in one table, five per camera: camera 1, position 2 is entry 5 *
  // 1 + 2 = 7.
  std::memcpy(misc().filter_name, filter_names[kFilterPositions * cam() + position],
              kFilterNameSize);
  return p;
}

Position cmd_camid(Position p) {
  uint8_t reply;
  if (!afb_exchange(kCodeCamid, &reply)) return p;
  int id = reply & kPositionMask;
  // The ID is stored only if the calibration table has it, since later conversions look up their
  // entry by afb_id.
  if (afb_table_index(id) < 0) {
    report_msg(kError, "** No match on AFB ID for camera %d\n", cam());
    return p;
  }
  report_msg(kNormal, "cam %d  AFB ID:\t%d\n", cam(), id);
  misc().afb_id = static_cast<uint8_t>(id);
  return p;
}

// Updates the position only; filter_name remains the one set by the last successful sfw.
Position cmd_rfw(Position p) {
  uint8_t reply;
  if (!afb_exchange(kCodeRfw, &reply)) return p;
  int position = reply & kPositionMask;
  report_msg(kNormal, "cam %d: fw\t%d\n", cam(), position);
  misc().filter_wheel = static_cast<uint8_t>(position);
  return p;
}

Position cmd_tei(Position p) {
  temperature_query(TempChannel::kTei);
  return p;
}

Position cmd_tee(Position p) {
  temperature_query(TempChannel::kTee);
  return p;
}

Position cmd_td(Position p) {
  temperature_query(TempChannel::kTd);
  return p;
}

Position cmd_tcf(Position p) {
  temperature_query(TempChannel::kTcf);
  return p;
}

Position cmd_tfw(Position p) {
  temperature_query(TempChannel::kTfw);
  return p;
}

Position cmd_heater(Position p) {
  status_query(Status::kHeater);
  return p;
}

Position cmd_acpower(Position p) {
  status_query(Status::kAcpower);
  return p;
}

Position cmd_fstat(Position p) {
  status_query(Status::kFan);
  return p;
}

Position cmd_plus5(Position p) {
  voltage_query(Supply::kPlus5);
  return p;
}

Position cmd_plus15(Position p) {
  voltage_query(Supply::kPlus15);
  return p;
}

Position cmd_minus15(Position p) {
  voltage_query(Supply::kMinus15);
  return p;
}

// Prints nothing when the board acknowledges; failures are reported by reset_afb itself.
Position cmd_afbx(Position p) {
  reset_afb();
  return p;
}

}  // namespace afb
