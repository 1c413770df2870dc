// A shell command run to its end, with what it printed.
#ifndef COMMAND_H
#define COMMAND_H

#include <string>

struct CommandOutput {
  int status = -1;   // exit status; 128 + the signal when killed; -1 when it did not start
  std::string text;  // standard output (add 2>&1 to the command for errors too)
};

CommandOutput run_command(const std::string& cmd);

#endif
