// Damaged and hostile data directories, met by the real game binary as a
// player would start it: pictures with impossible headers, FIFOs, devices and
// directories in place of data files, init.ini numbers far outside any
// set-up.  Each case must end as designed -- a model refused: exit 1; a
// sound, a picture or init.ini refused: the game runs, draws both eyes'
// views and quits 0 on Escape -- with a message naming the file or the key,
// never a signal, a hang or a finding of the sanitizers.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "gameproc.h"
#include "threedo_file.h"

namespace {

struct HostileCase {
  const char* name;
  const char* damage;   // shell command run in the copied data directory
  bool runs;            // the game runs on (else it refuses to start)
  const char* message;  // what the console must say
};

// Writes four bytes (given as printf escapes) at a byte offset of a file.
std::string poke(const char* file, int offset, const char* bytes)
{
  return std::string("printf '") + bytes + "' | dd of=" + file + " bs=1 seek=" + std::to_string(offset) +
         " conv=notrunc status=none";
}

// Sets one init.ini key (the generated file has every key on its own line).
std::string ini_key(const char* key, const char* value)
{
  return std::string("sed -i -E 's/^") + key + " = .*/" + key + " = " + value + " ;/' init.ini && grep -q '^" +
         key + " = " + value + " ;' init.ini";
}

class HostileData : public testing::TestWithParam<HostileCase> {
 protected:
  GameRun run;
  void TearDown() override { stop_all(&run); }
};

// Pixels of the 3D view (above the panel) where one eye's colour dominates.
void eye_pixels(const std::vector<unsigned char>& rgb, int w, int h, int* red, int* blue)
{
  *red = *blue = 0;
  for (int y = 0; y < 367 && y < h; y++)
    for (int x = 0; x < w; x++) {
      const unsigned char* c = &rgb[((size_t)y * w + x) * 3];
      if (c[0] > 60 && c[0] > c[2])
        (*red)++;
      if (c[2] > 60 && c[2] > c[0])
        (*blue)++;
    }
}

TEST_P(HostileData, NamedAndEndsAsDesigned)
{
  const HostileCase& c = GetParam();
  run.check_leaks = c.runs;
  run.dir = copy_data_dir(c.name);
  ASSERT_FALSE(run.dir.empty());
  ASSERT_EQ(system(("cd '" + run.dir + "' && " + c.damage).c_str()), 0) << c.damage;
  ASSERT_TRUE(start_display(&run));
  ASSERT_TRUE(start_game(&run, PARALLAX_BIN));

  if (c.runs) {
    ASSERT_TRUE(find_window(&run, kPatience)) << "no window; status " << wait_game(&run, 0) << "\n" << read_log(run);
    // Both eyes' views drawn: the set-up is never blind.  A busy machine may
    // take a while to draw the first frames: look again until it has.
    ASSERT_TRUE(wait_event(&run, "frame")) << "no first frame\n" << read_log(run);
    std::string png = run.dir + "/view.png";
    int red = 0, blue = 0;
    Picture view;
    picture_until(&run, png, 640, 480, &view, [&](const Picture& p) {
      eye_pixels(p.rgb, p.w, p.h, &red, &blue);
      return red > 50 && blue > 50;
    });
    ASSERT_EQ(wait_game(&run, 0), -1) << "the game ended by itself\n" << read_log(run);
    EXPECT_GT(red, 50) << "left eye's view missing";
    EXPECT_GT(blue, 50) << "right eye's view missing";
    send_keys(&run, "keydown", "Escape");
    int status = wait_game(&run, kPatience);
    EXPECT_NE(status, -1) << "the game does not end on Escape";
    EXPECT_EQ(status, 0) << read_log(run);
  } else {
    int status = wait_game(&run, kPatience);
    EXPECT_NE(status, -1) << "the game hangs\n" << read_log(run);
    EXPECT_EQ(status, 1) << read_log(run);
  }
  std::string log = read_log(run);
  EXPECT_NE(log.find(c.message), std::string::npos) << "expected \"" << c.message << "\" in:\n" << log;
  EXPECT_EQ(log.find("runtime error"), std::string::npos) << log;
  EXPECT_EQ(sanitizer_findings(run), "");
}

// Little-endian bytes of n as printf escapes.
std::string le(unsigned n, int bytes)
{
  std::string out;
  char esc[8];
  for (int k = 0; k < bytes; k++, n >>= 8) {
    snprintf(esc, sizeof esc, "\\%03o", n & 255);
    out += esc;
  }
  return out;
}

// Replaces `file` by a black 24-bit picture of w x h pixels: a well-formed BMP
// of the wrong size.
std::string picture_of_size(const char* file, int w, int h)
{
  unsigned stride = (unsigned)(w * 3 + 3) / 4 * 4, pixels = stride * (unsigned)h;
  std::string header = "BM" + le(54 + pixels, 4) + le(0, 4) + le(54, 4) + le(40, 4) + le((unsigned)w, 4) +
                       le((unsigned)h, 4) + le(1, 2) + le(24, 2) + le(0, 4) + le(pixels, 4) + le(2835, 4) +
                       le(2835, 4) + le(0, 4) + le(0, 4);
  return std::string("printf '") + header + "' > " + file + " && head -c " + std::to_string(pixels) +
         " /dev/zero >> " + file;
}

const std::string kHeight2To27 = poke("cockpit.bmp", 22, "\\000\\000\\000\\010");
const std::string kWidth2To27 = poke("logo1.bmp", 18, "\\000\\000\\000\\010");
const std::string kHeightMinus2To31 = poke("logo2.bmp", 22, "\\000\\000\\000\\200");
const std::string kRle8 = poke("cockpit.bmp", 30, "\\001\\000\\000\\000");
// rauschen.bmp is 256 rows high; bit 27 flipped gives 134,217,984.
const std::string kFlippedHeight = poke("rauschen.bmp", 22, "\\000\\001\\000\\010");
// logo1.bmp (24 bits, no palette) said to be 8 bits: a paletted picture without its palette.
const std::string kEightBits = poke("logo1.bmp", 28, "\\010\\000");
const std::string kCockpit64 = picture_of_size("cockpit.bmp", 64, 64);
const std::string kCockpitOneRowShort = picture_of_size("cockpit.bmp", 640, 112);
const std::string kLogoOneWider = picture_of_size("logo1.bmp", 31, 35);
const std::string kLogoTwice = picture_of_size("logo3.bmp", 60, 70);
const std::string kNoiseOneColumnShort = picture_of_size("rauschen.bmp", 254, 256);
const std::string kEyes1e7 = ini_key("eyeseperation", "1e7");
const std::string kEyesMinus1 = ini_key("eyeseperation", "-1");
const std::string kMonitorTiny = ini_key("monitorwidth", "1e-45");
const std::string kDepth1e40 = ini_key("colordepth", "1e40");
const std::string kClipsCrossed = ini_key("nearclip", "9000") + " && " + ini_key("farclip", "1e-30");
const std::string kFarTrailing = ini_key("farclip", "5000abc");
const std::string kNulRemark = "printf 'rem = a\\000farclip = 1234 ;\\n' >> init.ini";
const std::string kAll1e38 = ini_key("eyeseperation", "1e38") + " && " + ini_key("monitorwidth", "1e38") + " && " +
                             ini_key("monitordistance", "1e38") + " && " + ini_key("colordepth", "1e38") +
                             " && " + ini_key("z-buffer", "1e38") + " && " + ini_key("nearclip", "1e38") +
                             " && " + ini_key("farclip", "1e38");

INSTANTIATE_TEST_SUITE_P(
    Cases, HostileData,
    testing::Values(
        HostileCase{"BmpHeight2To27", kHeight2To27.c_str(), true, "Konnte Bild cockpit.bmp nicht laden: height"},
        HostileCase{"BmpWidth2To27", kWidth2To27.c_str(), true, "Konnte Bild logo1.bmp nicht laden: width"},
        HostileCase{"BmpHeightMinus2To31", kHeightMinus2To31.c_str(), true,
                    "Konnte Bild logo2.bmp nicht laden: height"},
        HostileCase{"BmpRle8On24Bits", kRle8.c_str(), true, "Konnte Bild cockpit.bmp nicht laden: compressed"},
        HostileCase{"BmpFlippedHeightBit", kFlippedHeight.c_str(), true,
                    "Konnte Bild rauschen.bmp nicht laden: height"},
        HostileCase{"BmpCockpit64x64", kCockpit64.c_str(), true,
                    "Konnte Bild cockpit.bmp nicht laden: 64 x 64 pixels, the game draws it at 640 x 113"},
        HostileCase{"BmpCockpitOneRowShort", kCockpitOneRowShort.c_str(), true,
                    "Konnte Bild cockpit.bmp nicht laden: 640 x 112 pixels, the game draws it at 640 x 113"},
        HostileCase{"BmpLogoOneColumnWider", kLogoOneWider.c_str(), true,
                    "Konnte Bild logo1.bmp nicht laden: 31 x 35 pixels, the game draws it at 30 x 35"},
        HostileCase{"BmpLogoTwiceTheSize", kLogoTwice.c_str(), true,
                    "Konnte Bild logo3.bmp nicht laden: 60 x 70 pixels, the game draws it at 30 x 35"},
        HostileCase{"BmpNoiseOneColumnShort", kNoiseOneColumnShort.c_str(), true,
                    "Konnte Bild rauschen.bmp nicht laden: 254 x 256 pixels, the game needs at least 255 x 253"},
        HostileCase{"FifoModel", "rm 3do/asteroid02.3do && mkfifo 3do/asteroid02.3do", false,
                    "3do/asteroid02.3do IS NOT A REGULAR FILE"},
        HostileCase{"DirectoryModel", "rm 3do/kelpa1.3do && mkdir 3do/kelpa1.3do", false,
                    "3do/kelpa1.3do IS NOT A REGULAR FILE"},
        HostileCase{"HugeModel", "truncate -s 65M 3do/shot.3do", false, "3do/shot.3do IS LARGER THAN"},
        HostileCase{"FifoSound", "rm sounds/fusion.wav && mkfifo sounds/fusion.wav", true,
                    "Konnte Sound sounds/fusion.wav nicht laden: not a regular file"},
        HostileCase{"FifoPicture", "rm cockpit.bmp && mkfifo cockpit.bmp", true,
                    "Konnte Bild cockpit.bmp nicht laden: not a regular file"},
        HostileCase{"DirectoryPicture", "rm rauschen.bmp && mkdir rauschen.bmp", true,
                    "Konnte Bild rauschen.bmp nicht laden: not a regular file"},
        HostileCase{"Bmp8BitsNoPalette", kEightBits.c_str(), true,
                    "Konnte Bild logo1.bmp nicht laden: palette has fewer entries than the picture uses"},
        HostileCase{"ProcPagemapSound", "rm sounds/fusion.wav && ln -s /proc/self/pagemap sounds/fusion.wav", true,
                    "Konnte Sound sounds/fusion.wav nicht laden: not as long as its size says"},
        HostileCase{"ProcMapsModel", "rm 3do/shot.3do && ln -s /proc/self/maps 3do/shot.3do", false,
                    "3do/shot.3do IS NOT AS LONG AS ITS SIZE SAYS"},
        HostileCase{"ProcPagemapIni", "ln -sf /proc/self/pagemap init.ini", true,
                    "'init.ini' is not as long as its size says"},
        HostileCase{"FifoIni", "rm init.ini && mkfifo init.ini", true, "'init.ini' is not a regular file"},
        HostileCase{"DevZeroIni", "ln -sf /dev/zero init.ini", true, "'init.ini' is not a regular file"},
        HostileCase{"IniEyes1e7", kEyes1e7.c_str(), true, "'eyeseperation' = 1e+07 is outside"},
        HostileCase{"IniEyesMinus1", kEyesMinus1.c_str(), true, "'eyeseperation' = -1 is outside"},
        HostileCase{"IniMonitor1e-45", kMonitorTiny.c_str(), true, "'monitorwidth' = 1.4013e-45 is outside"},
        HostileCase{"IniColourDepth1e40", kDepth1e40.c_str(), true, "'colordepth' is not 16, 24 or 32"},
        HostileCase{"IniClipsCrossed", kClipsCrossed.c_str(), true, "'farclip' = 1e-30 is outside"},
        HostileCase{"Ini1e38Everywhere", kAll1e38.c_str(), true, "'monitordistance' = 1e+38 is outside"},
        HostileCase{"IniTrailingLetters", kFarTrailing.c_str(), true, "'farclip' = '5000abc' is not a number"},
        HostileCase{"IniNulInARemark", kNulRemark.c_str(), true, "holds a NUL byte and is ignored"}),
    [](const testing::TestParamInfo<HostileCase>& i) {
      std::string n = i.param.name;
      for (char& ch : n)
        if (ch == '-')
          ch = 'm';
      return n;
    });

// Two parts of 32767 polygons of 127 corners sharing one index list: about
// 1 MB, inside every other limit, but drawing it would take minutes a frame.
std::vector<unsigned char> beyond_the_drawing_budget()
{
  std::vector<WPart> parts;
  for (int k = 0; k < 2; k++) {
    WPart p = part3do(k ? "b" : "a", -1, k ? -1 : 1);
    WPoly pl = {80, {}};
    for (int v = 0; v < 127; v++) {
      p.verts.push_back({fix(v % 7), fix(v % 5), fix(v % 3)});
      pl.idx.push_back((int16_t)v);
    }
    p.polys = {pl};
    parts.push_back(p);
  }
  File3do f = write_3do(parts);
  std::vector<unsigned char> record(f.bytes.begin() + f.primitives[0], f.bytes.begin() + f.primitives[0] + 32);
  int array = f.size();
  for (int q = 0; q < 32767; q++)
    f.bytes.insert(f.bytes.end(), record.begin(), record.end());
  for (int o = 0; o < 2; o++) {
    f.put32(f.header[o] + H_PRIMS, 32767);
    f.put32(f.header[o] + H_PRIMARRAY, array);
  }
  return f.bytes;
}

class HostileModel : public testing::Test {
 protected:
  GameRun run;
  void TearDown() override { stop_all(&run); }
};

TEST_F(HostileModel, BeyondTheDrawingBudgetIsRefusedByName)
{
  run.check_leaks = false;
  run.dir = copy_data_dir("ModelBeyondTheDrawingBudget");
  ASSERT_FALSE(run.dir.empty());
  ASSERT_TRUE(save_3do(beyond_the_drawing_budget(), run.dir + "/3do/asteroid02.3do"));
  ASSERT_TRUE(start_display(&run));
  ASSERT_TRUE(start_game(&run, PARALLAX_BIN));
  int status = wait_game(&run, kPatience);
  EXPECT_NE(status, -1) << "the game hangs\n" << read_log(run);
  EXPECT_EQ(status, 1) << read_log(run);
  std::string log = read_log(run);
  EXPECT_NE(log.find("3do/asteroid02.3do: MORE THAN 4096 CORNERS TO DRAW"), std::string::npos) << log;
  EXPECT_NE(log.find("cannot use the model file \"3do/asteroid02.3do\""), std::string::npos) << log;
  EXPECT_EQ(log.find("runtime error"), std::string::npos) << log;
  EXPECT_EQ(sanitizer_findings(run), "");
}

}  // namespace
