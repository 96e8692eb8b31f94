// rd: exposure wait, readout into EMS, header snapshot.
#include "camera/readout.h"

#include "camera/at200.h"
#include "camera/camera_commands.h"
#include "camera/cameras.h"
#include "camera/controller_wait.h"
#include "camera/operation_script.h"
#include "camera/readout_outcome.h"
#include "interp/program.h"
#include "interp/report.h"
#include "platform/machine_time.h"
#include "station/data_file.h"

namespace camera {

namespace {

// Waits while the DSP is busy with the exposure. False, with a message, when the wait was
// broken off or the controller never finished.
bool wait_for_exposure() {
  switch (wait_for_controller(dsp_busy)) {
    case ControllerWait::kDone:
      return true;
    case ControllerWait::kBrokenOff:
      interp::report_msg(interp::kError, "Wait for controller %X broken off; no image read.\n",
                         at200_base);
      note_readout(current.number, ReadoutOutcome::kBrokenOff);
      return false;
    case ControllerWait::kTimedOut:
      interp::report_msg(interp::kError,
                         "Controller %X never finished the exposure; no image read.\n", at200_base);
      note_readout(current.number, ReadoutOutcome::kNeverFinished);
      return false;
  }
  return false;
}

// Words the readout script delivers for the region and binning (32-bit unsigned).
uint32_t word_count(const CAM_EXP& exp) {
  const uint32_t bins = uint32_t{static_cast<uint16_t>(exp.sbin)} * static_cast<uint16_t>(exp.pbin);
  if (bins == 0) return 0;
  return uint32_t{static_cast<uint16_t>(exp.cols)} * static_cast<uint16_t>(exp.rows) / bins;
}

bool wait_first_word() {
  const platform::MicroTime deadline = platform::machine_time() + kFirstWordBound;
  for (;;) {
    if (fifo_status() & kFifoNotEmpty) return true;
    if (platform::machine_time() >= deadline) return false;
  }
}

void take_header_snapshot() {
  set_header_misc(current.header, *current.misc);
  set_header_sys(current.header, *current.sys);
  set_header_exp(current.header, *current.exp);
}

}  // namespace

Position cmd_rd(Position p) {
  if (!wait_for_exposure()) return p;
  const uint32_t words = word_count(*current.exp);
  load_script(readout_script());
  wait_dsp_quiet();
  fifo_reset();
  // From here to the end of the transfer the station only polls and reads: the FIFO holds
  // 4096 words, a few milliseconds of conversions.
  dsp_host_command(kHostRunScript);
  if (!wait_first_word()) {
    interp::report_msg(interp::kError, "Timeout while waiting for data from controller %X.\n",
                       at200_base);
    note_readout(current.number, ReadoutOutcome::kNoData);
    return p;
  }
  const TransferEnd end = fifo_to_ems(current.misc->ems_handle);
  MISC& misc = *current.misc;
  misc.image_size = 0;
  ReadoutOutcome outcome = ReadoutOutcome::kImage;
  if (!(fifo_status() & kFifoNotFull)) {
    interp::report_msg(interp::kError, "FIFO overflow detected for controller %X.\n", at200_base);
    outcome = ReadoutOutcome::kOverflow;
  } else if (end == TransferEnd::kStalled) {
    interp::report_msg(interp::kError,
                       "Controller %X stopped sending data in the middle of the readout; no "
                       "image read.\n",
                       at200_base);
    outcome = ReadoutOutcome::kStalled;
  } else if (end == TransferEnd::kPageNotMapped) {
    interp::report_msg(interp::kError,
                       "An EMS page could not be mapped during the readout of controller %X; "
                       "no image read.\n",
                       at200_base);
    outcome = ReadoutOutcome::kPageNotMapped;
  } else {
    misc.image_size = static_cast<int32_t>(words);
  }
  note_readout(current.number, outcome);
  take_header_snapshot();
  if (interp::is_qxb()) station::readout_data_record = station::data_record;
  return p;
}

}  // namespace camera
