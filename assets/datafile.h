// Opening the files of the data directory.  A data file is read only when it
// is a regular file of a plausible size: a FIFO would block the start for
// ever, a device such as /dev/zero never ends, and a directory or a huge file
// is no data of ours.  Every file is read whole into memory by a read that
// stops a few bytes past the size the file claims, so a pseudo-file (/proc's
// say size 0 and may never end) or a file growing while it is read costs no
// more than its limit.  Everything here is plain C and needs no Allegro, so
// the fuzzers and the tools can build it too.
#ifndef DATAFILE_H
#define DATAFILE_H

#include <stdio.h>

// The largest file each kind of data may be.
#define MAX_MEDIA_BYTES (4L << 20)  // a sound or a picture
#define MAX_INI_BYTES (64L << 10)   // init.ini

// Why a data file was not opened.
enum DataFault {
  DATA_OK = 0,
  DATA_MISSING,     // no such file, or a link to nothing
  DATA_DENIED,      // there, but we may not read it (permissions)
  DATA_NOT_A_FILE,  // a FIFO, a device, a directory, a socket
  DATA_TOO_LARGE,   // larger than the limit of its kind
  DATA_CHANGING,    // its bytes are not as many as its size says: growing,
                    // shrinking, or a pseudo-file
  DATA_UNREADABLE   // a read failed, or no memory to read it into
};

// The whole of a data file of at most max_bytes, in memory from malloc (the
// caller frees it); *size is its length.  NULL when refused, *fault says why.
// Never blocks, not even on a FIFO, and never reads more than 64 bytes past
// max_bytes, whatever the file system says.
unsigned char* read_data_file(const char* path, long max_bytes, long* size, DataFault* fault);

// The same bytes as a FILE for binary reading (fseek and ftell work on it);
// what was read is all there is, however the file changes afterwards.
// Fills *size (when not NULL) and *fault; NULL when refused.
FILE* open_data_file(const char* path, long max_bytes, long* size, DataFault* fault);

// Why opening or looking at a file failed with this errno.
DataFault data_fault_of_errno(int err);

// A few words for the console: "not found", "not a regular file",
// "cannot read (permission denied)", ...
const char* data_fault_text(DataFault fault);

// 1 when wort begins with the whole of arg: how both readers match their
// keywords, so "camera" also matches "camera_front" and "rem" any remark.
int checkstr(const char* arg, const char* wort);

#endif
