// Which of the two station programs is running. `qx` and `qxb` are built from the same
// sources; each program's main fixes the variant before anything else runs, and the
// code consults it wherever the two programs differ.
#pragma once

namespace interp {

enum class Program { kQx, kQxb };

void set_program(Program p);
Program program();
inline bool is_qxb() { return program() == Program::kQxb; }

}  // namespace interp
