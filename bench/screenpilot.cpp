// A pilot that plays the real game as a person at the screen does: it starts
// the game binary in its own X server, sees only the window's pixels (read
// back from the server) and acts only through XTest -- the pointer moved
// relatively, the buttons and the keys pressed and let go.
//
// Five times a second it looks at the left eye's picture (the red channel
// of the anaglyph) and finds:
//   the aim ring      a ring of 9 pixels' radius in the markers' colour;
//   the brackets      squares of four corners in the markers' colour, the
//                     target's (around the ship's picture) and the lead
//                     point's (the one without the ship, when both show);
//   the scopes        the target's white point in the front or rear scope;
//   the frame rate    the HUD's "fps:" line, read glyph by glyph.
// What it decides acts after a reaction time of 150-250 ms:
//   mouse     one stroke that puts the ring on the lead point (where it will
//             be when the hand arrives), off by 0.3 degrees plus 4 % of the
//             stroke in a random way; button 1 fires;
//   keyboard  the arrow keys held for the time their rate needs (up to a
//             fifth of a second), Shift for the last 1.5 degrees; Space fires.
// Both take the nearest enemy when no target shows in the scopes (the
// mouse pilot by a double click of the middle button, the keyboard pilot
// by R), and stop the ship (the wheel turned all the way down, or 0) to
// let the target come at the nose. A target that stays out of the view
// for a second and a half, six seconds into an attack, circles close by:
// then full thrust (the wheel all the way up, or Backspace) and four
// seconds straight on open the range before the next stop. Without the
// lead in view it steers by the scope's point and fires when that point
// sits on the scope's centre.
//
// The kills, their flight times and friendly fire come from the game's
// console lines, only for the report; the pilot never steers by them.
//
//   screenpilot [mouse|keyboard|both] [fights] [minutes] [seed]
//                 defaults: both, 5 fights of 5 minutes, seed 1
#include <math.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "gameproc.h"
#include "screensight.h"

namespace {

const int kLookMs = 200;
const double kPi = 3.14159265358979;

double now_ms(void)
{
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

// ---- The picture -----------------------------------------------------------

int channel(unsigned long pixel, unsigned long mask)
{
  if (!mask)
    return 0;
  int shift = 0;
  while (!(mask & 1)) {
    mask >>= 1;
    shift++;
  }
  return (int)(((pixel >> shift) & mask) * 255 / mask);
}

bool grab(Display* d, Window win, Pixels* s)
{
  XWindowAttributes a;
  if (!XGetWindowAttributes(d, win, &a) || a.width < 64 || a.height <= kPanel + 64)
    return false;
  XImage* img = XGetImage(d, win, 0, 0, (unsigned)a.width, (unsigned)a.height, AllPlanes, ZPixmap);
  if (!img)
    return false;
  s->w = a.width;
  s->h = a.height;
  s->rgb.resize((size_t)s->w * s->h * 3);
  bool fast = img->bits_per_pixel == 32 && img->red_mask == 0xff0000 && img->green_mask == 0xff00 &&
              img->blue_mask == 0xff;
  for (int y = 0; y < s->h; y++)
    for (int x = 0; x < s->w; x++) {
      uint8_t* o = &s->rgb[((size_t)y * s->w + x) * 3];
      if (fast) {
        uint32_t p = *(const uint32_t*)(img->data + (size_t)y * img->bytes_per_line + (size_t)x * 4);
        o[0] = (uint8_t)(p >> 16);
        o[1] = (uint8_t)(p >> 8);
        o[2] = (uint8_t)p;
      } else {
        unsigned long p = XGetPixel(img, x, y);
        o[0] = (uint8_t)channel(p, img->red_mask);
        o[1] = (uint8_t)channel(p, img->green_mask);
        o[2] = (uint8_t)channel(p, img->blue_mask);
      }
    }
  XDestroyImage(img);
  return true;
}

// ---- The hand ---------------------------------------------------------------

enum ActKind { KEY_DOWN, KEY_UP, BUTTON_DOWN, BUTTON_UP, MOTION };

struct Act {
  double at;  // ms, monotonic clock
  ActKind kind;
  int a, b;  // keycode or button; or the motion's dx, dy
};

struct Hand {
  Display* d = nullptr;
  std::vector<Act> queue;

  void plan(double at, ActKind k, int a, int b = 0) { queue.push_back({at, k, a, b}); }
  void key_down(double at, KeySym s) { plan(at, KEY_DOWN, XKeysymToKeycode(d, s)); }
  void key_up(double at, KeySym s) { plan(at, KEY_UP, XKeysymToKeycode(d, s)); }
  void tap(double at, KeySym s)
  {
    key_down(at, s);
    key_up(at + 40, s);
  }
  // A mouse button clicked: down, and up 40 ms later.
  void click(double at, unsigned button)
  {
    plan(at, BUTTON_DOWN, (int)button);
    plan(at + 40, BUTTON_UP, (int)button);
  }
  // The wheel turned by notches (away from the player, X's button 4:
  // more), a notch each 15 ms.
  void wheel(double at, int notches)
  {
    unsigned button = notches > 0 ? 4 : 5;
    for (int k = 0; k < abs(notches); k++) {
      plan(at + 15 * k, BUTTON_DOWN, (int)button);
      plan(at + 15 * k + 5, BUTTON_UP, (int)button);
    }
  }
  // A stroke of the hand: the motion spread over 60 ms in 10 ms steps.
  void stroke(double at, int dx, int dy)
  {
    const int steps = 6;
    int done_x = 0, done_y = 0;
    for (int k = 1; k <= steps; k++) {
      int x = dx * k / steps, y = dy * k / steps;
      if (x != done_x || y != done_y)
        plan(at + 10 * (k - 1), MOTION, x - done_x, y - done_y);
      done_x = x;
      done_y = y;
    }
  }
  // Takes back the key's planned let-go.
  void cancel_up(int keycode)
  {
    queue.erase(std::remove_if(queue.begin(), queue.end(),
                               [&](const Act& a) { return a.kind == KEY_UP && a.a == keycode; }),
                queue.end());
  }
  double next_due(void) const
  {
    double t = 1e300;
    for (const Act& a : queue)
      t = std::min(t, a.at);
    return t;
  }
  void run_due(double now)
  {
    std::stable_sort(queue.begin(), queue.end(), [](const Act& x, const Act& y) { return x.at < y.at; });
    size_t k = 0;
    for (; k < queue.size() && queue[k].at <= now; k++) {
      const Act& a = queue[k];
      switch (a.kind) {
      case KEY_DOWN:
      case KEY_UP:
        XTestFakeKeyEvent(d, (unsigned)a.a, a.kind == KEY_DOWN, CurrentTime);
        break;
      case BUTTON_DOWN:
      case BUTTON_UP:
        XTestFakeButtonEvent(d, (unsigned)a.a, a.kind == BUTTON_DOWN, CurrentTime);
        break;
      case MOTION:
        XTestFakeRelativeMotionEvent(d, a.a, a.b, CurrentTime);
        break;
      }
    }
    queue.erase(queue.begin(), queue.begin() + (long)k);
    XFlush(d);
  }
};

enum Device { MOUSE, KEYBOARD };

// Per fight, how the looks went: what the pilot had to go by.
struct LookCount {
  int looks = 0, lead = 0, scope_front = 0, scope_rear = 0, none = 0, fired = 0, no_ring = 0;
};

struct Pilot {
  Device device;
  std::mt19937 rng;
  Hand* hand;
  float f;  // pixels per unit tangent: the view's focal length
  float nose_x = -1, nose_y = -1;
  bool firing = false;
  // Extend and come back: a target that keeps out of the view for more
  // than a second and a half, after six seconds of the attack, circles
  // close by, where the pilot only chases where it was. Full thrust
  // straight on for four seconds opens the range (the fighters are slower
  // than the ship); then stop, turn, and let it come at the nose.
  int lost = 0;  // looks in a row the target was off the view
  double extend_until = -1, attack_from = 0;
  bool stopped = false;
  double last_r = -1e9;
  // The last look's lead and ring, and the stroke made since.
  bool seen = false;
  float last_lx = 0, last_ly = 0, last_rx = 0, last_ry = 0, moved_x = 0, moved_y = 0;
  double last_look = 0;
  // The aim's moves the pilot has made (pixels, spread over their time):
  // what is still to come when it looks is counted as done, what came since
  // the last look tells its own share of the ring's move.
  struct Move {
    double start, end;
    float dx, dy;
    int axis;  // 0 the mouse, 1 the arrows across, 2 up and down
  };
  std::vector<Move> moves;

  static float share(const Move& m, double t0, double t1)
  {
    if (m.end <= m.start)
      return m.start > t0 && m.start <= t1 ? 1.0f : 0.0f;
    double a = std::max(m.start, t0), b = std::min(m.end, t1);
    return b > a ? (float)((b - a) / (m.end - m.start)) : 0.0f;
  }

  // A held arrow decided again at `at`: its move so far stays, the rest is
  // planned anew.
  void cut_moves(int axis, double at)
  {
    for (Move& m : moves)
      if (m.axis == axis && m.end > at) {
        float k = share(m, -1e300, at);
        m.dx *= k;
        m.dy *= k;
        m.end = std::max(m.start, at);
      }
  }
  float aim_x = 0, aim_y = 0;  // where the pilot believes the aim is, from the nose
  float parallax = 130;        // the right eye's ring right of the left eye's
  LookCount count;

  float uniform(float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); }
  float normal(void) { return std::normal_distribution<float>(0, 1)(rng); }
  float deg_px(void) const { return f * (float)kPi / 180.0f; }
  // A scope's offset (pixels) as the sine of the target's angle off the
  // flight axis: 21 pixels for a right angle.
  static float scope_sine(float px) { return std::max(-1.0f, std::min(1.0f, px / 21.0f)); }

  void fire(double at, bool on)
  {
    if (on == firing)
      return;
    firing = on;
    if (device == MOUSE)
      hand->plan(at, on ? BUTTON_DOWN : BUTTON_UP, 1);
    else if (on)
      hand->key_down(at, XK_space);
    else
      hand->key_up(at, XK_space);
  }

  // Hands off: no fire, no arrow key held, no lead remembered.
  void let_go(double at)
  {
    fire(at, false);
    release(&held_x, at);
    release(&held_y, at);
    seen = false;
  }

  // The mouse alone flies the fight: the wheel for the thrust (turned all
  // the way up or down: full, or a stop), a double click of the middle
  // button for the nearest enemy. The keyboard pilot has the keys.
  void full_thrust(double at)
  {
    if (device == MOUSE)
      hand->wheel(at, 20);
    else
      hand->tap(at, XK_BackSpace);
  }
  void stop_ship(double at)
  {
    if (device == MOUSE)
      hand->wheel(at, -20);
    else
      hand->tap(at, XK_0);
  }
  void nearest_enemy(double at)
  {
    if (device == MOUSE) {
      hand->click(at, 2);
      hand->click(at + 120, 2);
    } else {
      hand->tap(at, XK_r);
    }
  }

  // Extend and come back (see the fields above): true while the ship flies
  // straight on at full thrust and the look ends here.
  bool extending(const Sight& v, double now, double at, float rx, float ry)
  {
    bool off = v.scope < 0 || (v.scope > 0 && (fabsf(v.sx) > 3 || fabsf(v.sy) > 2));
    lost = off ? lost + 1 : 0;
    if (extend_until < 0 && lost >= 8 && now - attack_from > 6000) {
      extend_until = now + 4000;
      full_thrust(at);
      stopped = false;
    }
    if (extend_until >= 0 && now < extend_until) {
      let_go(at);
      last_rx = rx;
      last_ry = ry;
      return true;
    }
    if (extend_until >= 0) {
      extend_until = -1;
      lost = 0;
      attack_from = now;
    }
    if (!stopped) {
      stop_ship(at);
      stopped = true;
    }
    return false;
  }

  void look(const Pixels& s, const Sight& v, double now)
  {
    count.looks++;
    double at = now + uniform(150, 250);
    int view_h = s.h - kPanel;
    if (nose_x < 0) {
      // The guns' line: where the ring stands before the first move.
      if (!v.ring)
        return;
      nose_x = v.rx;
      nose_y = v.ry;
    }
    if (!v.ring && !v.right_ring)
      count.no_ring++;
    if (v.ring && v.right_ring && fabsf(v.ry - v.rry) < 2)
      parallax = v.rrx - v.rx;
    bool ring = v.ring || v.right_ring;
    moved_x = moved_y = 0;
    float pend_x = 0, pend_y = 0;
    for (const Move& m : moves) {
      float done = share(m, last_look, now), left = share(m, now, 1e300);
      moved_x += done * m.dx;
      moved_y += done * m.dy;
      pend_x += left * m.dx;
      pend_y += left * m.dy;
    }
    moves.erase(std::remove_if(moves.begin(), moves.end(), [&](const Move& m) { return m.end < now - 2000; }),
                moves.end());
    last_look = now;
    float rx = v.ring ? v.rx : v.right_ring ? v.rrx - parallax : nose_x;
    float ry = v.ring ? v.ry : v.right_ring ? v.rry : nose_y;
    // A ring waiting at the view's edge: the aim lies further out that way.
    // How far is guessed from the last stroke, half of it still to turn.
    float r9 = 9.0f * s.w / 640.0f;
    // The edges are the view's, about the nose.
    bool at_edge =
        ring && (fabsf(rx - nose_x) > s.w / 2.0f - r9 - 3 || fabsf(ry - nose_y) > view_h / 2.0f - r9 - 3);
    if (at_edge) {
      float ex = rx - nose_x, ey = ry - nose_y, e = hypotf(ex, ey);
      float guess = hypotf(aim_x + moved_x, aim_y + moved_y) * 0.5f;
      if (e > 1 && guess > e) {
        rx = nose_x + ex / e * guess;
        ry = nose_y + ey / e * guess;
      }
    }
    aim_x = rx - nose_x;
    aim_y = ry - nose_y;
    if (extending(v, now, at, rx, ry))
      return;
    if (v.scope == 0) {
      // No target: the nearest enemy, at most once a second.
      count.none++;
      let_go(at);
      if (now - last_r > 1000) {
        nearest_enemy(at);
        last_r = now;
      }
      return;
    }
    float want_x, want_y;
    bool shoot = false;
    // The lead mark (a diamond of one size at any range) where the game
    // draws one in the view; else the lead bracket of a game without it.
    float r9m = 8.0f * s.w / 640.0f;
    bool mark = v.mark && fabsf(v.mx - nose_x) < s.w / 2.0f - parallax / 2 - r9m - 3 &&
                fabsf(v.my - nose_y) < view_h / 2.0f - r9m - 3;
    // A bracket whose corners stand partly outside the view can be read
    // with its centre far from the target: trust it only where it agrees
    // with the front scope (a scope pixel is about 4 degrees; allow two).
    bool bracket = v.lead;
    if (bracket && v.scope > 0) {
      float bx = atanf((v.lx - nose_x) / f), by = atanf((nose_y - v.ly) / f);
      float sx = asinf(scope_sine(v.sx)), sy = asinf(scope_sine(v.sy));
      bracket = fabsf(bx - sx) < 8 * kPi / 180 && fabsf(by - sy) < 8 * kPi / 180;
    }
    if (mark || bracket) {
      count.lead++;
      float lx = mark ? v.mx : v.lx, ly = mark ? v.my : v.ly;
      // The target's bracket: with the mark, the square nearest to it.
      float thalf = mark ? 0 : v.thalf > 0 ? v.thalf : v.lhalf;
      if (mark)
        for (const Square& q : v.squares)
          if (q.corners >= 2 && (thalf == 0 || hypotf(q.x - lx, q.y - ly) < 3 * q.half))
            thalf = q.half;
      // The lead's drift across the sky since the last look: its move on the
      // screen less the turn the ring's move shows (less the stroke).
      float ahead = (float)(at - now + kLookMs / 2) / kLookMs;
      float dx = 0, dy = 0;
      if (seen) {
        dx = (lx - last_lx) - (rx - last_rx - moved_x);
        dy = (ly - last_ly) - (ry - last_ry - moved_y);
        if (hypotf(dx, dy) > 60)
          dx = dy = 0;
      }
      want_x = lx + dx * ahead;
      want_y = ly + dy * ahead;
      // Fire while the lead lies within the target's bracket of the nose (a
      // degree at least); the mark with no bracket in sight: the bracket is
      // larger than the view, the target near, two degrees.
      float cone = thalf > 0 ? std::max(thalf, deg_px()) : mark ? 2 * deg_px() : deg_px();
      shoot = hypotf(lx - nose_x, ly - nose_y) < cone;
      seen = true;
      last_lx = lx;
      last_ly = ly;
    } else {
      // By the scope: its offset is the target's direction, 21 pixels for
      // a right angle off the flight axis.
      seen = false;
      float sx = scope_sine(v.sx), sy = scope_sine(v.sy);
      if (v.scope > 0) {
        count.scope_front++;
        // The hand moves the aim by an angle: a pixel of the view's centre
        // per mickey, at any distance from the nose.
        want_x = nose_x + f * asinf(sx);
        want_y = nose_y - f * asinf(sy);
        // Within two scope pixels (5 degrees) of the nose and yet no bracket
        // in sight: the brackets are larger than the view, the target near
        // enough to fill the guns' line.
        shoot = fabsf(v.sx) <= 2.0f && fabsf(v.sy) <= 2.0f;
      } else {
        count.scope_rear++;
        // Behind: the whole way round, towards the side it shows on (more
        // than a right angle: a point near the scope's centre is nearly
        // straight behind).
        float len = std::min(1.0f, hypotf(sx, sy));
        float ux = len > 0.05f ? sx / len : 1.0f, uy = len > 0.05f ? sy / len : 0.0f;
        float way = (float)kPi - asinf(len);
        want_x = nose_x + ux * f * way;
        want_y = nose_y - uy * f * way;
      }
      // The lead mark waiting at the view's edge shows the way more exactly
      // than the scope; the scope tells how far.
      if (v.mark) {
        float ex = v.mx - nose_x, ey = v.my - nose_y, e = hypotf(ex, ey);
        float far = std::max(hypotf(want_x - nose_x, want_y - nose_y), e + 20);
        if (e > 1) {
          want_x = nose_x + ex / e * far;
          want_y = nose_y + ey / e * far;
        }
      }
    }
    if (shoot)
      count.fired++;
    fire(at, shoot);
    last_rx = rx;
    last_ry = ry;
    // Less what the hand has on its way already.
    float mx = want_x - rx - pend_x, my = want_y - ry - pend_y;
    float move = hypotf(mx, my);
    if (device == MOUSE) {
      float err = (0.3f * deg_px() + 0.04f * move) * fabsf(normal());
      float way = uniform(0, 2 * (float)kPi);
      mx += err * cosf(way);
      my += err * sinf(way);
      if (hypotf(mx, my) >= 1) {
        hand->stroke(at, (int)lroundf(mx), (int)lroundf(my));
        moves.push_back({at, at + 60, mx, my, 0});
      }
    } else {
      keys(at, mx / deg_px(), -my / deg_px());
    }
  }

  // The arrow keys for a move of (right, up) degrees: each held for the
  // time its rate needs, at most most of a look; Shift for small ones.
  void keys(double at, float right, float up)
  {
    bool fine = fabsf(right) < 1.5f && fabsf(up) < 1.5f;
    if (fine != shift) {
      // Shift changes the rate: the arrows start over.
      release(&held_x, at - 5);
      release(&held_y, at - 5);
      if (fine)
        hand->key_down(at - 3, XK_Shift_L);
      else
        hand->key_up(at - 3, XK_Shift_L);
      shift = fine;
    }
    double ms;
    float across = axis(at, right, XK_Right, XK_Left, &held_x, &ms) * deg_px();
    if (across != 0)
      moves.push_back({at, at + ms, across, 0, 1});
    // Down lifts the aim.
    float lift = axis(at, up, XK_Down, XK_Up, &held_y, &ms) * deg_px();
    if (lift != 0)
      moves.push_back({at, at + ms, 0, -lift, 2});
  }

  // An arrow held since `since` (0: none), to be let go at `until` (0: kept
  // down until a later look decides).
  struct Held {
    KeySym key = 0;
    double since = 0, until = 0;
  };
  Held held_x, held_y;
  bool shift = false;

  void release(Held* h, double at)
  {
    if (h->key) {
      hand->cancel_up(XKeysymToKeycode(hand->d, h->key));
      hand->key_up(at, h->key);
    }
    h->key = 0;
  }

  // The arrows' rate (degrees a second) after a hold of ms: 30 at first,
  // from 0.3 s on ever faster by 120 a second, up to 180; a quarter with Shift.
  float key_rate(double ms) const
  {
    float r = ms < 300 ? 30.0f : std::min(180.0f, 30.0f + 120.0f * (float)(ms - 300) / 1000.0f);
    return shift ? r / 4 : r;
  }

  // One axis: the arrow that moves the aim by deg, held as long as its rate
  // needs. A move longer than this look and the next one's reaction keeps
  // the finger down (the hold grows faster), as a person holds a key; a
  // shorter one is let go where it ends. Returns the degrees it moves.
  float axis(double at, float deg, KeySym plus, KeySym minus, Held* h, double* hold)
  {
    cut_moves(plus == XK_Right ? 1 : 2, at);
    *hold = 0;
    KeySym k = deg > 0 ? plus : minus;
    if (h->key && h->until > 0 && h->until <= at)
      h->key = 0;  // let go already by now
    if (h->key && h->key != k)
      release(h, at);
    if (h->key)
      hand->cancel_up(XKeysymToKeycode(hand->d, h->key));
    double age = h->key ? at - h->since : 0;
    const int reach = kLookMs + 200;  // until the next look's hand arrives
    float moved = 0;
    int ms = 0;
    while (ms < reach && moved < fabsf(deg)) {
      ms++;
      moved += key_rate(age + ms) / 1000.0f;
    }
    *hold = ms;
    if (!h->key && ms < 8)
      return 0;
    if (!h->key) {
      hand->key_down(at, k);
      h->key = k;
      h->since = at;
    }
    h->until = 0;
    if (ms < reach) {
      hand->key_up(at + ms, k);
      h->until = at + ms;
    }
    return (deg > 0 ? 1 : -1) * moved;
  }
};

// ---- One fight ----------------------------------------------------------------

struct Fight {
  double first_kill = -1;  // seconds of flight time
  int kills = 0, friendly = 0;
  std::vector<int> fps;
  LookCount count;
  bool ok = false;
};

double clock_seconds(const char* text)
{
  int m = 0, s = 0, t = 0;
  if (sscanf(text, "%d:%d.%d", &m, &s, &t) != 3)
    return -1;
  return m * 60.0 + s + t / 10.0;
}

Fight fly(Device device, unsigned seed, double minutes)
{
  Fight out;
  GameRun run;
  run.check_leaks = false;
  run.dir = copy_data_dir("data");
  if (run.dir.empty() || !start_display(&run)) {
    fprintf(stderr, "screenpilot: no X server\n");
    return out;
  }
  if (!start_game(&run, PARALLAX_BIN) || !find_window(&run, kPatience) ||
      !wait_event(&run, "frame", nullptr, nullptr, kPatience)) {
    fprintf(stderr, "screenpilot: the game did not start\n%s\n", read_log(run).c_str());
    stop_all(&run);
    return out;
  }
  Display* d = XOpenDisplay(run.display.c_str());
  int ev, er, maj, mnr;
  if (!d || !XTestQueryExtension(d, &ev, &er, &maj, &mnr)) {
    fprintf(stderr, "screenpilot: no XTest on %s\n", run.display.c_str());
    stop_all(&run);
    return out;
  }
  Window win = (Window)strtoul(run.window.c_str(), nullptr, 10);
  XSetInputFocus(d, win, RevertToParent, CurrentTime);
  XFlush(d);

  Hand hand;
  hand.d = d;
  Pilot pilot;
  pilot.device = device;
  pilot.rng.seed(seed);
  pilot.hand = &hand;
  pilot.f = 0;
  bool debug = getenv("SCREENPILOT_DEBUG") != nullptr;
  const char* save = getenv("SCREENPILOT_SAVE");  // a folder for every look's picture
  int look_no = 0;
  Pixels s;
  double start = now_ms();
  double end = start + minutes * 60000.0;
  double next_look = start + std::uniform_real_distribution<double>(0, kLookMs)(pilot.rng);
  while (now_ms() < end) {
    double t = std::min(next_look, hand.next_due());
    double wait = t - now_ms();
    if (wait > 0)
      usleep((useconds_t)(wait * 1000));
    double now = now_ms();
    hand.run_due(now);
    if (now >= next_look) {
      next_look += kLookMs;
      if (next_look < now)
        next_look = now + kLookMs;  // a look that took too long is not made up
      if (!grab(d, win, &s))
        continue;
      pilot.f = s.w * 0.55f / 0.32f;
      Sight v = look_at(s);
      if (save) {
        std::string name = std::string(save) + "/look" + std::to_string(look_no++) + ".ppm";
        if (FILE* o = fopen(name.c_str(), "wb")) {
          fprintf(o, "P6 %d %d 255\n", s.w, s.h);
          fwrite(s.rgb.data(), 1, s.rgb.size(), o);
          fclose(o);
        }
      }
      if (v.fps >= 0)
        out.fps.push_back(v.fps);
      pilot.look(s, v, now);
      if (debug)
        fprintf(stderr,
                "%.1f mark %d %.0f,%.0f ring %d %.0f,%.0f squares %zu lead %d %.0f,%.0f/%.0f target/%.0f "
                "scope %d %.1f,%.1f fps %d\n",
                (now - start) / 1000, v.mark, v.mx, v.my, v.ring, v.rx, v.ry, v.squares.size(), v.lead, v.lx,
                v.ly, v.lhalf, v.thalf, v.scope, v.sx, v.sy, v.fps);
    }
  }
  // Let go of everything, then Escape.
  hand.queue.clear();
  pilot.fire(now_ms(), false);
  hand.run_due(now_ms() + 1);
  XTestFakeKeyEvent(d, XKeysymToKeycode(d, XK_Escape), True, CurrentTime);
  XTestFakeKeyEvent(d, XKeysymToKeycode(d, XK_Escape), False, CurrentTime);
  XFlush(d);
  wait_game(&run, 60);
  XCloseDisplay(d);
  stop_all(&run);

  std::string log = read_log(run);
  if (debug)
    fprintf(stderr, "%s", log.c_str());
  size_t at = 0;
  while ((at = log.find('\n', at)) != std::string::npos) {
    at++;
    const char* line = log.c_str() + at;
    if (!strncmp(line, "Kill: enemy fighter", 19)) {
      out.kills++;
      const char* when = strstr(line, " at ");
      if (when && out.first_kill < 0)
        out.first_kill = clock_seconds(when + 4);
    } else if (!strncmp(line, "Friendly fire:", 14)) {
      out.friendly++;
    }
  }
  out.count = pilot.count;
  out.ok = true;
  // The copy of the data is the fight's own.
  std::string base = run.dir.substr(0, run.dir.rfind('/'));
  if (base.compare(0, 19, "/tmp/parallax-e2e-") == 0 || base.find("/parallax-e2e-") != std::string::npos) {
    std::string cmd = "rm -rf '" + base + "'";
    if (system(cmd.c_str()) != 0)
      fprintf(stderr, "screenpilot: could not remove %s\n", base.c_str());
  }
  return out;
}

std::string seconds_text(double s)
{
  if (s < 0)
    return "none";
  char b[32];
  snprintf(b, sizeof(b), "%.0f s", s);
  return b;
}

int percentile(std::vector<int> v, int p)
{
  if (v.empty())
    return -1;
  std::sort(v.begin(), v.end());
  return v[(size_t)((v.size() - 1) * p / 100)];
}

void row(const char* name, const std::vector<Fight>& fights, double minutes)
{
  std::string firsts, kills;
  std::vector<double> times;
  std::vector<int> fps;
  LookCount c;
  int friendly = 0;
  for (const Fight& f : fights) {
    firsts += (firsts.empty() ? "" : ", ") + seconds_text(f.first_kill);
    kills += (kills.empty() ? "" : ", ") + std::to_string(f.kills);
    // A fight without a kill counts as longer than any.
    times.push_back(f.first_kill < 0 ? 1e9 : f.first_kill);
    fps.insert(fps.end(), f.fps.begin(), f.fps.end());
    friendly += f.friendly;
    c.looks += f.count.looks;
    c.lead += f.count.lead;
    c.scope_front += f.count.scope_front;
    c.scope_rear += f.count.scope_rear;
    c.none += f.count.none;
  }
  std::sort(times.begin(), times.end());
  std::string median = "-";
  if (!times.empty()) {
    double m = times.size() % 2 ? times[times.size() / 2]
                                : (times[times.size() / 2 - 1] + times[times.size() / 2]) / 2;
    median = m >= 1e9 ? "> " + seconds_text(minutes * 60) : seconds_text(m);
    if (m < 1e9 && m > minutes * 60)
      median = "> " + seconds_text(times[times.size() / 2 - 1]);
  }
  int looks = std::max(1, c.looks);
  printf("| %s | %s | %s | %s | %d/%d/%d | %d %% | %d %% | %d %% | %d |\n", name, firsts.c_str(),
         median.c_str(), kills.c_str(), percentile(fps, 10), percentile(fps, 50), percentile(fps, 90),
         c.lead * 100 / looks, (c.scope_front + c.scope_rear) * 100 / looks, c.none * 100 / looks, friendly);
  fflush(stdout);
}

}  // namespace

// What the pilot sees in a saved picture (a binary PPM, as
// SCREENPILOT_SAVE writes them).
int see_file(const char* name)
{
  FILE* in = fopen(name, "rb");
  Pixels s;
  int maxval = 0;
  if (!in || fscanf(in, "P6 %d %d %d", &s.w, &s.h, &maxval) != 3 || s.w < 64 || s.h <= kPanel + 64) {
    fprintf(stderr, "screenpilot: cannot read %s\n", name);
    return 1;
  }
  fgetc(in);
  s.rgb.resize((size_t)s.w * s.h * 3);
  size_t got = fread(s.rgb.data(), 1, s.rgb.size(), in);
  fclose(in);
  if (got != s.rgb.size())
    return 1;
  Sight v = look_at(s);
  printf("right ring %d %.1f,%.1f lead mark %d %.1f,%.1f\n", v.right_ring, v.rrx, v.rry, v.mark, v.mx, v.my);
  printf("ring %d %.1f,%.1f lead %d %.1f,%.1f half %.1f target half %.1f scope %d %.1f,%.1f fps %d\n", v.ring,
         v.rx, v.ry, v.lead, v.lx, v.ly, v.lhalf, v.thalf, v.scope, v.sx, v.sy, v.fps);
  for (const Square& q : v.squares)
    printf("square %.1f,%.1f half %.1f fill %d corners %d\n", q.x, q.y, q.half, q.fill, q.corners);
  return 0;
}

int main(int argc, char** argv)
{
  if (argc == 3 && !strcmp(argv[1], "--see"))
    return see_file(argv[2]);
  std::string which = argc > 1 ? argv[1] : "both";
  int fights = argc > 2 ? atoi(argv[2]) : 5;
  double minutes = argc > 3 ? atof(argv[3]) : 5.0;
  unsigned seed = argc > 4 ? (unsigned)atoi(argv[4]) : 1;
  if ((which != "mouse" && which != "keyboard" && which != "both") || fights < 1 || minutes <= 0) {
    fprintf(stderr, "usage: screenpilot [mouse|keyboard|both] [fights] [minutes] [seed]\n");
    return 2;
  }
  signal(SIGPIPE, SIG_IGN);
  const char* names[2] = {"mouse aim", "keyboard aim"};
  std::vector<Fight> results[2];
  for (int dev = 0; dev < 2; dev++) {
    if (which != "both" && which != (dev == MOUSE ? "mouse" : "keyboard"))
      continue;
    for (int k = 0; k < fights; k++) {
      Fight f = fly((Device)dev, seed + 1000u * dev + (unsigned)k, minutes);
      if (!f.ok)
        return 1;
      fprintf(stderr,
              "%s fight %d: first kill %s, kills %d, friendly fire %d, fps %d/%d/%d; looks %d: lead seen %d, "
              "by the front scope %d, by the rear scope %d, no target %d, no ring %d, firing %d\n",
              names[dev], k + 1, seconds_text(f.first_kill).c_str(), f.kills, f.friendly,
              percentile(f.fps, 10), percentile(f.fps, 50), percentile(f.fps, 90), f.count.looks,
              f.count.lead, f.count.scope_front, f.count.scope_rear, f.count.none, f.count.no_ring,
              f.count.fired);
      results[dev].push_back(f);
    }
  }
  printf(
      "| device | first kill per fight | median | kills per fight | HUD frame rate, 10th/50th/90th "
      "percentile | "
      "looks with the lead seen | by a scope only | no target | friendly fire |\n");
  printf("|---|---|---|---|---|---|---|---|---|\n");
  for (int dev = 0; dev < 2; dev++)
    if (!results[dev].empty())
      row(names[dev], results[dev], minutes);
  return 0;
}
