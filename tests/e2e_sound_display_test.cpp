// The real game where the machine is not as expected: a display that cannot
// give OpenGL, a sound device that is missing, and a sound device that
// really mixes (ALSA writing into a file) playing engine hums too short for
// the mixer to loop as they are.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "filebytes.h"
#include "gameproc.h"

namespace {

double seconds_now()
{
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec + t.tv_nsec / 1e9;
}

size_t count_of(const std::string& text, const std::string& word)
{
  size_t n = 0;
  for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1))
    n++;
  return n;
}

class Machine : public testing::Test {
 protected:
  GameRun run;
  void TearDown() override { stop_all(&run); }
};

// No OpenGL on the display: the reason is on the console at once, and the
// game ends with status 1, with no message box waiting for a click.
TEST_F(Machine, NoOpenGlIsSaidAtOnceAndEndsWithStatusOne)
{
  struct Display {
    const char* what;
    const char* screen;
    std::vector<std::string> options;
  };
  const Display cases[] = {
      {"an X server without GLX", "1280x1024x24", {"-extension", "GLX"}},
      {"an 8-bit screen", "1024x768x8", {}},
  };
  for (const Display& c : cases) {
    SCOPED_TRACE(c.what);
    stop_all(&run);
    run = GameRun();
    run.check_leaks = false;
    run.screen = c.screen;
    run.xvfb_options = c.options;
    run.dir = copy_data_dir("nogl");
    ASSERT_FALSE(run.dir.empty());
    ASSERT_TRUE(start_display(&run));
    ASSERT_TRUE(start_game(&run, PARALLAX_BIN));
    int status = wait_game(&run, kPatience);
    std::string log = read_log(run);
    ASSERT_NE(status, -1) << "the game still runs (a message box?)\n" << log;
    EXPECT_EQ(status, 1) << log;
    EXPECT_NE(log.find("Error setting OpenGL graphics mode:\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Allegro GL error : "), std::string::npos) << log;
  }
}

// An ALSA set-up of the test's own, written beside the game's data.
std::string alsa_config(const GameRun& run, const std::string& text)
{
  std::string path = run.dir + "/asound.conf";
  std::ofstream(path) << text << "\n";
  return path;
}

// No sound device (ALSA's own set-up with its default card 7, which is not
// there): one line in the game's words, none of the library's, unless
// PARALLAX_SOUND_LOG asks for them.
TEST_F(Machine, NoSoundDeviceIsOneLineOfTheGames)
{
  for (bool asked : {false, true}) {
    SCOPED_TRACE(asked ? "with PARALLAX_SOUND_LOG=1" : "without PARALLAX_SOUND_LOG");
    stop_all(&run);
    run = GameRun();
    run.dir = copy_data_dir("nosound");
    ASSERT_FALSE(run.dir.empty());
    run.env["ALSA_CONFIG_PATH"] = alsa_config(run, "</usr/share/alsa/alsa.conf>\ndefaults.ctl.card 7\ndefaults.pcm.card 7");
    if (asked)
      run.env["PARALLAX_SOUND_LOG"] = "1";
    ASSERT_TRUE(start_display(&run));
    ASSERT_TRUE(start_game(&run, PARALLAX_BIN));
    ASSERT_TRUE(find_window(&run, kPatience)) << read_log(run);
    ASSERT_TRUE(wait_event(&run, "frame")) << read_log(run);
    send_keys(&run, "keydown", "Escape");
    EXPECT_EQ(wait_game(&run, kPatience), 0) << read_log(run);
    std::string log = read_log(run);
    EXPECT_EQ(count_of(log, "Error initializing sound card: no sound device, playing without sound\n"), 1u) << log;
    // The library's own lines, as ALSA words them for a missing card.
    bool library = log.find("cannot find card '7'") != std::string::npos;
    EXPECT_EQ(library, asked) << log;
    EXPECT_EQ(sanitizer_findings(run), "");
  }
}

// The engine hum, looped from the start and pitched up with the speed, of
// a few frames at rates far above the mixer's 44.1 kHz: the 48-byte file
// of one stereo frame at 96 kHz (SIGSEGV in the mixer's thread before), its
// mono form, two frames (still short of one step of the mixer at 96 kHz),
// three (one step at the recorded pitch, short of one at full thrust).
// With a sound device that really mixes, the game flies at full thrust
// while the device takes its sound, and quits cleanly.
TEST_F(Machine, TinyLoopingHumPlaysWithARealSoundDevice)
{
  struct Hum {
    const char* what;
    int channels, rate, frames;
  };
  const Hum cases[] = {
      {"one stereo frame at 96 kHz (the 48-byte file)", 2, 96000, 1},
      {"one mono frame at 96 kHz", 1, 96000, 1},
      {"two frames at 96 kHz", 2, 96000, 2},
      {"three frames at 96 kHz", 1, 96000, 3},
      {"one frame at 48 kHz", 2, 48000, 1},
  };
  for (const Hum& c : cases) {
    SCOPED_TRACE(c.what);
    stop_all(&run);
    run = GameRun();
    run.dir = copy_data_dir("tinyhum");
    ASSERT_FALSE(run.dir.empty());
    Bytes fmt, b = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
    put_le(&fmt, 1, 2);
    put_le(&fmt, (uint32_t)c.channels, 2);
    put_le(&fmt, (uint32_t)c.rate);
    put_le(&fmt, (uint32_t)(c.rate * c.channels * 2));
    put_le(&fmt, (uint32_t)c.channels * 2, 2);
    put_le(&fmt, 16, 2);
    put_chunk(&b, "fmt ", fmt);
    put_chunk(&b, "data", Bytes((size_t)c.frames * c.channels * 2, 0));
    set_le(&b, 4, (uint32_t)b.size() - 8);
    if (c.channels == 2 && c.frames == 1) {
      ASSERT_EQ(b.size(), 48u);
    }
    std::ofstream(run.dir + "/sounds/hum.wav", std::ios::binary).write((const char*)b.data(), (long)b.size());
    std::string out = run.dir + "/sound.raw";
    run.env["ALSA_CONFIG_PATH"] =
        alsa_config(run, "pcm.!default { type file slave.pcm { type null } file \"" + out + "\" format \"raw\" }");
    ASSERT_TRUE(start_display(&run));
    ASSERT_TRUE(start_game(&run, PARALLAX_BIN));
    ASSERT_TRUE(find_window(&run, kPatience)) << read_log(run);
    ASSERT_TRUE(wait_event(&run, "frame")) << read_log(run);
    // Full thrust: the hum's pitch rises with the speed.
    send_keys(&run, "key", "BackSpace");
    ASSERT_TRUE(wait_event(&run, "thrust")) << read_log(run);
    // The device has taken the mixer's sound: a second of it (4 bytes a
    // frame at 44.1 kHz), while the ship gathers speed.
    struct stat st;
    double end = seconds_now() + kPatience;
    while ((stat(out.c_str(), &st) != 0 || st.st_size < 4 * 44100) && wait_game(&run, 0) == -1 &&
           seconds_now() < end)
      usleep(10000);
    ASSERT_EQ(wait_game(&run, 0), -1) << "the game ended by itself\n" << read_log(run);
    ASSERT_EQ(stat(out.c_str(), &st), 0) << "the sound device never took a sound\n" << read_log(run);
    EXPECT_GE(st.st_size, 4 * 44100);
    send_keys(&run, "keydown", "Escape");
    EXPECT_EQ(wait_game(&run, kPatience), 0) << read_log(run);
    std::string log = read_log(run);
    EXPECT_EQ(log.find("Error initializing sound card"), std::string::npos) << log;
    EXPECT_EQ(log.find("hum.wav"), std::string::npos) << log;
    EXPECT_EQ(sanitizer_findings(run), "");
  }
}

}  // namespace
