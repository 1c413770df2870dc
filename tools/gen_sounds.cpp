// The eight sound effects, synthesised: mono, 16-bit PCM, 22050 Hz RIFF WAV.
#include <math.h>

#include <functional>

#include "gen_common.h"
#include "../core/datafiles.h"

static const int RATE = 22050;

static std::vector<uint8_t> wav_bytes(const std::vector<double>& s) {
  std::vector<uint8_t> b;
  uint32_t data = (uint32_t)s.size() * 2;
  for (char c : std::string("RIFF")) b.push_back((uint8_t)c);
  put_u32(&b, 36 + data);
  for (char c : std::string("WAVEfmt ")) b.push_back((uint8_t)c);
  put_u32(&b, 16);
  put_u16(&b, 1);  // PCM
  put_u16(&b, 1);  // mono
  put_u32(&b, RATE);
  put_u32(&b, RATE * 2);
  put_u16(&b, 2);
  put_u16(&b, 16);
  for (char c : std::string("data")) b.push_back((uint8_t)c);
  put_u32(&b, data);
  for (double v : s) {
    long q = lround(v * 32767.0);
    if (q > 32767) q = 32767;
    if (q < -32767) q = -32767;
    put_u16(&b, (uint32_t)(q & 0xffff));
  }
  return b;
}

// Scales to the given peak and, unless the sound loops, fades the first and
// last 2 ms so it starts and stops without a click.
static void finish(std::vector<double>* s, double peak, bool loops) {
  double m = 1e-9;
  for (double v : *s) m = fmax(m, fabs(v));
  for (double& v : *s) v *= peak / m;
  if (loops) return;
  int fade = RATE / 500;
  int n = (int)s->size();
  for (int i = 0; i < fade && i < n; i++) {
    (*s)[i] *= (double)i / fade;
    (*s)[n - 1 - i] *= (double)i / fade;
  }
}

static std::vector<double> render(double seconds, const std::function<double(int, double)>& f) {
  int n = (int)lround(seconds * RATE);
  std::vector<double> s(n);
  for (int i = 0; i < n; i++) s[i] = f(i, (double)i / RATE);
  return s;
}

// One-pole low-pass; `a` is the share of the new input per sample.
static double lowpass(double* state, double in, double a) {
  *state += a * (in - *state);
  return *state;
}

// Engine hum: one second of a low chord whose every partial and the slow
// throb complete whole cycles, so the loop point is seamless.
static std::vector<double> hum() {
  std::vector<double> s = render(1.0, [](int, double t) {
    double throb = 1.0 + 0.25 * sin(2 * M_PI * 3 * t);
    return throb * (sin(2 * M_PI * 55 * t) + 0.6 * sin(2 * M_PI * 110 * t + 0.5) +
                    0.3 * sin(2 * M_PI * 165 * t + 1.1) + 0.15 * sin(2 * M_PI * 330 * t));
  });
  finish(&s, 0.7, true);
  return s;
}

// Laser: a falling chirp with a buzzy timbre.
static std::vector<double> laser() {
  double phase = 0;
  std::vector<double> s = render(0.25, [&](int, double t) {
    double f = 300 + 1700 * exp(-t * 14);
    phase += 2 * M_PI * f / RATE;
    double v = sin(phase) + 0.35 * sin(2 * phase) + 0.2 * sin(3 * phase);
    return v * exp(-t * 9);
  });
  finish(&s, 0.8, false);
  return s;
}

// A shot strikes: a crack of noise with a metallic ping.
static std::vector<double> impact(Rng* rng) {
  double lp = 0;
  std::vector<double> s = render(0.22, [&](int, double t) {
    double noise = lowpass(&lp, rng_range(rng, -1, 1), 0.5) * exp(-t * 40);
    double ping = sin(2 * M_PI * 940 * t) * 0.6 * exp(-t * 18) + sin(2 * M_PI * 1410 * t) * 0.3 * exp(-t * 25);
    return noise + ping;
  });
  finish(&s, 0.8, false);
  return s;
}

// Shield hit: a warbling tone over soft noise.
static std::vector<double> shield(Rng* rng) {
  double lp = 0;
  std::vector<double> s = render(0.4, [&](int, double t) {
    double f = 420 + 90 * sin(2 * M_PI * 28 * t);
    double v = sin(2 * M_PI * f * t) * (0.6 + 0.4 * sin(2 * M_PI * 45 * t));
    v += 0.4 * lowpass(&lp, rng_range(rng, -1, 1), 0.25);
    return v * exp(-t * 7);
  });
  finish(&s, 0.8, false);
  return s;
}

// Missile launch: a whoosh of noise whose brightness rises and falls.
static std::vector<double> launch(Rng* rng) {
  double a = 0, b = 0;
  const double len = 0.9;
  std::vector<double> s = render(len, [&](int, double t) {
    double x = t / len;
    double cutoff = 0.04 + 0.4 * x * (1 - x) * 4 * exp(-x * 1.5);
    double v = lowpass(&b, lowpass(&a, rng_range(rng, -1, 1), cutoff), cutoff);
    double env = fmin(1.0, t / 0.04) * exp(-x * 2.5);
    return v * env;
  });
  finish(&s, 0.8, false);
  return s;
}

// Explosion: low-passed noise held in steps, like an old sound chip, decaying.
static std::vector<double> explosion(Rng* rng, double len, double hold_base) {
  double lp = 0, held = 0;
  int hold = 0;
  std::vector<double> s = render(len, [&](int, double t) {
    if (hold-- <= 0) {
      held = rng_range(rng, -1, 1);
      hold = (int)(hold_base + t * 20);
    }
    double v = lowpass(&lp, held, 0.3);
    return v * exp(-t * 4.5 / len) * fmin(1.0, t / 0.005);
  });
  finish(&s, 0.85, false);
  return s;
}

// Selection click: a very short bright blip.
static std::vector<double> click() {
  std::vector<double> s = render(0.04, [](int, double t) {
    return (sin(2 * M_PI * 1250 * t) + 0.4 * sin(2 * M_PI * 2500 * t)) * exp(-t * 90);
  });
  finish(&s, 0.7, false);
  return s;
}

// Destruction: a sharp crack followed by a long rolling rumble.
static std::vector<double> blast(Rng* rng) {
  double a = 0, b = 0, c = 0;
  std::vector<double> s = render(1.8, [&](int, double t) {
    double n = rng_range(rng, -1, 1);
    double crack = lowpass(&c, n, 0.6) * exp(-t * 30);
    double rumble = lowpass(&b, lowpass(&a, n, 0.08), 0.08) * 6.0;
    rumble *= exp(-t * 2.2) * (1.0 + 0.3 * sin(2 * M_PI * 5 * t));
    return crack + rumble;
  });
  finish(&s, 0.9, false);
  return s;
}

bool write_sounds(const std::string& dir) {
  Rng rng = {0x50a4d5eedULL};
  struct Entry {
    const char* file;
    std::vector<double> s;
  };
  std::vector<Entry> all;
  all.push_back({sound_files[SOUND_HUM], hum()});
  all.push_back({sound_files[SOUND_GUN], laser()});
  all.push_back({sound_files[SOUND_SHOT_HIT], impact(&rng)});
  all.push_back({sound_files[SOUND_SHIELD_HIT], shield(&rng)});
  all.push_back({sound_files[SOUND_MISSILE_LAUNCH], launch(&rng)});
  all.push_back({sound_files[SOUND_MISSILE_HIT], explosion(&rng, 0.9, 3)});
  all.push_back({sound_files[SOUND_CLICK], click()});
  all.push_back({sound_files[SOUND_DESTROYED], blast(&rng)});
  for (const Entry& e : all) {
    if (!write_file(dir + "/" + e.file, wav_bytes(e.s))) return false;
  }
  return true;
}
