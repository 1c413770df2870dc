// Data files as the game opens them (regular files of plausible size only,
// never blocking) and our own BMP and WAV header checks, on small files made
// here and on everything the generator writes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "datafile.h"
#include "datafiles.h"
#include "headercheck.h"

namespace {

typedef std::vector<unsigned char> Bytes;

void put16(Bytes* b, unsigned v)
{
  b->push_back((unsigned char)v);
  b->push_back((unsigned char)(v >> 8));
}

void put32(Bytes* b, uint32_t v)
{
  for (int i = 0; i < 4; i++)
    b->push_back((unsigned char)(v >> (8 * i)));
}

void set32(Bytes* b, size_t at, uint32_t v)
{
  for (int i = 0; i < 4; i++)
    (*b)[at + i] = (unsigned char)(v >> (8 * i));
}

void set16(Bytes* b, size_t at, unsigned v)
{
  (*b)[at] = (unsigned char)v;
  (*b)[at + 1] = (unsigned char)(v >> 8);
}

// A bottom-up BMP of w x h pixels, `bits` deep, with a full palette at 8 bits.
Bytes make_bmp(int w, int h, int bits)
{
  int palette = bits == 8 ? 256 : 0;
  uint32_t stride = ((uint32_t)w * bits / 8 + 3) & ~3u;
  uint32_t off = 54 + 4 * palette;
  Bytes b = {'B', 'M'};
  put32(&b, off + stride * h);
  put32(&b, 0);
  put32(&b, off);
  put32(&b, 40);
  put32(&b, (uint32_t)w);
  put32(&b, (uint32_t)h);
  put16(&b, 1);
  put16(&b, (unsigned)bits);
  put32(&b, 0);
  put32(&b, stride * h);
  put32(&b, 2835);
  put32(&b, 2835);
  put32(&b, 0);
  put32(&b, 0);
  for (int i = 0; i < palette * 4; i++)
    b.push_back((unsigned char)i);
  for (uint32_t i = 0; i < stride * (uint32_t)h; i++)
    b.push_back((unsigned char)(i * 7));
  return b;
}

void chunk(Bytes* b, const char* id, const Bytes& body)
{
  b->insert(b->end(), id, id + 4);
  put32(b, (uint32_t)body.size());
  b->insert(b->end(), body.begin(), body.end());
}

Bytes fmt_chunk(unsigned tag, unsigned channels, uint32_t rate, unsigned bits)
{
  Bytes f;
  put16(&f, tag);
  put16(&f, channels);
  put32(&f, rate);
  put32(&f, rate * channels * bits / 8);
  put16(&f, channels * bits / 8);
  put16(&f, bits);
  return f;
}

// RIFF/WAVE around the given chunks; the RIFF size is filled in.
Bytes riff(const Bytes& chunks)
{
  Bytes b = {'R', 'I', 'F', 'F'};
  put32(&b, (uint32_t)(4 + chunks.size()));
  b.insert(b.end(), {'W', 'A', 'V', 'E'});
  b.insert(b.end(), chunks.begin(), chunks.end());
  return b;
}

Bytes make_wav(unsigned channels, uint32_t rate, unsigned bits, size_t frames)
{
  Bytes c;
  chunk(&c, "fmt ", fmt_chunk(1, channels, rate, bits));
  chunk(&c, "data", Bytes(frames * channels * bits / 8, 0x40));
  return riff(c);
}

// ---------------------------------------------------------------------------
// Picture headers.

struct BmpCase {
  const char* name;
  Bytes file;
  const char* refused_for;  // NULL: accepted; else a word of the reason
};

class BmpCheck : public testing::TestWithParam<BmpCase> {};

TEST_P(BmpCheck, AcceptsWhatTheGameCanUseOnly)
{
  const BmpCase& c = GetParam();
  const char* why = NULL;
  bool ok = bmp_ok(c.file.data(), c.file.size(), &why);
  if (!c.refused_for) {
    EXPECT_TRUE(ok) << c.name << ": " << (why ? why : "");
  } else {
    ASSERT_FALSE(ok) << c.name;
    ASSERT_NE(why, nullptr);
    EXPECT_NE(std::string(why).find(c.refused_for), std::string::npos) << c.name << ": " << why;
  }
}

Bytes bmp_with(Bytes b, size_t at, uint32_t v, bool wide = true)
{
  if (wide)
    set32(&b, at, v);
  else
    set16(&b, at, v);
  return b;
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
        BmpCase{"Logo24", kLogo, NULL},
        BmpCase{"Palette8", make_bmp(31, 5, 8), NULL},
        BmpCase{"Deep32", make_bmp(3, 3, 32), NULL},
        BmpCase{"OnePixel", make_bmp(1, 1, 24), NULL},
        BmpCase{"WidestRow", make_bmp(4096, 1, 8), NULL},
        BmpCase{"Height2To27", bmp_with(kLogo, 22, 1u << 27), "height"},
        BmpCase{"Width2To27", bmp_with(kLogo, 18, 1u << 27), "width"},
        BmpCase{"HeightMinus2To31", bmp_with(kLogo, 22, 0x80000000u), "height"},
        BmpCase{"TopDownRows", bmp_with(kLogo, 22, (uint32_t)-35), "height"},
        BmpCase{"FlippedHeightBits", bmp_with(kLogo, 22, 134217984u), "height"},
        BmpCase{"Width4097", bmp_with(make_bmp(4096, 1, 8), 18, 4097), "width"},
        BmpCase{"ZeroWidth", bmp_with(kLogo, 18, 0), "width"},
        BmpCase{"Rle8On24Bits", bmp_with(kLogo, 30, 1), "compressed"},
        BmpCase{"Bitfields", bmp_with(make_bmp(3, 3, 32), 30, 3), "compressed"},
        BmpCase{"SixteenBits", bmp_with(kLogo, 28, 16, false), "bits"},
        BmpCase{"TwoPlanes", bmp_with(kLogo, 26, 2, false), "plane"},
        BmpCase{"V5Header", bmp_with(kLogo, 14, 124), "40-byte"},
        BmpCase{"Os2Header", bmp_with(kLogo, 14, 12), "40-byte"},
        BmpCase{"NotBm", bmp_with(kLogo, 0, 'X', false), "not a BMP"},
        BmpCase{"LastRowShort", cut(kLogo, 1), "past the end"},
        BmpCase{"HeaderOnly", cut(kLogo, kLogo.size() - 54), "past the end"},
        BmpCase{"ShortHeader", cut(kLogo, kLogo.size() - 53), "too short"},
        BmpCase{"OffsetPastTheEnd", bmp_with(kLogo, 10, 0xfffffff0u), "offset"},
        BmpCase{"OffsetInsideTheHeader", bmp_with(kLogo, 10, 20), "offset"},
        BmpCase{"OddPaletteGap", bmp_with(kLogo, 10, 56), "offset"},
        BmpCase{"PaletteOf257", bmp_with(make_bmp(30, 35, 8), 10, 54 + 4 * 257), "offset"}),
    [](const testing::TestParamInfo<BmpCase>& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------------------
// Sound headers.

struct WavCase {
  const char* name;
  Bytes file;
  const char* refused_for;
};

class WavCheck : public testing::TestWithParam<WavCase> {};

TEST_P(WavCheck, AcceptsWhatTheGameCanPlayOnly)
{
  const WavCase& c = GetParam();
  const char* why = NULL;
  bool ok = wav_ok(c.file.data(), c.file.size(), &why);
  if (!c.refused_for) {
    EXPECT_TRUE(ok) << c.name << ": " << (why ? why : "");
  } else {
    ASSERT_FALSE(ok) << c.name;
    ASSERT_NE(why, nullptr);
    EXPECT_NE(std::string(why).find(c.refused_for), std::string::npos) << c.name << ": " << why;
  }
}

Bytes wav_of(std::initializer_list<std::pair<const char*, Bytes>> chunks)
{
  Bytes c;
  for (const auto& k : chunks)
    chunk(&c, k.first, k.second);
  return riff(c);
}

const Bytes kPcm16 = fmt_chunk(1, 1, 22050, 16);
const Bytes kSamples(64, 0x22);

Bytes wav_with(Bytes b, size_t at, uint32_t v, bool wide = true)
{
  return bmp_with(b, at, v, wide);
}

const Bytes kMono16 = make_wav(1, 22050, 16, 100);

INSTANTIATE_TEST_SUITE_P(
    Headers, WavCheck,
    testing::Values(
        WavCase{"Mono16", kMono16, NULL},
        WavCase{"Stereo8", make_wav(2, 11025, 8, 10), NULL},
        WavCase{"OneFrame", make_wav(2, 48000, 16, 1), NULL},
        WavCase{"EvenListFirst", wav_of({{"LIST", Bytes(6, 'a')}, {"fmt ", kPcm16}, {"data", kSamples}}), NULL},
        WavCase{"LongFormat", wav_of({{"fmt ", [] { Bytes f = kPcm16; f.push_back(0); f.push_back(0); return f; }()},
                                      {"data", kSamples}}), NULL},
        WavCase{"TrailingBytes", [] { Bytes b = kMono16; b.push_back(9); return b; }(), NULL},
        WavCase{"OddListFirst", wav_of({{"LIST", Bytes(5, 'a')}, {"fmt ", kPcm16}, {"data", kSamples}}), "odd"},
        WavCase{"RiffSizePastTheEnd", wav_with(kMono16, 4, 0xfffffff0u), "RIFF size"},
        WavCase{"DataPastTheEnd", wav_with(kMono16, 40, 201), "past the end"},
        WavCase{"HugeData", wav_with(kMono16, 40, 0x7fffffffu), "past the end"},
        WavCase{"FloatSamples", wav_of({{"fmt ", fmt_chunk(3, 1, 22050, 32)}, {"data", kSamples}}), "PCM"},
        WavCase{"NoChannels", wav_with(kMono16, 22, 0, false), "channels"},
        WavCase{"ThreeChannels", wav_of({{"fmt ", fmt_chunk(1, 3, 22050, 16)}, {"data", kSamples}}), "channels"},
        WavCase{"TwentyFourBits", wav_of({{"fmt ", fmt_chunk(1, 1, 22050, 24)}, {"data", kSamples}}), "bits"},
        WavCase{"RateZero", wav_with(kMono16, 24, 0), "rate"},
        WavCase{"Rate200k", wav_with(kMono16, 24, 200000), "rate"},
        WavCase{"BlockSizeWrong", wav_with(kMono16, 32, 4, false), "block"},
        WavCase{"DataBeforeFormat", wav_of({{"data", kSamples}, {"fmt ", kPcm16}}), "before its format"},
        WavCase{"NoData", wav_of({{"fmt ", kPcm16}}), "no sound data"},
        WavCase{"EmptyData", wav_of({{"fmt ", kPcm16}, {"data", Bytes()}}), "no sound data"},
        WavCase{"TwoFormats", wav_of({{"fmt ", kPcm16}, {"fmt ", kPcm16}, {"data", kSamples}}), "two formats"},
        WavCase{"ShortFormat", wav_of({{"fmt ", Bytes(kPcm16.begin(), kPcm16.begin() + 14)}, {"data", kSamples}}),
                "too short"},
        WavCase{"NotWave", wav_with(kMono16, 8, 0x45564157u + 1), "not a RIFF"},
        WavCase{"Truncated", Bytes(kMono16.begin(), kMono16.begin() + 11), "too short"}),
    [](const testing::TestParamInfo<WavCase>& i) { return std::string(i.param.name); });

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
                    OpenCase{"DevNullLink", "ln -s /dev/null f", MAX_INI_BYTES, DATA_NOT_A_FILE}),
    [](const testing::TestParamInfo<OpenCase>& i) { return std::string(i.param.name); });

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

}  // namespace
