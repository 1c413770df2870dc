// libFuzzer entry for the init.ini reader: every input is read as a whole
// init.ini into a fresh record, and
// - the set-up must be one the views can use: every key inside its range,
//   the derived values finite and sane;
// - it must be exactly what the file's rules say, worked out here again in
//   a plain, slow way: lines of at most 255 characters (a carriage return
//   before the line end not counted) without NUL bytes, `key = value ;`,
//   blanks and tabs dropped, the value a decimal number and nothing else,
//   the last line of a key wins, a broken line gives its key the default,
//   a value outside its range gives the default; switches take 0 or 1,
//   glasses "redblue" or "redcyan", monitorwidth also "auto".
// UndefinedBehaviorSanitizer watches every conversion on the way.
// Built and run by build_and_run.sh.
#include <float.h>
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <initializer_list>
#include <regex>
#include <string>

#include "inputINI.h"
#include "cpu_limit.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  // the reader's messages would drown the fuzzer's own output
  if (!getenv("FUZZ_VERBOSE") && !freopen("/dev/null", "w", stdout))
    return 0;
  return 0;
}

static const char* fault(const INIT& i)
{
  if (!(i.aa >= 0.03f && i.aa <= 0.09f))
    return "eye separation outside 0.03..0.09";
  if (!(i.mb >= 0.1f && i.mb <= 10.0f))
    return "monitor width outside 0.1..10";
  if (!(i.db >= 0.2f && i.db <= 20.0f))
    return "monitor distance outside 0.2..20";
  if (!(i.near_clip > 0.0f && i.near_clip < i.far_clip))
    return "not 0 < near < far";
  if (!(i.db < i.far_clip))
    return "the monitor lies beyond the far plane";
  if (!isfinite(i.far_clip))
    return "far plane not finite";
  for (short b : {i.farbtiefe, i.z_puffer})
    if (b != 16 && b != 24 && b != 32)
      return "bits not 16, 24 or 32";
  bool size = i.aufl_w >= WINDOW_MIN_W && i.aufl_w <= WINDOW_MAX && i.aufl_h >= WINDOW_MIN_H &&
              i.aufl_h <= WINDOW_MAX;
  if (!size)
    return "a window size outside 640x480..16384x16384";
  if (!(i.an == i.aa / 2.0f))
    return "half eye separation";
  if (!(i.zoom > 0.0f && i.zoom < 180.0f))
    return "front-view angle not inside 0..180 degrees";
  if (!(isfinite(i.ppm) && i.ppm > 0.0f))
    return "pixels per metre";
  if (!(i.aap > 0 && i.aap < i.aufl_w))
    return "eye separation in pixels";
  if (!(isfinite(i.aspect) && i.aspect > 0.0f))
    return "aspect";
  return NULL;
}

// --- the rules again --------------------------------------------------------

static const char* const kKeys[] = {"eyeseperation",
                                    "monitorwidth",
                                    "monitordistance",
                                    "colordepth",
                                    "z-buffer",
                                    "nearclip",
                                    "farclip",
                                    "resolution640x480",
                                    "resolution800x600",
                                    "resolution1024x768",
                                    "keyboardstick",
                                    "mousestick",
                                    "aim",
                                    "fullscreen",
                                    "glasses",
                                    "swapeyes",
                                    "rem",
                                    "resolution"};
enum {
  K_EYES,
  K_WIDTH,
  K_DISTANCE,
  K_COLOUR,
  K_DEPTH,
  K_NEAR,
  K_FAR,
  K_640,
  K_800,
  K_1024,
  K_KEYS,
  K_MOUSE,
  K_AIM,
  K_FULL,
  K_GLASSES,
  K_SWAP,
  K_REM,
  K_SIZE,
  K_NONE
};

static int key_of(const std::string& key)
{
  for (int k = 0; k < K_NONE; k++)
    if (key.compare(0, strlen(kKeys[k]), kKeys[k]) == 0)
      return k;
  return K_NONE;
}

// The keys that take 0 or 1 and nothing else.
static bool switch_key(int k)
{
  return (k >= K_640 && k <= K_AIM) || k == K_FULL || k == K_SWAP;
}

static std::string squeezed(const std::string& text)
{
  std::string out;
  for (char ch : text) {
    if (ch == ' ' || ch == '\t')
      continue;
    out += ch >= 'A' - 1 && ch <= 'Z' ? (char)(ch + 32) : ch;
  }
  return out;
}

// What one key ends with before the ranges: set by a good line, reset to
// the default by a broken one.
struct Expect {
  bool set[K_NONE] = {};
  double value[K_NONE] = {};
  // The window: a mode line set to 1 or a good size line sets it; a broken
  // one leaves it as it was.
  int w = 640, h = 480;
  // monitorwidth = auto: the width is measured once the window is open;
  // any other well-formed monitorwidth line takes that back.
  bool mb_auto = false;
};

// resolution = WxH: up to five digits on each side of one x, each side
// within the window's bounds.
static void take_size(const std::string& value, Expect* e)
{
  static const std::regex size("([0-9]{1,5})x([0-9]{1,5})");
  std::smatch m;
  if (!std::regex_match(value, m, size))
    return;
  int w = atoi(m[1].str().c_str()), h = atoi(m[2].str().c_str());
  if (w >= WINDOW_MIN_W && h >= WINDOW_MIN_H && w <= WINDOW_MAX && h <= WINDOW_MAX) {
    e->w = w;
    e->h = h;
  }
}

static void take_line(const std::string& line, Expect* e)
{
  static const std::regex number("[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)(e[+-]?[0-9]+)?");
  bool nul = line.find('\0') != std::string::npos;
  // the reader keeps 255 characters of a line; the key is looked for there
  std::string text = line.substr(0, 255);
  text = text.substr(0, text.find('\0'));
  size_t eq = text.find('=');
  int k = eq == std::string::npos ? K_NONE : key_of(squeezed(text.substr(0, eq)));
  if (line.size() > 255 || nul) {
    if (k < K_NONE)
      e->set[k] = false;  // the default
    return;
  }
  if (k == K_NONE || k == K_REM)
    return;
  std::string value = squeezed(text.substr(eq + 1, text.find(';', eq + 1) - eq - 1));
  if (k == K_SIZE) {
    take_size(value, e);
    return;
  }
  if (k == K_GLASSES) {
    e->set[k] = value == "redblue" || value == "redcyan";
    e->value[k] = value == "redcyan" ? GLASSES_REDCYAN : GLASSES_REDBLUE;
    return;
  }
  if (k == K_WIDTH) {
    e->mb_auto = value == "auto";
    if (e->mb_auto) {
      e->set[k] = false;  // the default until the display is asked
      return;
    }
  }
  bool flag = switch_key(k);
  double d = 0;
  bool good = std::regex_match(value, number);
  if (good)
    d = strtod(value.c_str(), NULL);
  if (!good || (flag && d != 0 && d != 1)) {
    e->set[k] = false;
    return;
  }
  if (k >= K_640 && k <= K_1024) {
    if (d == 1) {
      e->w = k == K_640 ? 640 : k == K_800 ? 800 : 1024;
      e->h = k == K_640 ? 480 : k == K_800 ? 600 : 768;
    }
    return;
  }
  e->set[k] = true;
  e->value[k] = d;
}

static Expect expected(const uint8_t* data, size_t size)
{
  Expect e;
  std::string all((const char*)data, size);
  size_t at = 0;
  while (at < all.size()) {
    size_t end = all.find('\n', at);
    std::string line = all.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    take_line(line, &e);
    at = end == std::string::npos ? all.size() : end + 1;
  }
  return e;
}

// A length key: the value when it is a float inside the range, else the
// default.
static float metres(const Expect& e, int k, float lo, float hi, float fallback)
{
  if (!e.set[k] || fabs(e.value[k]) > FLT_MAX)
    return fallback;
  float v = (float)e.value[k];
  return v != 0.0f && v >= lo && v <= hi ? v : fallback;
}

static short bits(const Expect& e, int k, short fallback)
{
  if (!e.set[k])
    return fallback;
  double d = e.value[k];
  return d == 16 || d == 24 || d == 32 ? (short)d : fallback;
}

static const char* disagreement(const INIT& i, const Expect& e)
{
  const INIT& d = default_setup;
  if (i.aa != metres(e, K_EYES, 0.03f, 0.09f, d.aa))
    return "eyeseperation";
  if (i.mb != metres(e, K_WIDTH, 0.1f, 10.0f, d.mb))
    return "monitorwidth";
  if (i.db != metres(e, K_DISTANCE, 0.2f, 20.0f, d.db))
    return "monitordistance";
  if (i.near_clip != metres(e, K_NEAR, 0.01f, 10.0f, d.near_clip))
    return "nearclip";
  if (i.far_clip != metres(e, K_FAR, 2000.0f, 100000.0f, d.far_clip))
    return "farclip";
  if (i.farbtiefe != bits(e, K_COLOUR, d.farbtiefe))
    return "colordepth";
  if (i.z_puffer != bits(e, K_DEPTH, d.z_puffer))
    return "z-buffer";
  static const struct {
    int key;
    bool INIT::*field;
  } switches[] = {{K_KEYS, &INIT::keyboard_stick},
                  {K_MOUSE, &INIT::mouse_stick},
                  {K_AIM, &INIT::aim},
                  {K_FULL, &INIT::fullscreen},
                  {K_SWAP, &INIT::swap_eyes}};
  for (const auto& sw : switches)
    if (i.*sw.field != (e.set[sw.key] ? e.value[sw.key] != 0 : d.*sw.field))
      return kKeys[sw.key];
  if (i.glasses != (e.set[K_GLASSES] ? (char)e.value[K_GLASSES] : d.glasses))
    return "glasses";
  if (i.mb_auto != e.mb_auto)
    return "monitorwidth = auto";
  if (i.aufl_w != e.w || i.aufl_h != e.h)
    return "window size";
  return NULL;
}

static int one_input(const uint8_t* data, size_t size)
{
  FILE* in = tmpfile();
  if (!in || (size && fwrite(data, 1, size, in) != size)) {
    perror("fuzz_ini: writing the input");
    abort();
  }
  rewind(in);
  INIT init;
  memset(&init, 0, sizeof(init));
  read_ini(in, &init);
  fclose(in);
  const char* f = fault(init);
  if (f) {
    fprintf(stderr, "fuzz_ini: %s\n", f);
    abort();
  }
  f = disagreement(init, expected(data, size));
  if (f) {
    fprintf(stderr, "fuzz_ini: '%s' is not what the rules give\n", f);
    abort();
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  cpu_limit_start();
  int r = one_input(data, size);
  cpu_limit_stop();
  return r;
}
