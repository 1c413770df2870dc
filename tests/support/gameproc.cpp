// Starting the real game binary as a player would, in its own X server.
#include "gameproc.h"

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

static double now_seconds(void)
{
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec + ts.tv_nsec / 1e9;
}

static std::string run_capture(const std::string& cmd)
{
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p)
    return out;
  char buf[256];
  while (fgets(buf, sizeof(buf), p))
    out += buf;
  pclose(p);
  return out;
}

std::string copy_data_dir(const std::string& name)
{
  char tmpl[] = "/tmp/parallax-e2e-XXXXXX";
  char* base = mkdtemp(tmpl);
  if (!base)
    return "";
  std::string dir = std::string(base) + "/" + name;
  std::string cmd = "cp -r '" PARALLAX_DATA_DIR "' '" + dir + "'";
  if (system(cmd.c_str()) != 0)
    return "";
  return dir;
}

// Display numbers are chosen high and by hand: low ones (:0, :1) may be
// taken in the abstract socket namespace by a server this machine cannot
// see, and a client would then knock on the wrong door.
bool start_display(GameRun* run)
{
  int first = 100 + (int)(getpid() % 300);
  for (int k = 0; k < 300; k++) {
    int n = 100 + (first - 100 + k) % 300;
    std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
    struct stat st;
    if (stat(lock.c_str(), &st) == 0)
      continue;
    std::string name = ":" + std::to_string(n);
    pid_t pid = fork();
    if (pid == 0) {
      int devnull = open("/dev/null", O_RDWR);
      dup2(devnull, 1);
      dup2(devnull, 2);
      // Room for the largest screen mode, 1024 x 768.
      execlp("Xvfb", "Xvfb", name.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset",
             (char*)NULL);
      _exit(127);
    }
    // Ready once a client gets an answer; the socket file appears before that.
    // -noreset keeps the server from starting over when that first client
    // leaves, which would turn the game away for a moment.
    double end = now_seconds() + kPatience;
    while (now_seconds() < end) {
      if (waitpid(pid, NULL, WNOHANG) == pid) {
        pid = -1;  // lost the race for this number
        break;
      }
      std::string probe = "DISPLAY=" + name + " xdotool getdisplaygeometry >/dev/null 2>&1";
      if (system(probe.c_str()) == 0) {
        run->xvfb_pid = pid;
        run->display = name;
        return true;
      }
      usleep(50000);
    }
    if (pid < 0)
      continue;
    kill(pid, SIGTERM);
    waitpid(pid, NULL, 0);
  }
  return false;
}

bool start_game(GameRun* run, const std::string& binary)
{
  run->log = run->dir + "/console.log";
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(run->dir.c_str()) != 0)
      _exit(126);
    int out = open(run->log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, 1);
    dup2(out, 2);
    setenv("DISPLAY", run->display.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (run->config_home.empty() ? run->dir + "/no-config" : run->config_home).c_str(), 1);
    // A sanitizer build reports into files beside the console log; the
    // test reads them (sanitizer_findings) instead of trusting exit codes.
    std::string log = "log_path=" + run->dir + "/sanitizer" +
                      (run->check_leaks ? "" : ":detect_leaks=0");
    std::string asan = std::string(getenv("ASAN_OPTIONS") ? getenv("ASAN_OPTIONS") : "") + ":" + log;
    std::string lsan = std::string(getenv("LSAN_OPTIONS") ? getenv("LSAN_OPTIONS") : "") + ":" + log;
    std::string ubsan = std::string(getenv("UBSAN_OPTIONS") ? getenv("UBSAN_OPTIONS") : "") + ":" + log;
    setenv("ASAN_OPTIONS", asan.c_str(), 1);
    setenv("LSAN_OPTIONS", lsan.c_str(), 1);
    setenv("UBSAN_OPTIONS", ubsan.c_str(), 1);
    execl(binary.c_str(), binary.c_str(), (char*)NULL);
    _exit(127);
  }
  run->game_pid = pid;
  return pid > 0;
}

bool find_window(GameRun* run, double seconds)
{
  double end = now_seconds() + seconds;
  while (now_seconds() < end) {
    std::string out = run_capture("DISPLAY=" + run->display +
                                  " xdotool search --onlyvisible --name '^Parallax$' 2>/dev/null");
    if (!out.empty()) {
      run->window = out.substr(0, out.find('\n'));
      return true;
    }
    // The game ended without a window; its status is left for wait_game.
    siginfo_t info;
    memset(&info, 0, sizeof(info));
    if (waitid(P_PID, run->game_pid, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == run->game_pid)
      return false;
    usleep(100000);
  }
  return false;
}

void send_keys(GameRun* run, const std::string& verb, const std::string& keys)
{
  std::string cmd = "DISPLAY=" + run->display + " xdotool " + verb + " --window " + run->window +
                    " " + keys + " >/dev/null 2>&1";
  if (system(cmd.c_str()) != 0)
    fprintf(stderr, "xdotool failed: %s\n", cmd.c_str());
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
  in.get();
  if (magic != "P6" || *w <= 0 || *h <= 0)
    return false;
  rgb->resize((size_t)*w * *h * 3);
  in.read((char*)rgb->data(), rgb->size());
  remove(ppm.c_str());
  return (bool)in;
}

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

std::string sanitizer_findings(const GameRun& run)
{
  std::string found;
  std::string list = run_capture("ls '" + run.dir + "' 2>/dev/null | grep '^sanitizer\\.'");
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
