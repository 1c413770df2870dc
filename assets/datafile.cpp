// Opening the files of the data directory: regular files of plausible size
// only, read whole by a read bounded in bytes.
#include "datafile.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static int refuse(int fd, DataFault why, DataFault* fault)
{
  if (fd >= 0)
    close(fd);
  *fault = why;
  return -1;
}

DataFault data_fault_of_errno(int err)
{
  switch (err) {
  case ENOENT:
  case ENOTDIR:
    return DATA_MISSING;
  case EACCES:
  case EPERM:
    return DATA_DENIED;
  }
  return DATA_UNREADABLE;
}

// A descriptor of `path` when it is a regular file of at most max_bytes, its
// size in *length; else -1 and *fault.
static int open_regular(const char* path, long max_bytes, long* length, DataFault* fault)
{
  struct stat st;
  // Looked at before it is opened: opening some devices already does
  // something.  Then looked at again through the descriptor, in case the
  // name was swapped in between; O_NONBLOCK keeps a FIFO from blocking open().
  if (stat(path, &st) != 0)
    return refuse(-1, data_fault_of_errno(errno), fault);
  if (!S_ISREG(st.st_mode))
    return refuse(-1, DATA_NOT_A_FILE, fault);
  int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0)
    return refuse(-1, data_fault_of_errno(errno), fault);
  if (fstat(fd, &st) != 0)
    return refuse(fd, DATA_UNREADABLE, fault);
  if (!S_ISREG(st.st_mode))
    return refuse(fd, DATA_NOT_A_FILE, fault);
  if (st.st_size < 0 || st.st_size > max_bytes)
    return refuse(fd, DATA_TOO_LARGE, fault);
  *length = (long)st.st_size;
  return fd;
}

unsigned char* read_data_file(const char* path, long max_bytes, long* size, DataFault* fault)
{
  DataFault ignored;
  long length = 0;
  if (!fault)
    fault = &ignored;
  if (size)
    *size = 0;
  int fd = open_regular(path, max_bytes, &length, fault);
  if (fd < 0)
    return NULL;
  // Reads what the file said it had, then asks for a little more: getting
  // any means the file is not what its size says (it grew, or it is a
  // pseudo-file whose size is 0), and the read stops there instead of
  // following it.  The look past the end asks for 64 bytes, not one, as
  // some pseudo-files (/proc/self/pagemap) only give whole 8-byte words.
  size_t want = (size_t)length, got = 0;
  unsigned char* data = (unsigned char*)malloc(want + 1);
  unsigned char beyond[64];
  bool failed = !data, more = false;
  while (!failed) {
    bool past = got == want;
    ssize_t n = past ? read(fd, beyond, sizeof(beyond)) : read(fd, data + got, want - got);
    if (n < 0 && errno == EINTR)
      continue;
    failed = n < 0;
    more = past && n > 0;
    if (n <= 0 || past)
      break;
    got += (size_t)n;
  }
  close(fd);
  if (failed || more || got != want) {
    free(data);
    *fault = failed ? DATA_UNREADABLE : DATA_CHANGING;
    return NULL;
  }
  if (size)
    *size = length;
  *fault = DATA_OK;
  return data;
}

// The bytes read, as a stream the readers can seek in.
struct DataStream {
  unsigned char* data;
  long size;
  long at;
};

static ssize_t stream_read(void* cookie, char* buf, size_t n)
{
  DataStream* s = (DataStream*)cookie;
  size_t left = (size_t)(s->size - s->at);
  if (n > left)
    n = left;
  memcpy(buf, s->data + s->at, n);
  s->at += (long)n;
  return (ssize_t)n;
}

static int stream_seek(void* cookie, off64_t* offset, int whence)
{
  DataStream* s = (DataStream*)cookie;
  off64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? s->at : s->size;
  if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END)
    return -1;
  off64_t to = base + *offset;
  if (*offset > s->size || *offset < -s->size || to < 0 || to > s->size)
    return -1;
  s->at = (long)to;
  *offset = to;
  return 0;
}

static int stream_close(void* cookie)
{
  DataStream* s = (DataStream*)cookie;
  free(s->data);
  free(s);
  return 0;
}

FILE* open_data_file(const char* path, long max_bytes, long* size, DataFault* fault)
{
  DataFault ignored;
  long length = 0;
  if (!fault)
    fault = &ignored;
  if (size)
    *size = 0;
  unsigned char* data = read_data_file(path, max_bytes, &length, fault);
  if (!data)
    return NULL;
  DataStream* s = (DataStream*)malloc(sizeof(DataStream));
  cookie_io_functions_t io = {stream_read, NULL, stream_seek, stream_close};
  FILE* in = s ? fopencookie(s, "rb", io) : NULL;
  if (!in) {
    free(s);
    free(data);
    *fault = DATA_UNREADABLE;
    return NULL;
  }
  *s = DataStream{data, length, 0};
  if (size)
    *size = length;
  return in;
}

const char* data_fault_text(DataFault fault)
{
  switch (fault) {
  case DATA_OK:
    return "readable";
  case DATA_MISSING:
    return "not found";
  case DATA_DENIED:
    return "cannot read (permission denied)";
  case DATA_NOT_A_FILE:
    return "not a regular file";
  case DATA_TOO_LARGE:
    return "too large";
  case DATA_CHANGING:
    return "not as long as its size says (growing, or a pseudo-file)";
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
