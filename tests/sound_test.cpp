// Sounds and pictures: sound placed in space (volume and pan as they reach
// the mixer), loading the real assets, missing files, no sound card and no
// Allegro at all.  The mixer is Allegro's ALSA driver on ALSA's null device,
// so every played sample can be looked up in the mixer's voices.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <string>
#include <allegro.h>
#include <allegro/internal/aintern.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "datafile.h"
#include "filebytes.h"
#include "headercheck.h"
#include "media.h"
#include "mixerplay.h"
#include "variablen.h"
#include "sound.h"
#include "testwin.h"


static int count_of(const std::string& text, const std::string& word)
{
  int n = 0;
  for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1))
    n++;
  return n;
}

class SoundTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    if (!getenv("DISPLAY"))
      GTEST_SKIP() << "needs an X display";
    ASSERT_TRUE(open_game_window(320, 240));
    clear_world();
    unit[0].active = true;
    unit[0].m = identity_matrix_f;
    camera.pos = { 10, 20, 30 };
  }
  void TearDown() override
  {
    pin_loaded_libraries();
    destroy_samples();
    destroy_bitmaps();
    allegro_exit();
  }

  // Points Allegro's automatic sound driver at ALSA's null device.
  static void use_null_device(const char* device = "null")
  {
    std::string cfg = std::string("[sound]\ndigi_card = ALSA\nalsa_device = ") + device + "\n";
    override_config_data(cfg.c_str(), (int)cfg.size());
  }

  static bool mixer_running(void)
  {
    return digi_driver && digi_driver->id != DIGI_NONE;
  }

  // The one voice playing s, or -1.
  static int voice_of(SAMPLE* s)
  {
    int found = -1;
    for (int v = 0; v < VIRTUAL_VOICES; v++) {
      if (voice_check(v) == s) {
        EXPECT_EQ(found, -1) << "sample playing twice";
        found = v;
      }
    }
    return found;
  }

  static bool voice_loops(int v)
  {
    for (int p = 0; p < MIXER_MAX_SFX; p++)
      if (_phys_voice[p].num == v)
        return (_phys_voice[p].playmode & PLAYMODE_LOOP) != 0;
    return false;
  }
};

struct Placed {
  const char* where;
  VECTOR offset;  // from the listener, in the world
  bool heard;
  int volume, pan;
};

// The listener looks along -z with +x to its right.
static const Placed placed_cases[] = {
  { "at the listener", { 0, 0, 0 }, true, 64, 128 },
  { "ahead at 32", { 0, 0, -32 }, true, 32, 128 },
  { "behind at 96", { 0, 0, 96 }, true, 16, 128 },
  { "ahead just under 400", { 0, 0, -399.9f }, true, 4, 128 },
  { "ahead at 400", { 0, 0, -400 }, false, 0, 0 },
  { "behind at 1000", { 0, 0, 1000 }, false, 0, 0 },
  { "exactly left", { -100, 0, 0 }, true, 15, 0 },
  { "exactly right (256 clamped)", { 100, 0, 0 }, true, 15, 255 },
  { "slightly right of ahead", { 1, 0, -100 }, true, 15, 129 },
  { "slightly left of ahead", { -1, 0, -100 }, true, 15, 126 },
  { "right and above", { 60, 80, 0 }, true, 15, 204 },
  { "diagonal just inside", { 230, 230, -230 }, true, 4, 201 },
};

TEST_F(SoundTest, PlacedSoundVolumeAndPanInTheMixer)
{
  use_null_device();
  init_sound();
  ASSERT_TRUE(mixer_running()) << "ALSA null device not available";
  SAMPLE* s = create_sample(8, 0, 11025, 11025 * 5);

  for (const Placed& c : placed_cases) {
    VECTOR at = { camera.pos.x + c.offset.x, camera.pos.y + c.offset.y, camera.pos.z + c.offset.z };
    stop_sample(s);
    play_3D_sound(&at, s);
    int v = voice_of(s);
    if (!c.heard) {
      EXPECT_EQ(v, -1) << c.where;
      continue;
    }
    ASSERT_GE(v, 0) << c.where;
    EXPECT_EQ(voice_get_volume(v), c.volume) << c.where;
    EXPECT_EQ(voice_get_pan(v), c.pan) << c.where;
    EXPECT_EQ(voice_get_frequency(v), 11025) << c.where;  // recorded pitch
    EXPECT_FALSE(voice_loops(v)) << c.where;
  }
  stop_sample(s);
  destroy_sample(s);
}

// The listener turns with the ship: its right is the ship's local +x.
TEST_F(SoundTest, PlacedSoundFollowsTheShipsAttitude)
{
  use_null_device();
  init_sound();
  ASSERT_TRUE(mixer_running());
  SAMPLE* s = create_sample(8, 0, 11025, 11025 * 5);

  // Rows are the ship's axes in the world: right = -z, up = +y, back = +x.
  MATRIX_f m = identity_matrix_f;
  m.v[0][0] = 0; m.v[0][1] = 0; m.v[0][2] = -1;
  m.v[1][0] = 0; m.v[1][1] = 1; m.v[1][2] = 0;
  m.v[2][0] = 1; m.v[2][1] = 0; m.v[2][2] = 0;
  unit[0].m = m;

  struct { VECTOR offset; int pan; } cases[] = {
    { { 0, 0, -50 }, 255 },  // the ship's right
    { { 0, 0, 50 }, 0 },     // its left
    { { -50, 0, 0 }, 128 },  // ahead
    { { 50, 0, 0 }, 128 },   // behind
  };
  for (auto& c : cases) {
    VECTOR at = { camera.pos.x + c.offset.x, camera.pos.y + c.offset.y, camera.pos.z + c.offset.z };
    stop_sample(s);
    play_3D_sound(&at, s);
    int v = voice_of(s);
    ASSERT_GE(v, 0);
    EXPECT_EQ(voice_get_pan(v), c.pan) << c.offset.x << " " << c.offset.z;
    EXPECT_EQ(voice_get_volume(v), 2048 / 82);
  }
  stop_sample(s);
  destroy_sample(s);
}

TEST_F(SoundTest, MissingSampleIsSkippedEverywhere)
{
  use_null_device();
  init_sound();
  VECTOR at = camera.pos;
  play_3D_sound(&at, NULL);
  play_sound(NULL, 32, 128, 1000, 0);
  play_sound(NULL, 8, 128, 1000, TRUE);
  for (int v = 0; v < VIRTUAL_VOICES; v++)
    EXPECT_EQ(voice_check(v), nullptr);
}

// The game's own assets from the data directory (the working directory).
TEST_F(SoundTest, RealAssetsLoadAndReachTheMixer)
{
  use_null_device();
  testing::internal::CaptureStdout();
  init_sound();
  load_bitmaps();
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "") << "nothing to report when every file loads";
  ASSERT_TRUE(mixer_running());

  for (int i = 0; i < SOUND_COUNT; i++)
    ASSERT_NE(sound[i], nullptr) << sound_files[i];

  // The cockpit draws these sizes out of the pictures.
  ASSERT_NE(bmp, nullptr);
  EXPECT_GE(bmp->w, 640);
  EXPECT_GE(bmp->h, 113);
  for (int i = 0; i < 3; i++) {
    ASSERT_NE(logo[i], nullptr) << picture_files[PICTURE_LOGO_PLAYER + i];
    EXPECT_GE(logo[i]->w, 30);
    EXPECT_GE(logo[i]->h, 35);
  }
  EXPECT_EQ(logo[3], nullptr);
  ASSERT_NE(rauschen, nullptr);
  EXPECT_GE(rauschen->w, 255);
  EXPECT_GE(rauschen->h, 253);

  // The engine hum as the game starts it: looping, quiet, centred.
  play_sound(sound[SOUND_HUM], 8, 128, 1000, TRUE);
  int hum = voice_of(sound[SOUND_HUM]);
  ASSERT_GE(hum, 0);
  EXPECT_EQ(voice_get_volume(hum), 8);
  EXPECT_EQ(voice_get_pan(hum), 128);
  EXPECT_EQ(voice_get_frequency(hum), sound[SOUND_HUM]->freq);
  EXPECT_TRUE(voice_loops(hum));

  // A laser from the right gun, once.
  play_sound(sound[SOUND_GUN], 32, 32, 1000, 0);
  int laser = voice_of(sound[SOUND_GUN]);
  ASSERT_GE(laser, 0);
  EXPECT_EQ(voice_get_volume(laser), 32);
  EXPECT_EQ(voice_get_pan(laser), 32);
  EXPECT_FALSE(voice_loops(laser));

  // A destruction nearby, heard on the right.
  VECTOR boom = { camera.pos.x + 50, camera.pos.y, camera.pos.z };
  play_3D_sound(&boom, sound[SOUND_DESTROYED]);
  int bang = voice_of(sound[SOUND_DESTROYED]);
  ASSERT_GE(bang, 0);
  EXPECT_EQ(voice_get_pan(bang), 255);
  EXPECT_EQ(voice_get_volume(bang), 2048 / 82);

  destroy_samples();
  destroy_bitmaps();
  for (int i = 0; i < SOUND_COUNT; i++)
    EXPECT_EQ(sound[i], nullptr);
  EXPECT_EQ(bmp, nullptr);
  EXPECT_EQ(rauschen, nullptr);
  for (int i = 0; i < 4; i++)
    EXPECT_EQ(logo[i], nullptr);
}

TEST_F(SoundTest, MissingFilesAreReportedOnceAndSkipped)
{
  char dir[] = "/tmp/parallax-empty-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  char old[4096];
  ASSERT_NE(getcwd(old, sizeof(old)), nullptr);
  ASSERT_EQ(chdir(dir), 0);

  use_null_device();
  testing::internal::CaptureStdout();
  init_sound();
  load_bitmaps();
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(chdir(old), 0);
  rmdir(dir);

  for (int i = 0; i < SOUND_COUNT; i++) {
    EXPECT_EQ(sound[i], nullptr);
    EXPECT_EQ(count_of(out, sound_files[i]), 1) << sound_files[i] << " in:\n" << out;
  }
  for (const char* p : picture_files)
    EXPECT_EQ(count_of(out, p), 1) << p << " in:\n" << out;
  EXPECT_EQ(bmp, nullptr);
  EXPECT_EQ(rauschen, nullptr);

  // Every use of a missing sample passes quietly.
  VECTOR at = { camera.pos.x, camera.pos.y, camera.pos.z - 10 };
  testing::internal::CaptureStdout();
  for (int i = 0; i < SOUND_COUNT; i++) {
    play_sound(sound[i], 32, 128, 1000, 0);
    play_3D_sound(&at, sound[i]);
  }
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "reported once, at loading";
  destroy_samples();
  destroy_bitmaps();
}

TEST_F(SoundTest, NoSoundCardGameGoesOn)
{
  use_null_device("no-such-device");
  testing::internal::CaptureStdout();
  init_sound();
  printf("|");
  fflush(stdout);
  std::string out = testing::internal::GetCapturedStdout();
  // One line, in the game's words.
  EXPECT_EQ(out.rfind("Error initializing sound card: no sound device, playing without sound\n|", 0), 0u) << out;

  // The samples are still loaded and handed to the library.
  for (int i = 0; i < SOUND_COUNT; i++)
    EXPECT_NE(sound[i], nullptr) << sound_files[i];
  play_sound(sound[SOUND_HUM], 8, 128, 1000, TRUE);
  play_sound(sound[SOUND_GUN], 32, 32, 1000, 0);
  VECTOR at = { camera.pos.x, camera.pos.y, camera.pos.z - 10 };
  play_3D_sound(&at, sound[SOUND_MISSILE_HIT]);
}

static std::vector<unsigned char> file_bytes(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

static void write_bytes(const std::string& path, const std::vector<unsigned char>& b)
{
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write((const char*)b.data(), (std::streamsize)b.size());
}

// Every single-bit flip of a real picture's and a real sound's header, loaded
// the way the game loads them: what our check lets through, the library
// reads into exactly what the header says (under the sanitizers: without a
// bad access); what it refuses is reported once, by name, and left out.
TEST_F(SoundTest, EveryHeaderBitFlipIsLoadedWholeOrRefusedByName)
{
  char dir[] = "/tmp/parallax-flip-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  std::string pic = std::string(dir) + "/logo1.bmp", snd = std::string(dir) + "/Katakis12.wav";
  const std::vector<unsigned char> logo = file_bytes("logo1.bmp");
  const std::vector<unsigned char> click = file_bytes("sounds/Katakis12.wav");
  ASSERT_GT(logo.size(), 54u);
  ASSERT_GT(click.size(), 44u);
  int loaded = 0, refused = 0;
  for (size_t bit = 0; bit < 54 * 8; bit++) {
    std::vector<unsigned char> b = logo;
    b[bit / 8] ^= (unsigned char)(1 << (bit % 8));
    write_bytes(pic, b);
    bool ok = bmp_ok(b.data(), b.size(), NULL);
    testing::internal::CaptureStdout();
    BITMAP* got = load_picture(pic.c_str());
    std::string out = testing::internal::GetCapturedStdout();
    if (ok) {
      loaded++;
      ASSERT_NE(got, nullptr) << "bit " << bit << ": " << out;
      EXPECT_EQ(got->w, (int)(b[18] | b[19] << 8 | b[20] << 16 | b[21] << 24)) << "bit " << bit;
      EXPECT_EQ(got->h, (int)(b[22] | b[23] << 8 | b[24] << 16 | b[25] << 24)) << "bit " << bit;
      EXPECT_EQ(out, "") << "bit " << bit;
      destroy_bitmap(got);
    } else {
      refused++;
      EXPECT_EQ(got, nullptr) << "bit " << bit;
      EXPECT_EQ(count_of(out, pic), 1) << "bit " << bit << ": " << out;
    }
  }
  // Flips in unused fields (resolution, colours used, reserved) load.
  EXPECT_GT(loaded, 100);
  EXPECT_GT(refused, 100);
  for (size_t bit = 0; bit < 44 * 8; bit++) {
    std::vector<unsigned char> b = click;
    b[bit / 8] ^= (unsigned char)(1 << (bit % 8));
    write_bytes(snd, b);
    bool ok = wav_ok(b.data(), b.size(), NULL);
    testing::internal::CaptureStdout();
    SAMPLE* got = load_sound(snd.c_str());
    std::string out = testing::internal::GetCapturedStdout();
    if (ok) {
      ASSERT_NE(got, nullptr) << "bit " << bit << ": " << out;
      WavSound w;
      ASSERT_TRUE(wav_read(b.data(), b.size(), &w, NULL));
      EXPECT_EQ(got->freq, (int)(b[24] | b[25] << 8 | b[26] << 16 | b[27] << 24)) << "bit " << bit;
      EXPECT_EQ(got->freq, w.rate) << "bit " << bit;
      EXPECT_EQ(got->bits, w.bits) << "bit " << bit;
      EXPECT_EQ(got->stereo, w.channels == 2) << "bit " << bit;
      EXPECT_EQ((size_t)got->len, w.frames) << "bit " << bit;
      EXPECT_GT(got->len, 0u);
      destroy_sample(got);
    } else {
      EXPECT_EQ(got, nullptr) << "bit " << bit;
      EXPECT_EQ(count_of(out, snd), 1) << "bit " << bit << ": " << out;
    }
  }
  EXPECT_EQ(system((std::string("rm -rf '") + dir + "'").c_str()), 0);
}

// A canonical WAV: RIFF header, a PCM format, one data chunk.
static std::vector<unsigned char> wav_file(int channels, int rate, int bits, const std::vector<unsigned char>& samples)
{
  std::vector<unsigned char> fmt(16, 0), b = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
  unsigned frame = (unsigned)(channels * bits / 8);
  fmt[0] = 1;
  fmt[2] = (unsigned char)channels;
  set_le(&fmt, 4, (uint32_t)rate);
  set_le(&fmt, 8, (uint32_t)rate * frame);
  fmt[12] = (unsigned char)frame;
  fmt[14] = (unsigned char)bits;
  put_chunk(&b, "fmt ", fmt);
  put_chunk(&b, "data", samples);
  set_le(&b, 4, (uint32_t)b.size() - 8);
  return b;
}

static bool same_sample(const SAMPLE* a, const SAMPLE* b, std::string* why)
{
  if (a->bits != b->bits || a->stereo != b->stereo || a->freq != b->freq || a->len != b->len) {
    *why = "bits " + std::to_string(a->bits) + "/" + std::to_string(b->bits) + ", stereo " +
           std::to_string(a->stereo) + "/" + std::to_string(b->stereo) + ", rate " + std::to_string(a->freq) + "/" +
           std::to_string(b->freq) + ", length " + std::to_string(a->len) + "/" + std::to_string(b->len);
    return false;
  }
  size_t bytes = (size_t)a->len * (a->stereo ? 2 : 1) * (a->bits / 8);
  if (memcmp(a->data, b->data, bytes) != 0) {
    *why = "the samples differ";
    return false;
  }
  return true;
}

// Our sounds are the library's WAV reader's, sample for sample: the game's
// own sounds as they are, and as 8-bit and as stereo files made from them.
TEST_F(SoundTest, SamplesEqualWhatTheLibrarysReaderMakes)
{
  char dir[] = "/tmp/parallax-same-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  std::string path = std::string(dir) + "/x.wav";
  int compared = 0;
  for (int i = 0; i < SOUND_COUNT; i++) {
    const std::vector<unsigned char> file = file_bytes(sound_files[i]);
    WavSound w;
    ASSERT_TRUE(wav_read(file.data(), file.size(), &w, NULL)) << sound_files[i];
    std::vector<unsigned char> data(w.samples, w.samples + w.frames * w.channels * w.bits / 8);
    // The same samples at 8 bits (unsigned), and both sizes as stereo.
    std::vector<unsigned char> eight, stereo8, stereo16;
    for (size_t k = 0; k + 1 < data.size(); k += 2)
      eight.push_back((unsigned char)(data[k + 1] ^ 0x80));
    for (size_t k = 0; k < eight.size(); k++)
      stereo8.insert(stereo8.end(), {eight[k], (unsigned char)(255 - eight[k])});
    for (size_t k = 0; k + 1 < data.size(); k += 2)
      stereo16.insert(stereo16.end(), {data[k], data[k + 1], data[k + 1], data[k]});
    const std::vector<unsigned char> variants[] = {file, wav_file(1, 11025, 8, eight), wav_file(2, 44100, 8, stereo8),
                                                   wav_file(2, 8000, 16, stereo16)};
    for (const auto& v : variants) {
      write_bytes(path, v);
      SAMPLE* theirs = load_wav(path.c_str());
      SAMPLE* ours = load_sound(path.c_str());
      ASSERT_NE(theirs, nullptr) << sound_files[i];
      ASSERT_NE(ours, nullptr) << sound_files[i];
      std::string why;
      EXPECT_TRUE(same_sample(ours, theirs, &why)) << sound_files[i] << " (variant " << compared % 4 << "): " << why;
      destroy_sample(theirs);
      destroy_sample(ours);
      compared++;
    }
  }
  EXPECT_EQ(compared, 4 * SOUND_COUNT);
  EXPECT_EQ(system((std::string("rm -rf '") + dir + "'").c_str()), 0);
}

// Chunks after the first data chunk, inside the RIFF data or after its end,
// are never read: the sound is the first format's, of the first data's
// length, however hostile the rest.
TEST_F(SoundTest, NothingAfterTheFirstDataChunkIsRead)
{
  const std::vector<unsigned char> first(64, 0x81);
  struct Tail {
    const char* name;
    int rate;  // of the second format
    uint32_t data_size;  // of the second data chunk, as its header says
    bool inside_riff;
  } tails[] = {{"RateMinus1000", -1000, 8, true}, {"Rate0", 0, 8, true},
               {"Rate1", 1, 8, true},             {"Rate1MHz", 1000000, 8, true},
               {"EmptySecondData", 22050, 0, true}, {"HugeSecondData", 22050, 0xffffffffu, false},
               {"AfterRiffEnd", 1000000, 8, false}};
  char dir[] = "/tmp/parallax-tail-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  std::string path = std::string(dir) + "/tail.wav";
  for (const Tail& t : tails) {
    std::vector<unsigned char> b = wav_file(1, 22050, 8, first);
    size_t riff_end = b.size();
    std::vector<unsigned char> fmt(b.begin() + 20, b.begin() + 36);
    set_le(&fmt, 4, (uint32_t)t.rate);
    put_chunk(&b, "fmt ", fmt);
    put_chunk(&b, "data", std::vector<unsigned char>(8, 0x10));
    set_le(&b, b.size() - 12, t.data_size);
    set_le(&b, 4, (uint32_t)((t.inside_riff ? b.size() : riff_end) - 8));
    write_bytes(path, b);
    testing::internal::CaptureStdout();
    SAMPLE* s = load_sound(path.c_str());
    std::string out = testing::internal::GetCapturedStdout();
    ASSERT_NE(s, nullptr) << t.name << ": " << out;
    EXPECT_EQ(s->freq, 22050) << t.name;
    EXPECT_EQ(s->bits, 8) << t.name;
    EXPECT_EQ(s->stereo, 0) << t.name;
    EXPECT_EQ(s->len, 64u) << t.name;
    EXPECT_EQ(memcmp(s->data, first.data(), first.size()), 0) << t.name;
    destroy_sample(s);
  }
  EXPECT_EQ(system((std::string("rm -rf '") + dir + "'").c_str()), 0);
}

// An 8-bit picture with a short palette: every pixel takes its colour from
// the file's own entries (as the library scales them to 6 bits and back),
// and one that uses more entries than it carries is refused by name.
TEST_F(SoundTest, PalettedPicturesTakeTheirColoursFromTheirOwnPalette)
{
  const int w = 7, h = 5, entries = 16;
  Bytes palette;
  for (int i = 0; i < entries; i++)
    palette.insert(palette.end(), {(unsigned char)(i * 16), (unsigned char)(255 - i * 8), (unsigned char)(i * 5 + 40), 0});
  Bytes b = bmp8_file(w, h, palette, entries, [](int x, int y) { return (unsigned char)((x * 3 + y) % entries); });
  char dir[] = "/tmp/parallax-pal-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  std::string path = std::string(dir) + "/pal.bmp";
  write_bytes(path, b);
  BITMAP* pic = load_picture(path.c_str());
  ASSERT_NE(pic, nullptr);
  ASSERT_EQ(pic->w, w);
  ASSERT_EQ(pic->h, h);
  int depth = bitmap_color_depth(pic);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      int index = (x * 3 + (h - 1 - y)) % entries;  // rows are stored bottom-up
      const unsigned char* e = &b[54 + 4 * index];
      int c = getpixel(pic, x, y);
      EXPECT_EQ(getr_depth(depth, c), _rgb_scale_6[e[2] / 4]) << x << "," << y;
      EXPECT_EQ(getg_depth(depth, c), _rgb_scale_6[e[1] / 4]) << x << "," << y;
      EXPECT_EQ(getb_depth(depth, c), _rgb_scale_6[e[0] / 4]) << x << "," << y;
    }
  destroy_bitmap(pic);

  // Says it uses all 256 colours but carries 16.
  set_le(&b, 46, 0);
  write_bytes(path, b);
  testing::internal::CaptureStdout();
  EXPECT_EQ(load_picture(path.c_str()), nullptr);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "Konnte Bild " + path + " nicht laden: palette has fewer entries than the picture uses\n");
  EXPECT_EQ(system((std::string("rm -rf '") + dir + "'").c_str()), 0);
}

// Whatever is not a regular file of at most 4 MiB in place of a sound or a
// picture is reported once, by name, and skipped, without blocking.
TEST_F(SoundTest, NoRegularFileOfPlausibleSizeIsSkippedByName)
{
  struct Case {
    const char* how;  // makes "x" in an empty directory
    const char* reason;
  };
  const Case cases[] = {{"mkfifo x", "not a regular file"},
                        {"mkdir x", "not a regular file"},
                        {"ln -s /dev/zero x", "not a regular file"},
                        {"truncate -s 5M x", "larger than 4 MiB"}};
  for (const Case& c : cases) {
    char dir[] = "/tmp/parallax-kind-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    ASSERT_EQ(system((std::string("cd ") + dir + " && " + c.how).c_str()), 0);
    std::string x = std::string(dir) + "/x";
    testing::internal::CaptureStdout();
    EXPECT_EQ(load_picture(x.c_str()), nullptr) << c.how;
    EXPECT_EQ(load_sound(x.c_str()), nullptr) << c.how;
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(count_of(out, "Konnte Bild " + x + " nicht laden: " + c.reason), 1) << out;
    EXPECT_EQ(count_of(out, "Konnte Sound " + x + " nicht laden: " + c.reason), 1) << out;
    EXPECT_EQ(system((std::string("rm -rf ") + dir).c_str()), 0);
  }
}

// Without a running Allegro (no display) nothing is loaded and nothing fails.
TEST(SoundWithoutAllegro, InitAndLoadAreSafe)
{
  allegro_exit();
  ASSERT_EQ(system_driver, nullptr);
  testing::internal::CaptureStdout();
  init_sound();
  load_bitmaps();
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.rfind("Error initializing sound card: no sound device, playing without sound\n", 0), 0u) << out;
  for (int i = 0; i < SOUND_COUNT; i++)
    EXPECT_EQ(sound[i], nullptr);
  EXPECT_EQ(bmp, nullptr);
  play_sound(sound[SOUND_HUM], 8, 128, 1000, TRUE);
  destroy_samples();
  destroy_bitmaps();
}

// Sounds too short for the mixer to loop: the mixer steps rate x pitch /
// its own rate frames through a sample per frame it puts out and, at a
// loop's end, goes back once by the loop's length, so a loop shorter than
// one step ran off the sample's end (one frame at 96 kHz, stereo or mono:
// SIGSEGV in the mixer's thread). Every such sound is now repeated whole
// until it is loop-safe, and each one is played once and looped, at the
// highest pitch the game uses, with its data right before an inaccessible
// page: a read past its end stops the test on the spot.
TEST_F(SoundTest, TinySoundsArePlayedOnceAndLoopedWithinTheirData)
{
  use_null_device();
  init_sound();
  ASSERT_TRUE(mixer_running()) << "ALSA null device not available";
  const int mix = get_mixer_frequency();
  // The 44 bytes of the one-frame, 96 kHz, stereo, 16-bit hum.wav that crashed.
  const std::vector<unsigned char> hum44 = {
      0x52, 0x49, 0x46, 0x46, 0x28, 0x00, 0x00, 0x00, 0x57, 0x41, 0x56, 0x45, 0x66, 0x6d, 0x74,
      0x20, 0x10, 0x00, 0x00, 0x00, 0x01, 0x00, 0x02, 0x00, 0x00, 0x77, 0x01, 0x00, 0x00, 0xdc,
      0x05, 0x00, 0x04, 0x00, 0x10, 0x00, 0x64, 0x61, 0x74, 0x61, 0x04, 0x00, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x00};
  const int bound = (int)loop_safe_frames(96000, mix);
  struct Tiny {
    const char* what;
    int channels, rate, bits, frames;
  };
  const Tiny cases[] = {
      {"the 44-byte file's sound: one stereo frame at 96 kHz", 2, 96000, 16, 1},
      {"one mono frame at 96 kHz", 1, 96000, 16, 1},
      {"two frames at 96 kHz", 2, 96000, 16, 2},
      {"one frame at 48 kHz", 1, 48000, 16, 1},
      {"one 8-bit frame at 44.1 kHz", 2, 44100, 8, 1},
      {"one frame at 4 kHz", 1, 4000, 8, 1},
      {"one frame short of the bound at 96 kHz", 1, 96000, 16, bound - 1},
      {"the bound at 96 kHz", 2, 96000, 16, bound},
      {"three frames at 88.2 kHz", 2, 88200, 16, 3},
  };
  EXPECT_EQ(hum44, wav_file(2, 96000, 16, std::vector<unsigned char>(4, 0)));
  char dir[] = "/tmp/parallax-tiny-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  std::string path = std::string(dir) + "/tiny.wav";
  for (const Tiny& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<unsigned char> samples;
    for (int k = 0; k < c.frames * c.channels * c.bits / 8; k++)
      samples.push_back((unsigned char)(k * 37 + 11));
    write_bytes(path, wav_file(c.channels, c.rate, c.bits, samples));
    SAMPLE* s = load_sound(path.c_str());
    ASSERT_NE(s, nullptr);
    // Long enough for the mixer to loop at the game's highest pitch, made
    // of whole repeats of the sound.
    size_t need = loop_safe_frames(c.rate, mix);
    EXPECT_GT((double)need * mix, (double)c.rate * MAX_SOUND_PITCH / 1000.0);
    size_t repeats = ((size_t)c.frames >= need) ? 1 : (need + c.frames - 1) / c.frames;
    EXPECT_EQ((size_t)s->len, repeats * (size_t)c.frames);
    EXPECT_EQ(s->freq, c.rate);
    size_t frame_bytes = (size_t)c.channels * c.bits / 8;
    for (size_t f = 0; f < s->len; f++) {
      const unsigned char* want = samples.data() + (f % (size_t)c.frames) * frame_bytes;
      const unsigned char* got = (const unsigned char*)s->data + f * frame_bytes;
      for (size_t b = 0; b < frame_bytes; b += c.bits / 8) {
        unsigned w = c.bits == 8 ? want[b] : (unsigned)((want[b] | want[b + 1] << 8) ^ 0x8000);
        unsigned g = c.bits == 8 ? got[b] : *(const unsigned short*)(got + b);
        EXPECT_EQ(g, w) << "frame " << f;
      }
    }
    EXPECT_TRUE(play_guarded(s, 1000, false, 2)) << "the mixer did not run";
    EXPECT_TRUE(play_guarded(s, MAX_SOUND_PITCH, true, 4)) << "the mixer did not run";
    destroy_sample(s);
  }
  // And the very file.
  write_bytes(path, hum44);
  SAMPLE* s = load_sound(path.c_str());
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(play_guarded(s, MAX_SOUND_PITCH, true, 4));
  destroy_sample(s);
  EXPECT_EQ(system((std::string("rm -rf '") + dir + "'").c_str()), 0);
}
