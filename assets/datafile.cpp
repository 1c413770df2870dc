// Opening the files of the data directory: regular files of plausible size only.
#include "datafile.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

static FILE* refuse(int fd, DataFault why, DataFault* fault)
{
  if (fd >= 0)
    close(fd);
  *fault = why;
  return NULL;
}

FILE* open_data_file(const char* path, long max_bytes, long* size, DataFault* fault)
{
  struct stat st;
  DataFault ignored;
  if (!fault)
    fault = &ignored;
  if (size)
    *size = 0;

  // Looked at before it is opened: opening some devices already does
  // something.  Then looked at again through the descriptor, in case the
  // name was swapped in between; O_NONBLOCK keeps a FIFO from blocking open().
  if (stat(path, &st) != 0)
    return refuse(-1, DATA_MISSING, fault);
  if (!S_ISREG(st.st_mode))
    return refuse(-1, DATA_NOT_A_FILE, fault);
  int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0)
    return refuse(-1, DATA_MISSING, fault);
  if (fstat(fd, &st) != 0)
    return refuse(fd, DATA_UNREADABLE, fault);
  if (!S_ISREG(st.st_mode))
    return refuse(fd, DATA_NOT_A_FILE, fault);
  if (st.st_size > max_bytes)
    return refuse(fd, DATA_TOO_LARGE, fault);
  int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
    return refuse(fd, DATA_UNREADABLE, fault);
  FILE* in = fdopen(fd, "rb");
  if (!in)
    return refuse(fd, DATA_UNREADABLE, fault);
  if (size)
    *size = (long)st.st_size;
  *fault = DATA_OK;
  return in;
}

unsigned char* read_data_file(const char* path, long max_bytes, long* size, DataFault* fault)
{
  DataFault ignored;
  long length = 0;
  if (!fault)
    fault = &ignored;
  if (size)
    *size = 0;
  FILE* in = open_data_file(path, max_bytes, &length, fault);
  if (!in)
    return NULL;
  // One byte more than the file had when it was looked at: a file that grew
  // in the meantime is read no further than the limit.
  unsigned char* data = (unsigned char*)malloc((size_t)length + 1);
  size_t got = data ? fread(data, 1, (size_t)length + 1, in) : 0;
  bool failed = !data || ferror(in) || got != (size_t)length;
  fclose(in);
  if (failed) {
    free(data);
    *fault = DATA_UNREADABLE;
    return NULL;
  }
  if (size)
    *size = length;
  return data;
}

const char* data_fault_text(DataFault fault)
{
  switch (fault) {
  case DATA_OK:
    return "readable";
  case DATA_MISSING:
    return "not found";
  case DATA_NOT_A_FILE:
    return "not a regular file";
  case DATA_TOO_LARGE:
    return "too large";
  case DATA_UNREADABLE:
    return "unreadable";
  }
  return "unreadable";
}

int checkstr(const char* arg, const char* wort)
{
  while (*arg) {
    if (*arg != *wort)
      return 0;
    arg++;
    wort++;
  }
  return 1;
}
