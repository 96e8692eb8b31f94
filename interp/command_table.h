// The command table: the registered symbols at the low indices of the symbol table
// (commands, constants and `end`), in the program's own order.
#pragma once

namespace interp {

// Indices of the registered symbols: the station's own table, then the commands added
// after it (the sun at the site), so that every index before them stays as it was.
enum CommandIndex {
  // clang-format off
  kCmdDate, kCmdPrint, kCmdDo, kCmdBegin, kSymEnd, kCmdStop,
  kConstRun, kConstOpen, kConstClose, kConstLow, kConstHigh, kConstOn, kConstOff,
  kCmdXeq, kCmdSys, kCmdSleep, kCmdPause, kCmdBeep,
  kCmdSel, kCmdSfw, kCmdCamid, kCmdRfw, kCmdTei, kCmdTee, kCmdTd, kCmdTcf, kCmdTfw,
  kCmdHeater, kCmdAcpower, kCmdPlus5, kCmdPlus15, kCmdMinus15, kCmdStat,
  kCmdCfifo, kCmdFccd, kCmdGain, kCmdPb, kCmdPre, kCmdRm, kCmdRoi, kCmdRr, kCmdSb, kCmdSh,
  kCmdUnload, kCmdType, kCmdScale, kCmdExpose, kCmdTp, kCmdRd, kCmdWthd, kCmdBin4x4,
  kCmdView, kCmdOpmode, kCmdFstat, kCmdAfbx, kCmdCompress,
  kCmdDusk, kCmdDawn, kCmdSun,
  // clang-format on
  kRegisteredCount
};

// Fills the registered indices and frees the rest. In qxb the bin4x4 index stays
// empty: it matches no token and is never given to a new symbol.
void register_commands();

}  // namespace interp
