// Station start-up and shutdown: from program start to the first prompt, and the
// orderly end of the program.
#pragma once

namespace station {

// Called once by the main routine after the command table is registered.
void startup(int argc, char** argv);

// Connects message output to the command log and to the display's return to text mode
// (startup() does it first; in-process tests do it in their set-up).
void connect_message_output();

// Closes everything and ends the program with status 255. In qxb it returns
// instead, and the caller ends the program with its own status.
void shutdown();

// Prints the usage text and ends the program with status 1.
[[noreturn]] void usage();

}  // namespace station
