// Opening the files of the data directory.  A data file is read only when it
// is a regular file of a plausible size: a FIFO would block the start for
// ever, a device such as /dev/zero never ends, and a directory or a huge file
// is no data of ours.  Everything here is plain C and needs no Allegro, so the
// fuzzers and the tools can build it too.
#ifndef DATAFILE_H
#define DATAFILE_H

#include <stdio.h>

// The largest file each kind of data may be.
#define MAX_MEDIA_BYTES (4L << 20)  // a sound or a picture
#define MAX_INI_BYTES (64L << 10)   // init.ini

// Why a data file was not opened.
enum DataFault {
  DATA_OK = 0,
  DATA_MISSING,     // cannot be opened (missing, no permission)
  DATA_NOT_A_FILE,  // a FIFO, a device, a directory, a socket
  DATA_TOO_LARGE,   // larger than the limit of its kind
  DATA_UNREADABLE   // a read failed, or no memory to read it into
};

// Opens `path` for binary reading if it is a regular file of at most
// max_bytes; never blocks, not even on a FIFO.  Fills *size (when not NULL)
// and *fault; NULL when refused.
FILE* open_data_file(const char* path, long max_bytes, long* size, DataFault* fault);

// The whole of a data file of at most max_bytes, in memory from malloc (the
// caller frees it); *size is its length.  NULL when refused, *fault says why.
unsigned char* read_data_file(const char* path, long max_bytes, long* size, DataFault* fault);

// A few words for the console: "not found", "not a regular file", ...
const char* data_fault_text(DataFault fault);

// 1 when wort begins with the whole of arg: how both readers match their
// keywords, so "camera" also matches "camera_front" and "rem" any remark.
int checkstr(const char* arg, const char* wort);

#endif
