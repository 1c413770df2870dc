// Whether the player's own init.ini can be read. It is read here exactly as
// the init.ini reader will read it, so whatever the reader would refuse (a
// pseudo-file under /proc, a file too large) is said before the game
// chooses its settings, and the data directory's init.ini is read instead,
// whatever the reason.
#include "ownini.h"

#include <ctype.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <string>

#include "datafile.h"

void own_ini_problem(const char* path, char* out, size_t n)
{
  struct stat st;
  out[0] = 0;
  if (lstat(path, &st) != 0 && (errno == ENOENT || errno == ENOTDIR))
    return;
  const char* kind = NULL;
  std::string reason;
  if (stat(path, &st) != 0) {
    reason = strerror(errno);
  } else if (S_ISDIR(st.st_mode)) {
    kind = "a directory";
  } else if (S_ISFIFO(st.st_mode)) {
    kind = "a FIFO";
  } else if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) {
    kind = "a device";
  } else if (S_ISSOCK(st.st_mode)) {
    kind = "a socket";
  } else if (!S_ISREG(st.st_mode)) {
    kind = "not a regular file";
  } else {
    long size = 0;
    DataFault fault = DATA_OK;
    unsigned char* bytes = read_data_file(path, MAX_INI_BYTES, &size, &fault);
    bool read = bytes != NULL;
    free(bytes);
    if (read)
      return;
    reason = fault == DATA_DENIED      ? "permission denied"
             : fault == DATA_MISSING   ? "no such file or directory"
             : fault == DATA_TOO_LARGE ? "larger than 64 KiB"
             : fault == DATA_CHANGING  ? "not as long as its size says: a pseudo-file, or changing"
                                       : data_fault_text(fault);
  }
  if (kind) {
    snprintf(out, n, "it is %s", kind);
    return;
  }
  if (!reason.empty())
    reason[0] = (char)tolower((unsigned char)reason[0]);
  snprintf(out, n, "it cannot be read (%s)", reason.c_str());
}
