// The status dump `stat`: the selected camera's MISC, CAM_EXP and CAM_SYS fields as
// they stand, two values a line (qxb lays the MISC part out differently), then the site.
#include "afb/afb_commands.h"
#include "camera/cameras.h"
#include "interp/program.h"
#include "interp/report.h"
#include "station/site.h"

namespace afb {

namespace {

using interp::kNormal;
using interp::report_msg;

// A format without a newline leaves the line open for the next call, so the order of the calls is
// the layout. The first three lines hold three values, the other five hold two. Every value fills
// five columns after its equals sign; a longer one, such as -1234 under a space and %4d, pushes
// the rest of its line to the right.
void misc_part(const camera::MISC& m) {
  report_msg(kNormal, "AFB id      = %4d       ", m.afb_id);
  report_msg(kNormal, "filter wheel= %4d       ", m.filter_wheel);
  report_msg(kNormal, "ems_handle  = %4d\n", m.ems_handle);
  report_msg(kNormal, "exp_type    =    %c       ", m.exp_type);
  report_msg(kNormal, "exp_scale   =%5u       ", m.exp_scale);
  report_msg(kNormal, "preamp      = %4d\n", m.preamp);
  report_msg(kNormal, "tfw         = %4d       ", m.tfw.current);
  report_msg(kNormal, "heater      = %4d       ", m.heater);
  report_msg(kNormal, "fan         = %4d\n", m.fan);
  report_msg(kNormal, "tei         = %4d       ", m.tei.current);
  report_msg(kNormal, "ACpower     = %4d\n", m.ACpower);
  report_msg(kNormal, "td          = %4d       ", m.td.current);
  report_msg(kNormal, "plus5       = %4d\n", m.plus5);
  report_msg(kNormal, "tee         = %4d       ", m.tee.current);
  report_msg(kNormal, "plus15      = %4d\n", m.plus15);
  report_msg(kNormal, "tcf         = %4d       ", m.tcf.current);
  report_msg(kNormal, "minus15     = %4d\n", m.minus15);
  report_msg(kNormal, "pixel_min   =%5d       ", m.pixel_min);
  report_msg(kNormal, "pixel_max   =%5d\n\n", m.pixel_max);
}

// qxb: the filter name beside the wheel position, and no fan value.
void misc_part_qxb(const camera::MISC& m) {
  // The same cell widths as in misc_part, but in another order: pixel_max comes before pixel_min
  // here, and the power label is written acpower. A reader of the output has to go by label, not
  // by place.
  report_msg(kNormal, "preamp      = %4d       ", m.preamp);
  report_msg(kNormal, "ems_handle  = %4d       ", m.ems_handle);
  report_msg(kNormal, "filter wheel= %4d", m.filter_wheel);
  // Continues the wheel position's cell, giving a position, a colon and the name. The precision
  // stops the print at the size of the field, so a name that fills it without a terminating zero
  // is not read past its end; a shorter one ends at its zero.
  report_msg(kNormal, ":%.*s\n", static_cast<int>(sizeof m.filter_name), m.filter_name);
  report_msg(kNormal, "exp_scale   =%5u       ", m.exp_scale);
  report_msg(kNormal, "exp_type    =    %c       ", m.exp_type);
  report_msg(kNormal, "AFB id      = %4d\n", m.afb_id);
  report_msg(kNormal, "tee         = %4d       ", m.tee.current);
  report_msg(kNormal, "td          = %4d\n", m.td.current);
  report_msg(kNormal, "tfw         = %4d       ", m.tfw.current);
  report_msg(kNormal, "tcf         = %4d\n", m.tcf.current);
  report_msg(kNormal, "heater      = %4d       ", m.heater);
  report_msg(kNormal, "tei         = %4d\n", m.tei.current);
  report_msg(kNormal, "plus5       = %4d       ", m.plus5);
  report_msg(kNormal, "acpower     = %4d\n", m.ACpower);
  report_msg(kNormal, "minus15     = %4d       ", m.minus15);
  report_msg(kNormal, "plus15      = %4d\n", m.plus15);
  report_msg(kNormal, "pixel_max   =%5d       ", m.pixel_max);
  report_msg(kNormal, "pixel_min   =%5d\n\n", m.pixel_min);
}

// CAM_EXP values on the left, CAM_SYS values on the right.
void exp_sys_part(const camera::CAM_EXP& e, const camera::CAM_SYS& s) {
  // Each left cell is 24 characters wide: 13 for the label and equals sign, 5 for the value and 6
  // spaces. That keeps the right column aligned.
  report_msg(kNormal, "CAM_EXP fields          ");
  report_msg(kNormal, "CAM_SYS fields\n");
  // The cast makes the argument match %ld whatever integer type the field has. An exposure of
  // 123456 takes six columns and shifts at200_id by one.
  report_msg(kNormal, "exposure    =%5ld      ", static_cast<long>(e.exposure));
  report_msg(kNormal, "at200_id    = %4d\n", s.at200_id());
  // Prints a factor, not the stored field: 0 shows as 1, and any other value, 1 included, shows as
  // 4.
  report_msg(kNormal, "gain        = %4d      ", e.gain != 0 ? 4 : 1);
  report_msg(kNormal, "frame       = %4d\n", s.frame());
  report_msg(kNormal, "corg        = %4d      ", e.corg);
  report_msg(kNormal, "open_delay  = %4d\n", s.open_delay());
  report_msg(kNormal, "rorg        = %4d      ", e.rorg);
  report_msg(kNormal, "close_delay = %4d\n", s.close_delay());
  report_msg(kNormal, "cols        = %4d      ", e.cols);
  report_msg(kNormal, "preamp_delay= %4d\n", s.preamp_delay());
  report_msg(kNormal, "rows        = %4d      ", e.rows);
  report_msg(kNormal, "speed       = %4d\n", s.speed());
  report_msg(kNormal, "sbin        = %4d      ", e.sbin);
  report_msg(kNormal, "data_bits   = %4d\n", s.data_bits());
  // The CAM_SYS values have run out, so from here each left value ends its own line.
  report_msg(kNormal, "pbin        = %4d\n", e.pbin);
  report_msg(kNormal, "mpp_mode    = %4d\n", e.mpp_mode);
  report_msg(kNormal, "clr_cnt     = %4d\n", e.clr_cnt);
  report_msg(kNormal, "row_shift   = %4d\n\n", e.row_shift);
}

}  // namespace

// Takes no arguments from the program text: p goes back unchanged. The misc, exp and sys pointers
// of the current camera are dereferenced unchecked, so they must be set before the command runs.
Position cmd_stat(Position p) {
  report_msg(kNormal, "\nMISC fields:             cam %d, controller %X status:\n\n",
             camera::current.number, camera::at200_base);
  // Both layouts end with a blank line, so the part that follows starts the same way after either.
  if (interp::is_qxb()) {
    misc_part_qxb(*camera::current.misc);
  } else {
    misc_part(*camera::current.misc);
  }
  exp_sys_part(*camera::current.exp, *camera::current.sys);
  // Added after the records: where the station stands.
  report_msg(kNormal, "site        = %s\n", station::site_text().c_str());
  return p;
}

}  // namespace afb
