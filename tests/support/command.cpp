// A shell command run to its end, with what it printed.
#include "command.h"

#include <stdio.h>
#include <sys/wait.h>

CommandOutput run_command(const std::string& cmd)
{
  CommandOutput o;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p)
    return o;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof(buf), p)) > 0)
    o.text.append(buf, n);
  int st = pclose(p);
  o.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  return o;
}
