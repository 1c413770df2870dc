// Data files as the game opens them (regular files of plausible size only,
// never blocking) and our own BMP and WAV header checks, on small files made
// here and on everything the generator writes.
#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "datafile.h"
#include "filebytes.h"
#include "datafiles.h"
#include "headercheck.h"
#include "input3DO.h"
#include "inputINI.h"
#include "sound.h"

namespace {

// A copy of b with the number at `at` changed.
Bytes patched(Bytes b, size_t at, uint32_t v, int bytes = 4)
{
  set_le(&b, at, v, bytes);
  return b;
}

// A copy of b with `more` after its end.
Bytes appended(Bytes b, const Bytes& more)
{
  b.insert(b.end(), more.begin(), more.end());
  return b;
}

// A bottom-up BMP of w x h pixels, `bits` deep, with a full palette at 8 bits.
Bytes make_bmp(int w, int h, int bits)
{
  int palette = bits == 8 ? 256 : 0;
  uint32_t stride = ((uint32_t)w * bits / 8 + 3) & ~3u;
  uint32_t off = 54 + 4 * palette;
  Bytes b = {'B', 'M'};
  put_le(&b, off + stride * h);
  put_le(&b, 0);
  put_le(&b, off);
  put_le(&b, 40);
  put_le(&b, (uint32_t)w);
  put_le(&b, (uint32_t)h);
  put_le(&b, 1, 2);
  put_le(&b, (unsigned)bits, 2);
  put_le(&b, 0);
  put_le(&b, stride * h);
  put_le(&b, 2835);
  put_le(&b, 2835);
  put_le(&b, 0);
  put_le(&b, 0);
  for (int i = 0; i < palette * 4; i++)
    b.push_back((unsigned char)i);
  for (uint32_t i = 0; i < stride * (uint32_t)h; i++)
    b.push_back((unsigned char)(i * 7));
  return b;
}

// An 8-bit BMP of w x h pixels carrying `entries` palette entries, saying
// it uses `used` colours (0: all 256), pixel (x, y) holding pixel(x, y).
Bytes make_bmp8(int w, int h, int entries, uint32_t used, unsigned char (*pixel)(int x, int y))
{
  Bytes b = make_bmp(w, h, 8);
  uint32_t stride = ((uint32_t)w + 3) & ~3u;
  Bytes rows(b.end() - stride * h, b.end());
  b.resize(54);
  for (int i = 0; i < entries; i++)
    b.insert(b.end(), {(unsigned char)(i * 16), (unsigned char)(255 - i), (unsigned char)(i * 3), 0});
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++)
      rows[y * stride + x] = pixel(x, y);
  b.insert(b.end(), rows.begin(), rows.end());
  set_le(&b, 2, (uint32_t)b.size());
  set_le(&b, 10, 54 + 4 * (uint32_t)entries);
  set_le(&b, 46, used);
  return b;
}

unsigned char below16(int x, int y)
{
  return (unsigned char)((x + 3 * y) % 16);
}

unsigned char one_at_200(int x, int y)
{
  return x == 2 && y == 1 ? 200 : below16(x, y);
}

Bytes fmt_chunk(unsigned tag, unsigned channels, uint32_t rate, unsigned bits)
{
  Bytes f;
  put_le(&f, tag, 2);
  put_le(&f, channels, 2);
  put_le(&f, rate);
  put_le(&f, rate * channels * bits / 8);
  put_le(&f, channels * bits / 8, 2);
  put_le(&f, bits, 2);
  return f;
}

// RIFF/WAVE around the given chunks; the RIFF size is filled in.
Bytes riff(const Bytes& chunks)
{
  Bytes b = {'R', 'I', 'F', 'F'};
  put_le(&b, (uint32_t)(4 + chunks.size()));
  b.insert(b.end(), {'W', 'A', 'V', 'E'});
  b.insert(b.end(), chunks.begin(), chunks.end());
  return b;
}

// A copy of a RIFF file whose RIFF size takes in all of it.
Bytes riff_to_the_end(Bytes b)
{
  set_le(&b, 4, (uint32_t)b.size() - 8);
  return b;
}

Bytes make_wav(unsigned channels, uint32_t rate, unsigned bits, size_t frames)
{
  Bytes c;
  put_chunk(&c, "fmt ", fmt_chunk(1, channels, rate, bits));
  put_chunk(&c, "data", Bytes(frames * channels * bits / 8, 0x40));
  return riff(c);
}

// ---------------------------------------------------------------------------
// Picture headers.

// A file for a header check and its verdict.
struct HeaderCase {
  const char* name;
  Bytes file;
  const char* refused_for;  // NULL: accepted; else a word of the reason
};

typedef bool (*HeaderCheck)(const unsigned char* file, size_t len, const char** why);

void expect_verdict(HeaderCheck check, const HeaderCase& c)
{
  const char* why = NULL;
  bool ok = check(c.file.data(), c.file.size(), &why);
  if (!c.refused_for) {
    EXPECT_TRUE(ok) << c.name << ": " << (why ? why : "");
  } else {
    ASSERT_FALSE(ok) << c.name;
    ASSERT_NE(why, nullptr);
    EXPECT_NE(std::string(why).find(c.refused_for), std::string::npos) << c.name << ": " << why;
  }
}

// Test names from the cases' own names.
template <class Case>
std::string case_name(const testing::TestParamInfo<Case>& i)
{
  return i.param.name;
}

class BmpCheck : public testing::TestWithParam<HeaderCase> {};

TEST_P(BmpCheck, AcceptsWhatTheGameCanUseOnly)
{
  expect_verdict(bmp_ok, GetParam());
}

Bytes cut(Bytes b, size_t n)
{
  b.resize(b.size() - n);
  return b;
}

const Bytes kLogo = make_bmp(30, 35, 24);

INSTANTIATE_TEST_SUITE_P(
    Headers, BmpCheck,
    testing::Values(
        HeaderCase{"Logo24", kLogo, NULL},
        HeaderCase{"Palette8", make_bmp(31, 5, 8), NULL},
        HeaderCase{"Deep32", make_bmp(3, 3, 32), NULL},
        HeaderCase{"OnePixel", make_bmp(1, 1, 24), NULL},
        HeaderCase{"WidestRow", make_bmp(4096, 1, 8), NULL},
        HeaderCase{"Height2To27", patched(kLogo, 22, 1u << 27), "height"},
        HeaderCase{"Width2To27", patched(kLogo, 18, 1u << 27), "width"},
        HeaderCase{"HeightMinus2To31", patched(kLogo, 22, 0x80000000u), "height"},
        HeaderCase{"TopDownRows", patched(kLogo, 22, (uint32_t)-35), "height"},
        HeaderCase{"FlippedHeightBits", patched(kLogo, 22, 134217984u), "height"},
        HeaderCase{"Width4097", patched(make_bmp(4096, 1, 8), 18, 4097), "width"},
        HeaderCase{"ZeroWidth", patched(kLogo, 18, 0), "width"},
        HeaderCase{"Rle8On24Bits", patched(kLogo, 30, 1), "compressed"},
        HeaderCase{"Bitfields", patched(make_bmp(3, 3, 32), 30, 3), "compressed"},
        HeaderCase{"SixteenBits", patched(kLogo, 28, 16, 2), "bits"},
        HeaderCase{"TwoPlanes", patched(kLogo, 26, 2, 2), "plane"},
        HeaderCase{"V5Header", patched(kLogo, 14, 124), "40-byte"},
        HeaderCase{"Os2Header", patched(kLogo, 14, 12), "40-byte"},
        HeaderCase{"NotBm", patched(kLogo, 0, 'X', 2), "not a BMP"},
        HeaderCase{"LastRowShort", cut(kLogo, 1), "past the end"},
        HeaderCase{"HeaderOnly", cut(kLogo, kLogo.size() - 54), "past the end"},
        HeaderCase{"ShortHeader", cut(kLogo, kLogo.size() - 53), "too short"},
        HeaderCase{"OffsetPastTheEnd", patched(kLogo, 10, 0xfffffff0u), "offset"},
        HeaderCase{"OffsetInsideTheHeader", patched(kLogo, 10, 20), "offset"},
        HeaderCase{"OddPaletteGap", patched(kLogo, 10, 56), "offset"},
        HeaderCase{"PaletteOf257", patched(make_bmp(30, 35, 8), 10, 54 + 4 * 257), "offset"},
        // An 8-bit picture carries every entry it says it uses, and its
        // pixels index only entries it carries.
        HeaderCase{"Palette16Used16", make_bmp8(7, 5, 16, 16, below16), NULL},
        HeaderCase{"Palette256Used16", make_bmp8(7, 5, 256, 16, one_at_200), NULL},
        HeaderCase{"Palette16UsedAll", make_bmp8(7, 5, 16, 0, below16), "fewer entries"},
        HeaderCase{"NoPaletteAt8Bits", make_bmp8(7, 5, 0, 0, below16), "fewer entries"},
        HeaderCase{"NoPaletteUsed1", make_bmp8(7, 5, 0, 1, below16), "fewer entries"},
        HeaderCase{"Palette16Used20", make_bmp8(7, 5, 16, 20, below16), "fewer entries"},
        HeaderCase{"PixelPastPalette", make_bmp8(7, 5, 16, 16, one_at_200), "outside the palette"},
        HeaderCase{"Uses257Colours", make_bmp8(7, 5, 256, 257, below16), "more than 256"},
        HeaderCase{"NoPaletteAt24Bits", patched(kLogo, 46, 5), NULL}),
    case_name<HeaderCase>);

// ---------------------------------------------------------------------------
// Sound headers.

class WavCheck : public testing::TestWithParam<HeaderCase> {};

TEST_P(WavCheck, AcceptsWhatTheGameCanPlayOnly)
{
  expect_verdict(wav_ok, GetParam());
}

Bytes wav_of(std::initializer_list<std::pair<const char*, Bytes>> chunks)
{
  Bytes c;
  for (const auto& k : chunks) {
    if (k.first)
      put_chunk(&c, k.first, k.second);
    else
      c.insert(c.end(), k.second.begin(), k.second.end());  // raw bytes: a pad byte
  }
  return riff(c);
}

const Bytes kPcm16 = fmt_chunk(1, 1, 22050, 16);
const Bytes kSamples(64, 0x22);

const Bytes kMono16 = make_wav(1, 22050, 16, 100);

INSTANTIATE_TEST_SUITE_P(
    Headers, WavCheck,
    testing::Values(
        HeaderCase{"Mono16", kMono16, NULL},
        HeaderCase{"Stereo8", make_wav(2, 11025, 8, 10), NULL},
        HeaderCase{"OneFrame", make_wav(2, 48000, 16, 1), NULL},
        HeaderCase{"EvenListFirst", wav_of({{"LIST", Bytes(6, 'a')}, {"fmt ", kPcm16}, {"data", kSamples}}), NULL},
        HeaderCase{"LongFormat", wav_of({{"fmt ", appended(kPcm16, {0, 0})},
                                      {"data", kSamples}}), NULL},
        HeaderCase{"TrailingBytes", appended(kMono16, {9}), NULL},
        HeaderCase{"OddListPadded", wav_of({{"LIST", Bytes(5, 'a')}, {nullptr, Bytes(1, 0)}, {"fmt ", kPcm16}, {"data", kSamples}}),
                NULL},
        // Without its pad byte the next chunk is read one byte late.
        HeaderCase{"OddListUnpadded", wav_of({{"LIST", Bytes(5, 'a')}, {"fmt ", kPcm16}, {"data", kSamples}}),
                "past the end"},
        // Nothing after the first data chunk is read, not even a chunk that
        // would not fit.
        HeaderCase{"HugeSecondData", riff_to_the_end(appended(kMono16, {'d', 'a', 't', 'a', 255, 255, 255, 255})), NULL},
        HeaderCase{"RiffSizePastTheEnd", patched(kMono16, 4, 0xfffffff0u), "RIFF size"},
        HeaderCase{"DataPastTheEnd", patched(kMono16, 40, 201), "past the end"},
        HeaderCase{"HugeData", patched(kMono16, 40, 0x7fffffffu), "past the end"},
        HeaderCase{"FloatSamples", wav_of({{"fmt ", fmt_chunk(3, 1, 22050, 32)}, {"data", kSamples}}), "PCM"},
        HeaderCase{"NoChannels", patched(kMono16, 22, 0, 2), "channels"},
        HeaderCase{"ThreeChannels", wav_of({{"fmt ", fmt_chunk(1, 3, 22050, 16)}, {"data", kSamples}}), "channels"},
        HeaderCase{"TwentyFourBits", wav_of({{"fmt ", fmt_chunk(1, 1, 22050, 24)}, {"data", kSamples}}), "bits"},
        HeaderCase{"RateZero", patched(kMono16, 24, 0), "rate"},
        HeaderCase{"Rate200k", patched(kMono16, 24, 200000), "rate"},
        HeaderCase{"BlockSizeWrong", patched(kMono16, 32, 4, 2), "block"},
        HeaderCase{"DataBeforeFormat", wav_of({{"data", kSamples}, {"fmt ", kPcm16}}), "before its format"},
        HeaderCase{"NoData", wav_of({{"fmt ", kPcm16}}), "no sound data"},
        HeaderCase{"EmptyData", wav_of({{"fmt ", kPcm16}, {"data", Bytes()}}), "no sound data"},
        HeaderCase{"TwoFormats", wav_of({{"fmt ", kPcm16}, {"fmt ", kPcm16}, {"data", kSamples}}), "two formats"},
        HeaderCase{"ShortFormat", wav_of({{"fmt ", Bytes(kPcm16.begin(), kPcm16.begin() + 14)}, {"data", kSamples}}),
                "too short"},
        HeaderCase{"NotWave", patched(kMono16, 8, 0x45564157u + 1), "not a RIFF"},
        HeaderCase{"Truncated", Bytes(kMono16.begin(), kMono16.begin() + 11), "too short"}),
    case_name<HeaderCase>);

// What the reader found is what the sound is made of: the first format and
// the first data chunk, whole frames only, whatever follows.
struct WavReadCase {
  const char* name;
  Bytes file;
  int channels, bits, rate;
  size_t frames;
  size_t samples_at;  // offset of the first sample in the file
};

// A second format and data chunk after the first data chunk: inside the
// RIFF data, or after its end.
Bytes with_second_pair(bool inside_riff)
{
  Bytes b = wav_of({{"fmt ", kPcm16}, {"data", kSamples}});  // its RIFF ends here
  put_chunk(&b, "fmt ", fmt_chunk(1, 2, 1000000, 8));
  put_chunk(&b, "data", Bytes(6, 1));
  return inside_riff ? riff_to_the_end(b) : b;
}

const WavReadCase wav_read_cases[] = {
    {"Mono16", kMono16, 1, 16, 22050, 100, 44},
    {"Stereo8", make_wav(2, 11025, 8, 10), 2, 8, 11025, 10, 44},
    {"PartialFrameLeftOut", wav_of({{"fmt ", fmt_chunk(1, 2, 8000, 16)}, {"data", Bytes(7, 3)}}), 2, 16, 8000, 1, 44},
    {"SecondPairInsideRiff", with_second_pair(true), 1, 16, 22050, 32, 44},
    {"SecondPairAfterRiff", with_second_pair(false), 1, 16, 22050, 32, 44},
    {"AfterPaddedList", wav_of({{"LIST", Bytes(5, 'a')}, {nullptr, Bytes(1, 0)}, {"fmt ", kPcm16}, {"data", kSamples}}),
     1, 16, 22050, 32, 58},
};

TEST(WavRead, TheFirstFormatAndDataChunkOnly)
{
  for (const WavReadCase& c : wav_read_cases) {
    WavSound w;
    const char* why = "";
    ASSERT_TRUE(wav_read(c.file.data(), c.file.size(), &w, &why)) << c.name << ": " << why;
    EXPECT_EQ(w.channels, c.channels) << c.name;
    EXPECT_EQ(w.bits, c.bits) << c.name;
    EXPECT_EQ(w.rate, c.rate) << c.name;
    EXPECT_EQ(w.frames, c.frames) << c.name;
    EXPECT_EQ(w.samples, c.file.data() + c.samples_at) << c.name;
  }
}

// What the picture reader found: size, depth, the palette it carries.
TEST(BmpRead, HeaderAsRead)
{
  struct {
    const char* name;
    Bytes file;
    int w, h, bits, palette;
    size_t pixels, stride;
  } cases[] = {
      {"Logo24", kLogo, 30, 35, 24, 0, 54, 92},
      {"Deep32", make_bmp(3, 3, 32), 3, 3, 32, 0, 54, 12},
      {"Palette16", make_bmp8(7, 5, 16, 16, below16), 7, 5, 8, 16, 54 + 64, 8},
      {"Palette256", make_bmp(31, 5, 8), 31, 5, 8, 256, 54 + 1024, 32},
  };
  for (const auto& c : cases) {
    BmpHeader h;
    const char* why = "";
    ASSERT_TRUE(bmp_read(c.file.data(), c.file.size(), &h, &why)) << c.name << ": " << why;
    EXPECT_EQ(h.width, c.w) << c.name;
    EXPECT_EQ(h.height, c.h) << c.name;
    EXPECT_EQ(h.bits, c.bits) << c.name;
    EXPECT_EQ(h.palette, c.palette) << c.name;
    EXPECT_EQ(h.pixels, c.pixels) << c.name;
    EXPECT_EQ(h.stride, c.stride) << c.name;
  }
}

// Every picture and sound the generator writes passes (the tests run in the
// data directory).
Bytes slurp(const char* path)
{
  long size = 0;
  DataFault fault;
  unsigned char* data = read_data_file(path, MAX_MEDIA_BYTES, &size, &fault);
  Bytes b;
  if (data)
    b.assign(data, data + size);
  free(data);
  return b;
}

TEST(GeneratedData, EveryPictureAndSoundPassesItsCheck)
{
  for (const char* p : picture_files) {
    Bytes b = slurp(p);
    const char* why = "";
    ASSERT_FALSE(b.empty()) << p;
    EXPECT_TRUE(bmp_ok(b.data(), b.size(), &why)) << p << ": " << why;
  }
  for (const char* s : sound_files) {
    Bytes b = slurp(s);
    const char* why = "";
    ASSERT_FALSE(b.empty()) << s;
    EXPECT_TRUE(wav_ok(b.data(), b.size(), &why)) << s << ": " << why;
  }
}

// ---------------------------------------------------------------------------
// Opening: what is not a regular file of plausible size is refused at once.

class DataFiles : public testing::Test {
 protected:
  std::string dir;
  void SetUp() override
  {
    char tmpl[] = "/tmp/parallax-datafile-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
  }
  void TearDown() override { ASSERT_EQ(system(("rm -rf '" + dir + "'").c_str()), 0); }
  std::string make(const std::string& name, const std::string& how)
  {
    std::string path = dir + "/" + name;
    EXPECT_EQ(system(("cd '" + dir + "' && " + how).c_str()), 0) << how;
    return path;
  }
};

struct OpenCase {
  const char* name;
  const char* how;  // shell command that makes "f" in an empty directory
  long limit;
  DataFault fault;
};

class OpenData : public DataFiles, public testing::WithParamInterface<OpenCase> {};

TEST_P(OpenData, RefusesAllButRegularFilesOfPlausibleSize)
{
  const OpenCase& c = GetParam();
  std::string path = make("f", c.how);
  long size = -1;
  DataFault fault = DATA_OK;
  // A FIFO without a writer would block an ordinary open for ever.
  FILE* in = open_data_file(path.c_str(), c.limit, &size, &fault);
  EXPECT_EQ(fault, c.fault) << c.name << ": " << data_fault_text(fault);
  EXPECT_EQ(in != NULL, c.fault == DATA_OK);
  if (in) {
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(size, (long)st.st_size);
    // Reading is ordinary blocking reading again: all of it, then EOF.
    std::vector<char> buf((size_t)size + 1);
    EXPECT_EQ(fread(buf.data(), 1, buf.size(), in), (size_t)size);
    fclose(in);
  } else {
    EXPECT_EQ(size, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, OpenData,
    testing::Values(OpenCase{"Regular", "printf 'abc' > f", 100, DATA_OK},
                    OpenCase{"Empty", ": > f", 100, DATA_OK},
                    OpenCase{"AtTheLimit", "head -c 100 /dev/zero > f", 100, DATA_OK},
                    OpenCase{"OverTheLimit", "head -c 101 /dev/zero > f", 100, DATA_TOO_LARGE},
                    OpenCase{"SparseHuge", "truncate -s 3G f", MAX_MEDIA_BYTES, DATA_TOO_LARGE},
                    OpenCase{"Missing", "true", 100, DATA_MISSING},
                    OpenCase{"DanglingLink", "ln -s nowhere f", 100, DATA_MISSING},
                    OpenCase{"LinkToRegular", "printf 'abc' > g && ln -s g f", 100, DATA_OK},
                    OpenCase{"Fifo", "mkfifo f", 100, DATA_NOT_A_FILE},
                    OpenCase{"Directory", "mkdir f", 100, DATA_NOT_A_FILE},
                    OpenCase{"DevZeroLink", "ln -s /dev/zero f", MAX_INI_BYTES, DATA_NOT_A_FILE},
                    OpenCase{"DevNullLink", "ln -s /dev/null f", MAX_INI_BYTES, DATA_NOT_A_FILE},
                    // Regular files of size 0 that never end, or hold more
                    // than their size says.
                    OpenCase{"ProcPagemapLink", "ln -s /proc/self/pagemap f", MAX_INI_BYTES, DATA_CHANGING},
                    OpenCase{"ProcMapsLink", "ln -s /proc/self/maps f", MAX_MEDIA_BYTES, DATA_CHANGING},
                    OpenCase{"ProcStatusLink", "ln -s /proc/self/status f", 100, DATA_CHANGING}),
    case_name<OpenCase>);

TEST_F(DataFiles, ReadsTheWholeFileExactly)
{
  std::string path = make("f", "printf 'BM\\001\\000\\377' > f");
  long size = 0;
  DataFault fault = DATA_MISSING;
  unsigned char* data = read_data_file(path.c_str(), 100, &size, &fault);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(fault, DATA_OK);
  ASSERT_EQ(size, 5);
  EXPECT_EQ(memcmp(data, "BM\001\000\377", 5), 0);
  free(data);
  std::string fifo = make("p", "mkfifo p");
  EXPECT_EQ(read_data_file(fifo.c_str(), 100, &size, &fault), nullptr);
  EXPECT_EQ(fault, DATA_NOT_A_FILE);
  EXPECT_EQ(size, 0);
}

// The stream over the bytes read seeks as a file does: the model loader
// measures the file with SEEK_END and reads its parts at offsets.
TEST_F(DataFiles, TheStreamSeeksLikeAFile)
{
  std::string path = make("f", "printf 'abcdefghij' > f");
  long size = 0;
  DataFault fault = DATA_MISSING;
  FILE* in = open_data_file(path.c_str(), 100, &size, &fault);
  ASSERT_NE(in, nullptr);
  ASSERT_EQ(size, 10);
  ASSERT_EQ(fseek(in, 0, SEEK_END), 0);
  EXPECT_EQ(ftell(in), 10);
  EXPECT_EQ(fgetc(in), EOF);
  ASSERT_EQ(fseek(in, 3, SEEK_SET), 0);
  char b[4] = {0};
  EXPECT_EQ(fread(b, 1, 3, in), 3u);
  EXPECT_STREQ(b, "def");
  ASSERT_EQ(fseek(in, -2, SEEK_END), 0);
  EXPECT_EQ(fgetc(in), 'i');
  EXPECT_NE(fseek(in, 11, SEEK_SET), 0) << "past the end";
  EXPECT_NE(fseek(in, -1, SEEK_SET), 0) << "before the start";
  // Changing the file afterwards changes nothing read.
  ASSERT_EQ(system(("printf 'XYZ' > '" + path + "'").c_str()), 0);
  ASSERT_EQ(fseek(in, 0, SEEK_SET), 0);
  EXPECT_EQ(fgetc(in), 'a');
  fclose(in);
}

// ---------------------------------------------------------------------------
// What the console says: the truth about why a file was not read.

TEST(DataFaults, ErrnoSaysWhy)
{
  const struct {
    int err;
    DataFault fault;
  } cases[] = {{ENOENT, DATA_MISSING}, {ENOTDIR, DATA_MISSING}, {ELOOP, DATA_UNREADABLE},
               {EACCES, DATA_DENIED},  {EPERM, DATA_DENIED},    {EIO, DATA_UNREADABLE},
               {ENOMEM, DATA_UNREADABLE}};
  for (const auto& c : cases)
    EXPECT_EQ(data_fault_of_errno(c.err), c.fault) << strerror(c.err);
  EXPECT_STREQ(data_fault_text(DATA_DENIED), "cannot read (permission denied)");
  EXPECT_STREQ(data_fault_text(DATA_MISSING), "not found");
  EXPECT_STREQ(data_fault_text(DATA_CHANGING), "not as long as its size says (growing, or a pseudo-file)");
}

// A reader run in a child process, with its console output; given up after
// a generous time (a reader that follows an endless file never returns).
struct ChildRun {
  bool ended;   // exited by itself
  int status;   // its exit status
  std::string out;
};

ChildRun run_child(const std::function<int()>& body, bool as_other_user)
{
  ChildRun r = {false, -1, ""};
  int p[2];
  if (pipe(p) != 0)
    return r;
  fflush(stdout);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(p[1], 1);
    close(p[0]);
    close(p[1]);
    // Root reads every file whatever its permissions: the reader runs as
    // nobody instead.
    if (as_other_user && geteuid() == 0 && (setgroups(0, NULL) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
      _exit(98);
    int status = body();
    fflush(stdout);
    _exit(status);
  }
  close(p[1]);
  time_t limit = time(NULL) + 120;
  char buf[65536];
  for (;;) {
    struct pollfd pf = {p[0], POLLIN, 0};
    int ready = poll(&pf, 1, 1000);
    if (ready > 0) {
      ssize_t n = read(p[0], buf, sizeof(buf));
      if (n <= 0)
        break;
      if (r.out.size() < (8u << 20))
        r.out.append(buf, (size_t)n);
    }
    if (time(NULL) > limit) {
      kill(pid, SIGKILL);
      break;
    }
  }
  close(p[0]);
  int st = 0;
  waitpid(pid, &st, 0);
  r.ended = WIFEXITED(st);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

// Each reader of outside data, and what it says about a file it does not
// read (%s: the path).
struct Reader {
  const char* kind;
  int (*read)(const char* path);  // 0 when the file was taken
  const char* denied;
  const char* changing;
};

const Reader readers[] = {
    // init.ini always gives a set-up, its own or the default: never "taken".
    {"init.ini", [](const char* path) { INIT init; lese_ini(path, &init); return 1; },
     "init.ini: cannot read '%s' (permission denied), using the default viewing set-up",
     "init.ini: '%s' is not as long as its size says (growing, or a pseudo-file), using the default viewing set-up"},
    {"model", [](const char* path) { MODEL m = {}; return lese_3do(&m, path) == 0 ? 0 : 1; },
     "!!! CANNOT READ %s (PERMISSION DENIED) !!!",
     "!!! %s IS NOT AS LONG AS ITS SIZE SAYS (GROWING, OR A PSEUDO-FILE) !!!"},
    {"sound", [](const char* path) { return load_sound(path) ? 0 : 1; },
     "Konnte Sound %s nicht laden: cannot read (permission denied)\n",
     "Konnte Sound %s nicht laden: not as long as its size says (growing, or a pseudo-file)\n"},
    {"picture", [](const char* path) { return load_picture(path) ? 0 : 1; },
     "Konnte Bild %s nicht laden: cannot read (permission denied)\n",
     "Konnte Bild %s nicht laden: not as long as its size says (growing, or a pseudo-file)\n"},
};
const Reader& ini_reader = readers[0];

std::string with_path(const char* format, const std::string& path)
{
  char text[4096];
  snprintf(text, sizeof(text), format, path.c_str());
  return text;
}

// A file we may not read is not "missing": every reader says why.
TEST_F(DataFiles, NoReadPermissionIsNamedAsSuch)
{
  ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
  std::string path = make("locked", "printf 'RIFF' > locked && chmod 0 locked");
  ChildRun direct = run_child(
      [&] {
        DataFault fault = DATA_OK;
        long size = -1;
        return read_data_file(path.c_str(), 100, &size, &fault) == NULL && size == 0 ? (int)fault : 99;
      },
      true);
  ASSERT_TRUE(direct.ended);
  EXPECT_EQ(direct.status, (int)DATA_DENIED) << data_fault_text((DataFault)direct.status);
  for (const Reader& r : readers) {
    ChildRun c = run_child([&] { return r.read(path.c_str()); }, true);
    ASSERT_TRUE(c.ended) << r.kind;
    EXPECT_EQ(c.status, 1) << r.kind << " taken:\n" << c.out;
    EXPECT_NE(c.out.find(with_path(r.denied, path)), std::string::npos) << r.kind << ":\n" << c.out;
    EXPECT_EQ(c.out.find("not found"), std::string::npos) << r.kind << ":\n" << c.out;
  }
}

// A link to a /proc file: regular, size 0, and (pagemap) practically
// endless.  Every reader stops one byte in and says so.
TEST_F(DataFiles, ProcPseudoFilesAreReadOneByteFar)
{
  for (const char* target : {"/proc/self/pagemap", "/proc/self/maps"}) {
    std::string path = dir + "/pseudo";
    unlink(path.c_str());
    ASSERT_EQ(symlink(target, path.c_str()), 0);
    for (const Reader& r : readers) {
      ChildRun c = run_child([&] { return r.read(path.c_str()); }, false);
      ASSERT_TRUE(c.ended) << r.kind << " reading " << target << " did not end";
      EXPECT_EQ(c.status, 1) << r.kind << " took " << target;
      EXPECT_NE(c.out.find(with_path(r.changing, path)), std::string::npos)
          << r.kind << " on " << target << ":\n" << c.out.substr(0, 2000);
    }
  }
}

// The largest line number the init.ini reader reported, 0 when none.
long last_reported_line(const std::string& out)
{
  long last = 0;
  for (size_t at = out.find("line "); at != std::string::npos; at = out.find("line ", at + 1)) {
    long n = atol(out.c_str() + at + 5);
    if (n > last)
      last = n;
  }
  return last;
}

// init.ini growing while it is read: a writer appends 8 MiB of lines as soon
// as the reader first reads the file.  The reader takes at most its 64 KiB:
// the lines it reported all lie inside them.
TEST_F(DataFiles, AGrowingIniIsReadNoFurtherThanItsLimit)
{
  std::string path = dir + "/init.ini";
  {
    std::string start;
    for (int i = 0; i < 30000; i++)
      start += "x\n";  // 60,000 bytes of lines without '=', each reported
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(fwrite(start.data(), 1, start.size(), f), start.size());
    fclose(f);
  }
  ChildRun c = run_child(
      [&] {
        int watch = inotify_init1(IN_CLOEXEC);
        if (watch < 0 || inotify_add_watch(watch, path.c_str(), IN_ACCESS) < 0)
          return 97;
        std::thread writer([&] {
          char ev[4096];
          if (read(watch, ev, sizeof(ev)) <= 0)
            return;
          int fd = open(path.c_str(), O_WRONLY | O_APPEND);
          std::string block;
          for (int i = 0; i < 32768; i++)
            block += "y\n";
          for (int k = 0; k < 128 && fd >= 0; k++)
            if (write(fd, block.data(), block.size()) != (ssize_t)block.size())
              break;
          close(fd);
        });
        ini_reader.read(path.c_str());
        writer.join();
        close(watch);
        return 0;
      },
      false);
  ASSERT_TRUE(c.ended) << "the reader did not end";
  EXPECT_EQ(c.status, 0);
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 60000 + (8 << 20)) << "the writer did not write";
  long last = last_reported_line(c.out);
  EXPECT_LE(last, MAX_INI_BYTES / 2) << "read past its limit";
  bool whole = last == 30000;
  bool refused = c.out.find(with_path(ini_reader.changing, path)) != std::string::npos;
  EXPECT_TRUE(whole != refused) << "either the 30000 lines as they were, or refused as changing; last line " << last;
}

// The same for the bytes themselves: whatever the moment, a growing file
// gives either what it held when looked at, or nothing.
TEST_F(DataFiles, AGrowingFileGivesItsFirstBytesOrNothing)
{
  std::string path = make("g", "printf 'RIFF' > g");
  std::atomic<bool> stop(false);
  std::thread writer([&] {
    int fd = open(path.c_str(), O_WRONLY | O_APPEND);
    while (!stop && fd >= 0 && write(fd, "0123456789abcdef", 16) == 16) {
      struct stat st;
      if (fstat(fd, &st) != 0 || st.st_size > 2 * MAX_INI_BYTES)
        break;
    }
    close(fd);
  });
  int taken = 0, changing = 0, too_large = 0;
  for (int k = 0; k < 200; k++) {
    long size = -1;
    DataFault fault = DATA_OK;
    unsigned char* data = read_data_file(path.c_str(), MAX_INI_BYTES, &size, &fault);
    if (data) {
      taken++;
      EXPECT_LE(size, MAX_INI_BYTES);
      EXPECT_EQ(memcmp(data, "RIFF", 4), 0);
      for (long i = 4; i < size; i++)
        ASSERT_EQ(data[i], (unsigned char)"0123456789abcdef"[(i - 4) % 16]) << i;
      free(data);
    } else {
      EXPECT_EQ(size, 0);
      changing += fault == DATA_CHANGING;
      too_large += fault == DATA_TOO_LARGE;
      EXPECT_TRUE(fault == DATA_CHANGING || fault == DATA_TOO_LARGE) << data_fault_text(fault);
    }
  }
  stop = true;
  writer.join();
  EXPECT_EQ(taken + changing + too_large, 200);
}

}  // namespace
