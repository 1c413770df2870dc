// Starting the real game binary as a player would, in its own X server.
#include "gameproc.h"

#include "command.h"
#include "windowlabel.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

// Counts on the monotonic clock, so a change of the wall clock cannot stretch or cut short a wait.
static double now_seconds(void)
{
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec + ts.tv_nsec / 1e9;
}

// mkdtemp gives each call a folder of its own, so copies with the same name do not meet. An empty
// string tells the caller that a step failed.
std::string copy_data_dir(const std::string& name)
{
  char tmpl[] = "/tmp/parallax-e2e-XXXXXX";
  char* base = mkdtemp(tmpl);
  if (!base)
    return "";
  std::string dir = std::string(base) + "/" + name;
  // The design's 0.32 m picture instead of the shipped auto, so the pictures
  // do not hang on the server's idea of its millimetres; the cases of auto
  // set it again, with a screen size of their own.
  std::string cmd = "cp -r '" PARALLAX_DATA_DIR "' '" + dir + "' && sed -i 's/^monitorwidth = auto ;/monitorwidth = 0.32 ;/' '" +
                    dir + "/init.ini'";
  if (system(cmd.c_str()) != 0)
    return "";
  return dir;
}

// The server picks its display number itself (-displayfd) and writes it to
// a pipe once it listens: no guess from lock files, which a server
// listening only on an abstract socket never leaves, and no race with
// another server starting at the same moment.
bool start_display(GameRun* run)
{
  expect_window_label("starts an X server");
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0)
    return false;
  pid_t pid = fork();
  if (pid == 0) {
    // A test that is killed takes its server with it.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    int devnull = open("/dev/null", O_RDWR);
    dup2(devnull, 1);
    dup2(devnull, 2);
    int out = dup(fds[1]);  // the copy stays open across exec
    std::string fd = std::to_string(out);
    // Room for the largest of the three screen modes, 1024 x 768, unless the
    // case asks for another screen. -noreset keeps the
    // server from starting over when its first client leaves, which would
    // turn the game away for a moment.
    std::vector<std::string> args = {"Xvfb", "-displayfd", fd, "-screen", "0", run->screen, "-nolisten", "tcp",
                                     "-noreset"};
    if (run->dpi > 0) {
      args.push_back("-dpi");
      args.push_back(std::to_string(run->dpi));
    }
    args.insert(args.end(), run->xvfb_options.begin(), run->xvfb_options.end());
    std::vector<char*> argv;
    // argv points into the strings of args, so args must be complete and stay unchanged from here
    // to the exec.
    for (std::string& a : args)
      argv.push_back(&a[0]);
    argv.push_back(NULL);
    execvp("Xvfb", argv.data());
    _exit(127);
  }
  // While the parent held its own write end, a server that died would not show up as end of file
  // at the read below.
  close(fds[1]);
  if (pid < 0) {
    close(fds[0]);
    return false;
  }
  std::string number;
  double end = now_seconds() + kPatience;
  // The number may come in pieces; its newline marks it whole. The poll wakes at least once a
  // second, so the deadline is checked even when nothing arrives.
  while (number.find('\n') == std::string::npos && now_seconds() < end) {
    struct pollfd p = {fds[0], POLLIN, 0};
    if (poll(&p, 1, 1000) <= 0)
      continue;
    char buf[32];
    ssize_t n = read(fds[0], buf, sizeof(buf));
    if (n <= 0)
      break;  // the server ended without a display
    number.append(buf, (size_t)n);
  }
  close(fds[0]);
  if (number.find('\n') == std::string::npos) {
    kill(pid, SIGTERM);
    waitpid(pid, NULL, 0);
    return false;
  }
  run->xvfb_pid = pid;
  run->display = ":" + number.substr(0, number.find('\n'));
  return true;
}

// True says only that the fork worked. A folder that cannot be entered or a binary that cannot be
// run shows up later, as exit status 126 or 127 from wait_game.
bool start_game(GameRun* run, const std::string& binary)
{
  expect_window_label("starts the game");
  run->log = run->dir + "/console.log";
  pid_t pid = fork();
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (chdir(run->dir.c_str()) != 0)
      _exit(126);
    int out = open(run->log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, 1);
    dup2(out, 2);
    // The child inherits the test's own environment, so an unwanted DISPLAY has to be taken out or
    // the game could open there.
    if (run->display.empty())
      unsetenv("DISPLAY");
    else
      setenv("DISPLAY", run->display.c_str(), 1);
    if (run->trace)
      setenv("PARALLAX_TRACE", "1", 1);
    else
      unsetenv("PARALLAX_TRACE");
    if (run->pass_ms > 0)
      setenv("PARALLAX_PASS_MS", std::to_string(run->pass_ms).c_str(), 1);
    else
      unsetenv("PARALLAX_PASS_MS");
    setenv("XDG_CONFIG_HOME", (run->config_home.empty() ? run->dir + "/no-config" : run->config_home).c_str(), 1);
    // A sanitizer build reports into files beside the console log; the
    // test reads them (sanitizer_findings) instead of trusting exit codes.
    std::string log = "log_path=" + run->dir + "/sanitizer" +
                      (run->check_leaks ? "" : ":detect_leaks=0");
    // The inherited options come first and the new ones last: the later of two settings counts, so
    // the reports land in run->dir even when the environment names another log_path.
    std::string asan = std::string(getenv("ASAN_OPTIONS") ? getenv("ASAN_OPTIONS") : "") + ":" + log;
    std::string lsan = std::string(getenv("LSAN_OPTIONS") ? getenv("LSAN_OPTIONS") : "") + ":" + log;
    std::string ubsan = std::string(getenv("UBSAN_OPTIONS") ? getenv("UBSAN_OPTIONS") : "") + ":" + log;
    setenv("ASAN_OPTIONS", asan.c_str(), 1);
    setenv("LSAN_OPTIONS", lsan.c_str(), 1);
    setenv("UBSAN_OPTIONS", ubsan.c_str(), 1);
    for (const auto& e : run->env)
      setenv(e.first.c_str(), e.second.c_str(), 1);
    execl(binary.c_str(), binary.c_str(), (char*)NULL);
    _exit(127);
  }
  run->game_pid = pid;
  return pid > 0;
}

// The game has ended (or never ran); its status is left for wait_game.
static bool game_ended(const GameRun& run)
{
  if (run.game_pid <= 0)
    return true;
  siginfo_t info;
  memset(&info, 0, sizeof(info));
  // waitid also returns 0 while the game still runs, leaving si_pid at the 0 set above; the pid
  // tells the two apart. WNOWAIT keeps the ended game there to be reaped.
  return waitid(P_PID, run.game_pid, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == run.game_pid;
}

// Polls until xdotool prints an id and keeps the first line in run->window, which send_keys and
// screenshot then aim at. A game that has ended stops the wait early.
bool find_window(GameRun* run, double seconds)
{
  double end = now_seconds() + seconds;
  while (now_seconds() < end) {
    std::string out = run_command("DISPLAY=" + run->display +
                                  " xdotool search --onlyvisible --name '^Parallax$' 2>/dev/null").text;
    if (!out.empty()) {
      run->window = out.substr(0, out.find('\n'));
      return true;
    }
    if (game_ended(*run))
      return false;
    usleep(100000);
  }
  return false;
}

void send_keys(GameRun* run, const std::string& verb, const std::string& keys)
{
  // keys goes in unquoted, so it may hold several words, even further xdotool commands; tap_keys
  // relies on that.
  std::string cmd = "DISPLAY=" + run->display + " xdotool " + verb + " --window " + run->window +
                    " " + keys + " >/dev/null 2>&1";
  if (system(cmd.c_str()) != 0)
    fprintf(stderr, "xdotool failed: %s\n", cmd.c_str());
}

void tap_keys(GameRun* run, const std::string& keys)
{
  // For window W and key Left the xdotool arguments read: keydown --window W Left sleep 0.02 keyup
  // --window W Left.
  send_keys(run, "keydown", keys + " sleep 0.02 keyup --window " + run->window + " " + keys);
}

bool screenshot(GameRun* run, const std::string& png)
{
  std::string target = run->window.empty() ? "root" : run->window;
  std::string cmd = "DISPLAY=" + run->display + " import -window " + target + " '" + png +
                    "' >/dev/null 2>&1";
  return system(cmd.c_str()) == 0;
}

bool load_png(const std::string& png, std::vector<unsigned char>* rgb, int* w, int* h)
{
  std::string ppm = png + ".ppm";
  std::string cmd = "convert '" + png + "' -depth 8 'ppm:" + ppm + "' >/dev/null 2>&1";
  if (system(cmd.c_str()) != 0)
    return false;
  std::ifstream in(ppm, std::ios::binary);
  std::string magic;
  int maxval;
  in >> magic >> *w >> *h >> maxval;
  // Exactly one whitespace byte parts the header from the pixels. Skipping more would eat pixels
  // whose values happen to be whitespace characters.
  in.get();
  if (magic != "P6" || *w <= 0 || *h <= 0)
    return false;
  rgb->resize((size_t)*w * *h * 3);
  in.read((char*)rgb->data(), rgb->size());
  remove(ppm.c_str());
  return (bool)in;
}

// Reaps the game and forgets its pid, so a second call returns -1 and stop_all does not signal a
// pid that may belong to another process by then.
int wait_game(GameRun* run, double seconds)
{
  if (run->game_pid <= 0)
    return -1;
  double end = now_seconds() + seconds;
  int status = 0;
  for (;;) {
    pid_t r = waitpid(run->game_pid, &status, WNOHANG);
    if (r == run->game_pid) {
      run->game_pid = -1;
      if (WIFEXITED(status))
        return WEXITSTATUS(status);
      return 128 + WTERMSIG(status);
    }
    if (now_seconds() >= end)
      return -1;
    usleep(50000);
  }
}

// The game is killed outright, so nothing it would do at exit happens, a leak check included; call
// wait_game first when those findings matter. With the pids cleared, a second call does nothing.
void stop_all(GameRun* run)
{
  if (run->game_pid > 0) {
    kill(run->game_pid, SIGKILL);
    waitpid(run->game_pid, NULL, 0);
    run->game_pid = -1;
  }
  if (run->xvfb_pid > 0) {
    kill(run->xvfb_pid, SIGTERM);
    waitpid(run->xvfb_pid, NULL, 0);
    run->xvfb_pid = -1;
  }
}

// Error lines are taken one by one as they are met; leaks are gathered as blocks, since only the
// frames after the heading tell whose memory it is.
std::string sanitizer_findings(const GameRun& run)
{
  std::string found;
  std::string list = run_command("ls '" + run.dir + "' 2>/dev/null | grep '^sanitizer\\.'").text;
  std::stringstream names(list);
  std::string name;
  while (std::getline(names, name)) {
    std::ifstream in(run.dir + "/" + name);
    std::string line, block;
    bool direct = false;
    auto finish = [&]() {
      // A leak is the game's when one of its frames lies in the game's code.
      if (direct && (block.find(PARALLAX_SOURCE_DIR) != std::string::npos ||
                     block.find("(parallax+") != std::string::npos))
        found += block;
      block.clear();
      direct = false;
    };
    while (std::getline(in, line)) {
      if (line.find("ERROR: AddressSanitizer") != std::string::npos ||
          line.find("runtime error") != std::string::npos)
        found += line + "\n";
      if (line.find("Direct leak") != std::string::npos || line.find("Indirect leak") != std::string::npos) {
        // The block before is judged before direct is set for the new one, as finish clears it.
        // Indirect leaks leave it false and so are dropped.
        finish();
        direct = line.find("Direct leak") != std::string::npos;
      }
      if (line.find("SUMMARY") != std::string::npos)
        finish();
      block += line + "\n";
    }
    finish();
  }
  return found;
}

std::string read_log(const GameRun& run)
{
  std::ifstream in(run.log);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool picture_until(GameRun* run, const std::string& png, int w, int h, Picture* out,
                   const std::function<bool(const Picture&)>& holds, double seconds)
{
  double end = now_seconds() + seconds;
  Picture p;
  for (;;) {
    if (screenshot(run, png) && load_png(png, &p.rgb, &p.w, &p.h) && p.w == w && p.h == h) {
      *out = p;
      if (!holds || holds(p))
        return true;
    }
    if (now_seconds() >= end)
      return false;
    usleep(100000);
  }
}

std::string TraceEvent::get(const std::string& key) const
{
  auto f = fields.find(key);
  return f == fields.end() ? "" : f->second;
}

long TraceEvent::num(const std::string& key) const
{
  return strtol(get(key).c_str(), NULL, 10);
}

// Reads the log afresh on each call and counts offsets from its start, so the end of one event can
// serve as the next `from`.
std::vector<TraceEvent> trace_events(const GameRun& run, size_t from)
{
  std::vector<TraceEvent> events;
  std::string log = read_log(run);
  size_t at = from;
  for (;;) {
    size_t nl = log.find('\n', at);
    if (nl == std::string::npos)
      break;  // a line still being written
    std::string line = log.substr(at, nl - at);
    at = nl + 1;
    if (line.compare(0, 6, "trace ") != 0)
      continue;
    TraceEvent e;
    e.line = line;
    e.end = at;
    // "trace lockout on=0" gives what "lockout" and the field on with "0". A later word without an
    // equals sign is dropped, and only the first sign splits.
    std::stringstream words(line.substr(6));
    words >> e.what;
    std::string word;
    while (words >> word) {
      size_t eq = word.find('=');
      if (eq != std::string::npos)
        e.fields[word.substr(0, eq)] = word.substr(eq + 1);
    }
    events.push_back(e);
  }
  return events;
}

bool wait_event(GameRun* run, const std::string& what, TraceEvent* out,
                const std::function<bool(const TraceEvent&)>& holds, double seconds)
{
  double end = now_seconds() + seconds;
  for (;;) {
    // Looked at once more after the game ended: its last lines count.
    bool ended = game_ended(*run);
    for (const TraceEvent& e : trace_events(*run, run->mark)) {
      // Moves with each event looked at, matching or not; those behind the match stay for the next
      // call.
      run->mark = e.end;
      if (e.what == what && (!holds || holds(e))) {
        if (out)
          *out = e;
        return true;
      }
    }
    if (ended || now_seconds() >= end)
      return false;
    usleep(20000);
  }
}

void skip_events(GameRun* run)
{
  std::vector<TraceEvent> all = trace_events(*run, run->mark);
  if (!all.empty())
    run->mark = all.back().end;
}

std::vector<int> stars(const Picture& p)
{
  const int view_rows = p.h - 113;
  // Coordinates outside the view answer false, so the neighbour count below needs no care at the
  // edges.
  auto entry12 = [&](int x, int y) {
    if (x < 0 || y < 0 || x >= p.w || y >= view_rows)
      return false;
    const unsigned char* c = p.at(x, y);
    return c[1] == 24 && c[2] == 33 && c[0] > 100;
  };
  std::vector<int> where;
  for (int y = 0; y < view_rows; y++)
    for (int x = 0; x < p.w; x++) {
      if (!entry12(x, y))
        continue;
      int around = 0;
      for (int v = -2; v <= 2; v++)
        for (int u = -2; u <= 2; u++)
          around += entry12(x + u, y + v);
      // The count includes the pixel itself. A 2 x 3 speck gives 6 and stays; in a 3 x 3 block
      // every pixel sees all 9, so none is kept.
      if (around <= 6)
        where.push_back(y * p.w + x);
    }
  return where;
}

// Both lists must ascend, as stars leaves them, because j only moves forward. With a = 3, 7, 9, 12
// and b = 3, 8, 9 two of four match, giving 0.5. An empty a gives 0.
double stars_kept(const std::vector<int>& a, const std::vector<int>& b)
{
  if (a.empty())
    return 0.0;
  size_t same = 0, j = 0;
  for (int v : a) {
    while (j < b.size() && b[j] < v)
      j++;
    if (j < b.size() && b[j] == v)
      same++;
  }
  return (double)same / a.size();
}

// Neighbouring patches overlap by half, so one grey area counts several times: 16 x 16 pixels on
// the grid hold 3 x 3 = 9.
int bare_patches(const Picture& p, int top)
{
  int bare = 0;
  for (int y = top; y + 8 <= p.h; y += 4)
    for (int x = 0; x + 8 <= p.w; x += 4) {
      int n = 0;
      for (int j = 0; j < 8; j++)
        for (int i = 0; i < 8; i++) {
          const unsigned char* c = p.at(x + i, y + j);
          n += c[0] == 40 && c[1] == 40 && c[2] == 40;
        }
      bare += n == 64;
    }
  return bare;
}

bool wait_state(GameRun* run, const std::string& what, const std::function<bool(const TraceEvent&)>& holds,
                double seconds)
{
  std::vector<TraceEvent> all = trace_events(*run);
  const TraceEvent* last = nullptr;
  for (const TraceEvent& e : all)
    if (e.what == what)
      last = &e;
  // Waiting on a copy keeps run->mark where it is. The search starts past the last such event,
  // which has just failed the test, or at the log's beginning if there was none.
  GameRun probe = *run;
  probe.mark = 0;
  if (last) {
    if (holds(*last))
      return true;
    probe.mark = last->end;
  }
  return wait_event(&probe, what, nullptr, holds, seconds);
}

// The key is tapped even when the wait fails; the result tells whether the lockout was seen to
// end.
bool command_key(GameRun* run, const std::string& key)
{
  bool unlocked = wait_state(run, "lockout", [](const TraceEvent& e) { return e.num("on") == 0; });
  tap_keys(run, key);
  return unlocked;
}
