// Registration of the command table.
#include "interp/command_table.h"

#include <iterator>
#include <string_view>

#include "afb/afb_commands.h"
#include "camera/camera_commands.h"
#include "display/view_command.h"
#include "image/image_commands.h"
#include "interp/builtins.h"
#include "interp/program.h"
#include "interp/symbols.h"
#include "station/sun_commands.h"

namespace interp {

namespace {

// Fills the low end of the shared symbol table with the language's built-in words, so that the
// parser finds commands, constants and `end` the same way as symbols a user creates. The rows are
// built at compile time in the order of CommandIndex, and assertions tie the two together.
// register_commands() copies them by index and marks the remaining entries free for parse_line()
// to fill. It has to run before the first line is parsed.
struct Entry {
  const char* name;
  int16_t type;
  int16_t value;
  Handler handler;
};

constexpr Entry command(const char* name, Handler h) { return Entry{name, SYM_COMMAND, 0, h}; }
// With no handler to call, step() hands a constant to the command that asks for it as type and
// value: `on` gives SYM_CONSTANT and 1.
constexpr Entry constant(const char* name, int16_t v) {
  return Entry{name, SYM_CONSTANT, v, nullptr};
}

// A row's position becomes its index in symbol_table, so it must equal its CommandIndex: `sel` is
// row 18 and kCmdSel is 18. A row added in the middle moves the later ones; add at the end of both
// lists.
constexpr Entry kTable[] = {
    command("date", cmd_date),
    command("print", cmd_print),
    command("do", cmd_do),
    command("begin", cmd_begin),
    Entry{"end", SYM_END, 0, nullptr},
    command("stop", cmd_stop),
    constant("run", 1),
    constant("open", 1),
    constant("close", 0),
    constant("low", 0),
    constant("high", 1),
    constant("on", 1),
    constant("off", 0),
    command("xeq", cmd_xeq),
    command("sys", cmd_sys),
    command("sleep", cmd_sleep),
    command("pause", cmd_pause),
    command("beep", cmd_beep),
    command("sel", afb::cmd_sel),
    command("sfw", afb::cmd_sfw),
    command("camid", afb::cmd_camid),
    command("rfw", afb::cmd_rfw),
    command("tei", afb::cmd_tei),
    command("tee", afb::cmd_tee),
    command("td", afb::cmd_td),
    command("tcf", afb::cmd_tcf),
    command("tfw", afb::cmd_tfw),
    command("heater", afb::cmd_heater),
    command("acpower", afb::cmd_acpower),
    command("plus5", afb::cmd_plus5),
    command("plus15", afb::cmd_plus15),
    command("minus15", afb::cmd_minus15),
    command("stat", afb::cmd_stat),
    command("cfifo", camera::cmd_cfifo),
    command("fccd", camera::cmd_fccd),
    command("gain", camera::cmd_gain),
    command("pb", camera::cmd_pb),
    command("pre", camera::cmd_pre),
    command("rm", camera::cmd_rm),
    command("roi", camera::cmd_roi),
    command("rr", camera::cmd_rr),
    command("sb", camera::cmd_sb),
    command("sh", camera::cmd_sh),
    command("unload", camera::cmd_unload),
    command("type", camera::cmd_type),
    command("scale", camera::cmd_scale),
    command("expose", camera::cmd_expose),
    command("tp", camera::cmd_tp),
    command("rd", camera::cmd_rd),
    command("wthd", image::cmd_wthd),
    command("bin4x4", image::cmd_bin4x4),
    command("view", display::cmd_view),
    command("opmode", camera::cmd_opmode),
    command("fstat", afb::cmd_fstat),
    command("afbx", afb::cmd_afbx),
    command("compress", camera::cmd_compress),
    command("dusk", station::cmd_dusk),
    command("dawn", station::cmd_dawn),
    command("sun", station::cmd_sun),
};

static_assert(std::size(kTable) == kRegisteredCount);
static_assert(kCmdCompress + 1 == 56);  // the station's own table
static_assert(kSymbolCount - kRegisteredCount == kFreeSymbols);
// A row put in or left out ahead of one of these names moves it off its index and stops the build.
// The order between the checked names has to be kept by hand.
static_assert(std::string_view(kTable[kSymEnd].name) == "end");
static_assert(std::string_view(kTable[kCmdSel].name) == "sel");
static_assert(std::string_view(kTable[kCmdStat].name) == "stat");
static_assert(std::string_view(kTable[kCmdUnload].name) == "unload");
static_assert(std::string_view(kTable[kCmdBin4x4].name) == "bin4x4");
static_assert(std::string_view(kTable[kCmdCompress].name) == "compress");

}  // namespace

void register_commands() {
  for (int i = 0; i < kSymbolCount; ++i) {
    if (i < kRegisteredCount) {
      const Entry& e = kTable[i];
      symbol_table[i] = Symbol{e.name, e.type, e.value, e.handler};
    } else {
      symbol_table[i] = Symbol{"", SYM_FREE, 0, nullptr};
    }
  }
  // parse_line() fills an entry only when its type is SYM_FREE, so SYM_RESERVED keeps index 50
  // from becoming a user's symbol. The variant is asked for here, so set_program() must have run.
  if (is_qxb()) symbol_table[kCmdBin4x4] = Symbol{"", SYM_RESERVED, 0, nullptr};
}

}  // namespace interp
