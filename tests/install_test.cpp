// The game as installed: `cmake --install` into a scratch root, the installed
// binary started from another folder as a player would start it, and the
// Debian package with what it promises.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "command.h"
#include "gameproc.h"

namespace {

typedef CommandOutput Output;

// Runs cmd; the text is its standard output and standard error.
Output run(const std::string& cmd)
{
  return run_command(cmd + " 2>&1");
}

std::string q(const std::string& s) { return "'" + s + "'"; }

// Runs the game without a display: it stops at opening the screen, and a
// checked build is not to count what X and Allegro keep as the game's leaks.
std::string no_display() { return "env -u DISPLAY ASAN_OPTIONS=\"$ASAN_OPTIONS:detect_leaks=0\" "; }

bool has_line(const std::string& text, const std::string& line)
{
  std::stringstream ss(text);
  std::string l;
  while (std::getline(ss, l))
    if (l == line)
      return true;
  return false;
}

// The files the game reads, relative to its data directory, as the
// generator wrote them into the build tree (the menu icons are not read).
std::set<std::string> generated_data_files()
{
  Output o = run("cd " + q(PARALLAX_DATA_DIR) +
                 " && find . -type f \\( -name init.ini -o -name '*.bmp' -o -name '*.3do' -o -name '*.wav' \\)");
  std::set<std::string> files;
  std::stringstream ss(o.text);
  std::string l;
  while (std::getline(ss, l))
    files.insert(l.substr(2));
  return files;
}

// The keys of the generated init.ini (remarks left out).
std::vector<std::string> ini_keys()
{
  Output o = run("sed -n 's/^\\([a-z0-9-]*\\) *=.*/\\1/p' " + q(std::string(PARALLAX_DATA_DIR) + "/init.ini") +
                 " | grep -v '^rem'");
  std::vector<std::string> keys;
  std::stringstream ss(o.text);
  std::string l;
  while (std::getline(ss, l))
    keys.push_back(l);
  return keys;
}

class Installed : public testing::Test {
 protected:
  std::string scratch, root, binary, data;
  GameRun game;

  void SetUp() override
  {
    char tmpl[] = "/tmp/parallax-install-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    scratch = tmpl;
    root = scratch + "/root";
    Output o = run("DESTDIR=" + q(root) + " " + q(PARALLAX_CMAKE) + " --install " + q(PARALLAX_BUILD_DIR) +
                   " --prefix /usr");
    ASSERT_EQ(o.status, 0) << o.text;
    binary = root + "/usr/games/parallax";
    data = root + "/usr/share/games/parallax";
  }

  void TearDown() override
  {
    stop_all(&game);
    if (!HasFailure())
      run("rm -rf " + q(scratch));
  }
};

TEST_F(Installed, HoldsTheDataTheGameReads)
{
  std::set<std::string> want = generated_data_files();
  ASSERT_GE(want.size(), 30u);
  Output o = run("cd " + q(data) + " && find . -type f");
  std::set<std::string> got;
  std::stringstream ss(o.text);
  std::string l;
  while (std::getline(ss, l))
    got.insert(l.substr(2));
  EXPECT_EQ(got, want);
  for (const std::string& f : want) {
    Output same = run("cmp " + q(std::string(PARALLAX_DATA_DIR) + "/" + f) + " " + q(data + "/" + f));
    EXPECT_EQ(same.status, 0) << f << ": " << same.text;
  }
}

TEST_F(Installed, AnswersHelpAndVersionAndRefusesOtherArguments)
{
  struct Case {
    std::string args;
    int status;
    std::string says;
  };
  const Case cases[] = {
      {"--version", 0, "Parallax " PARALLAX_VERSION "\n"},
      {"--help", 0, data + "\n"},  // the data directory beside this binary
      {"--help", 0, "Usage: parallax [--help | --version]"},
      {"--version --help", 0, "Usage:"},
      {"-v", 2, "unknown argument '-v'"},
      {"--help extra", 2, "unknown argument 'extra'"},
      {"init.ini", 2, "unknown argument 'init.ini'"},
  };
  for (const Case& c : cases) {
    // No display: an answer must not need one, and a refused argument must
    // not start the game.
    Output o = run("cd / && " + no_display() + "XDG_CONFIG_HOME=/nonexistent " + q(binary) + " " + c.args);
    EXPECT_EQ(o.status, c.status) << c.args << "\n" << o.text;
    EXPECT_NE(o.text.find(c.says), std::string::npos) << c.args << "\n" << o.text;
  }
}

TEST_F(Installed, MissingDataIsSaidAndEndsWithStatusOne)
{
  // The binary alone under another prefix, started where there is no init.ini.
  std::string lone = scratch + "/lone/games";
  ASSERT_EQ(run("mkdir -p " + q(lone) + " && cp " + q(binary) + " " + q(lone)).status, 0);
  Output o = run("cd " + q(scratch) + " && " + no_display() + q(lone + "/parallax"));
  EXPECT_EQ(o.status, 1) << o.text;
  EXPECT_NE(o.text.find("Parallax cannot start"), std::string::npos) << o.text;
  EXPECT_NE(o.text.find(scratch + "/lone/share/games/parallax"), std::string::npos) << o.text;
  // The installed copy beside its data finds it from the same folder.
  Output ok = run("cd " + q(scratch) + " && " + no_display() + "HOME=" + q(scratch) + " " + q(binary));
  EXPECT_TRUE(has_line(ok.text, "Parallax data: " + data)) << ok.text;
  EXPECT_EQ(ok.text.find("Parallax cannot start"), std::string::npos) << ok.text;
}

TEST_F(Installed, StartsFromAnotherFolderAndThePlayersIniWins)
{
  // The player's own set-up asks for 800 x 600; the installed one for 640 x 480.
  std::string config = scratch + "/config";
  std::string own = config + "/parallax/init.ini";
  ASSERT_EQ(run("mkdir -p " + q(config + "/parallax") + " && sed -e 's/^resolution640x480 = 1/resolution640x480 = 0/' "
                "-e 's/^resolution800x600 = 0/resolution800x600 = 1/' " + q(data + "/init.ini") + " > " + q(own) +
                " && grep -q '^resolution800x600 = 1' " + q(own) + " && grep -q '^resolution640x480 = 1' " +
                q(data + "/init.ini"))
                .status,
            0);
  game.dir = scratch + "/elsewhere";  // no init.ini here
  ASSERT_EQ(run("mkdir -p " + q(game.dir)).status, 0);
  game.config_home = config;
  ASSERT_TRUE(start_display(&game));
  ASSERT_TRUE(start_game(&game, binary));
  ASSERT_TRUE(find_window(&game, kPatience)) << read_log(game);
  // Everything the start-up says is on the console by the first frame.
  ASSERT_TRUE(wait_event(&game, "frame")) << "no first frame\n" << read_log(game);

  std::string log = read_log(game);
  EXPECT_TRUE(has_line(log, "Parallax data: " + data)) << log;
  EXPECT_TRUE(has_line(log, "Settings: " + own + " (your own)")) << log;

  // The window has the player's size and shows both eyes' pictures. A busy
  // machine may take a while to draw the first frames.
  std::string png = scratch + "/window.png";
  Picture p;
  int red = 0, blue = 0;
  picture_until(&game, png, 800, 600, &p, [&](const Picture& q) {
    red = blue = 0;
    for (int y = 0; y < q.h - 113; y++)
      for (int x = 0; x < q.w; x++) {
        const unsigned char* c = q.at(x, y);
        red += c[0] > 60 && c[0] > c[2];
        blue += c[2] > 60 && c[2] > c[0];
      }
    return red > 50 && blue > 50;
  });
  int w = p.w, h = p.h;
  EXPECT_EQ(w, 800);
  EXPECT_EQ(h, 600);
  EXPECT_GT(red, 50);
  EXPECT_GT(blue, 50);

  // Held, not tapped: the game looks at the key once per pass.
  send_keys(&game, "keydown", "Escape");
  EXPECT_EQ(wait_game(&game, kPatience), 0) << read_log(game);
  EXPECT_EQ(sanitizer_findings(game), "");
}

// What a player may have lying about in the folder they start the game
// from is not the game's data: only the game's models make a folder the
// data directory. Without a display the game stops at the screen (status
// 1) after it has chosen and named its files.
TEST_F(Installed, OnlyTheGamesModelsMakeTheWorkingDirectoryTheDataDirectory)
{
  struct Case {
    const char* what;
    const char* setup;  // shell commands run in an empty folder; "DATA" is the installed data directory
    bool workdir;       // the game takes this folder as its data directory
    const char* why;    // why the console says it was passed over ("": nothing said)
  };
  const Case cases[] = {
      {"a stray init.ini", "printf 'eyeseperation = 0.06 ;\\n' > init.ini", false, ""},
      {"a folder named init.ini", "mkdir init.ini", false, ""},
      {"an empty 3do/", "mkdir 3do", false, ""},
      {"a 3do/ of someone else's models", "mkdir 3do && touch 3do/teapot.3do && cp DATA/init.ini .", false, ""},
      {"one junk file named like a model", "mkdir 3do && echo junk > 3do/shot.3do", false,
       "its 3do/ holds 1 of the game's 16 models (3do/kelpa1.3do is missing)"},
      {"the game's data but one model", "cp -r DATA/. . && rm 3do/font.3do", false,
       "its 3do/ holds 15 of the game's 16 models (3do/font.3do is missing)"},
      {"a copy of the game's data", "cp -r DATA/. .", true, ""},
      {"the game's models without init.ini", "cp -r DATA/3do .", true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string dir = scratch + "/start";
    std::string setup = c.setup;
    for (size_t at; (at = setup.find("DATA")) != std::string::npos;)
      setup.replace(at, 4, q(data));
    ASSERT_EQ(run("rm -rf " + q(dir) + " && mkdir " + q(dir) + " && cd " + q(dir) + " && " + setup).status, 0);
    Output o = run("cd " + q(dir) + " && " + no_display() + "XDG_CONFIG_HOME=" + q(scratch + "/no-config") + " " +
                   q(binary));
    std::string from = c.workdir ? dir : data;
    EXPECT_TRUE(has_line(o.text, "Parallax data: " + from)) << o.text;
    std::string passed_over = "Parallax data: the working directory " + dir + " is not the game's data: ";
    if (c.why[0])
      EXPECT_TRUE(has_line(o.text, passed_over + c.why + ".")) << o.text;
    else
      EXPECT_EQ(o.text.find(passed_over), std::string::npos) << o.text;
    EXPECT_TRUE(has_line(o.text, "Settings: " + from + "/init.ini (copy it to " + scratch +
                                     "/no-config/parallax/init.ini to make your own)"))
        << o.text;
    EXPECT_NE(o.text.find("Error setting OpenGL graphics mode"), std::string::npos) << o.text;
    EXPECT_EQ(o.status, 1) << o.text;
  }
}

// The player's own init.ini that is there but cannot be read is named with
// the reason, and the game goes on with the data directory's, never
// blocking on it.
TEST_F(Installed, AnOwnInitIniThatCannotBeReadIsNamed)
{
  struct Case {
    const char* make;  // run in the player's empty parallax/ folder
    const char* reason;
  };
  const Case cases[] = {
      {"mkfifo init.ini", "it is a FIFO"},
      {"mkdir init.ini", "it is a directory"},
      {"ln -s /dev/zero init.ini", "it is a device"},
      {"ln -s gone init.ini", "it cannot be read (no such file or directory)"},
      {"ln -s /proc/self/maps init.ini", "it cannot be read (not as long as its size says: a pseudo-file, or changing)"},
      {"truncate -s 65K init.ini", "it cannot be read (larger than 64 KiB)"},
  };
  std::string config = scratch + "/config";
  std::string own = config + "/parallax/init.ini";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.make);
    ASSERT_EQ(run("rm -rf " + q(config) + " && mkdir -p " + q(config + "/parallax") + " && cd " +
                  q(config + "/parallax") + " && " + c.make)
                  .status,
              0);
    Output o = run("cd " + q(scratch) + " && " + no_display() + "XDG_CONFIG_HOME=" + q(config) + " " + q(binary));
    EXPECT_TRUE(has_line(o.text, "Settings: " + data + "/init.ini (your own " + own + " is not used: " + c.reason +
                                     ")"))
        << o.text;
    EXPECT_NE(o.text.find("Error setting OpenGL graphics mode"), std::string::npos) << o.text;
    EXPECT_EQ(o.status, 1) << o.text;
  }
}

// The game started in the build's own data directory, as scripts/play and
// the developers start it, also names its files, and the player's own
// init.ini wins there too: the build rewrites its data directory.
TEST(BuildTree, SaysItsFilesAndThePlayersIniWins)
{
  char tmpl[] = "/tmp/parallax-buildtree-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  std::string scratch = tmpl, config = scratch + "/config", own = config + "/parallax/init.ini";
  std::string game = "cd " + q(PARALLAX_DATA_DIR) + " && " + no_display() + "XDG_CONFIG_HOME=" + q(config) + " " +
                     q(PARALLAX_BIN);

  Output plain = run(game);
  EXPECT_TRUE(has_line(plain.text, std::string("Parallax data: ") + PARALLAX_DATA_DIR)) << plain.text;
  EXPECT_TRUE(has_line(plain.text, std::string("Settings: ") + PARALLAX_DATA_DIR + "/init.ini (copy it to " + own +
                                       " to make your own)"))
      << plain.text;
  EXPECT_EQ(plain.status, 1) << plain.text;

  // The own file carries a key the game does not know, which the reader
  // names: proof that this file, and not the build's, was read.
  ASSERT_EQ(run("mkdir -p " + q(config + "/parallax") + " && cp " + q(std::string(PARALLAX_DATA_DIR) + "/init.ini") +
                " " + q(own) + " && echo 'ownfilemarker = 1 ;' >> " + q(own))
                .status,
            0);
  Output mine = run(game);
  EXPECT_TRUE(has_line(mine.text, std::string("Parallax data: ") + PARALLAX_DATA_DIR)) << mine.text;
  EXPECT_TRUE(has_line(mine.text, "Settings: " + own + " (your own)")) << mine.text;
  EXPECT_NE(mine.text.find("ownfilemarker"), std::string::npos) << mine.text;
  EXPECT_EQ(plain.text.find("ownfilemarker"), std::string::npos) << plain.text;
  EXPECT_EQ(mine.status, 1) << mine.text;
  if (!HasFailure())
    run("rm -rf " + q(scratch));
}

// The Debian package, built from this build tree by CPack.
class Package : public testing::Test {
 protected:
  std::string scratch, deb;

  void SetUp() override
  {
    char tmpl[] = "/tmp/parallax-package-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    scratch = tmpl;
    Output o = run("cd " + q(PARALLAX_BUILD_DIR) + " && " + q(PARALLAX_CPACK) + " -G DEB -B " + q(scratch));
    ASSERT_EQ(o.status, 0) << o.text;
    std::string arch = run("dpkg --print-architecture").text;
    arch.erase(arch.find_last_not_of("\n") + 1);
    deb = scratch + "/parallax_" PARALLAX_VERSION "_" + arch + ".deb";
    ASSERT_EQ(access(deb.c_str(), R_OK), 0) << "no " << deb << "\n" << o.text;
  }

  void TearDown() override
  {
    if (!HasFailure())
      run("rm -rf " + q(scratch));
  }

  std::string field(const std::string& name) { return run("dpkg-deb -f " + q(deb) + " " + name).text; }
};

TEST_F(Package, HoldsWhatItPromises)
{
  std::string list = run("dpkg-deb -c " + q(deb)).text;
  auto listed = [&](const std::string& mode, const std::string& path) {
    std::stringstream ss(list);
    std::string l;
    while (std::getline(ss, l))
      if (l.compare(0, mode.size(), mode) == 0 && l.find(" root/root ") != std::string::npos &&
          l.size() >= path.size() && l.compare(l.size() - path.size(), path.size(), path) == 0)
        return true;
    return false;
  };
  EXPECT_TRUE(listed("-rwxr-xr-x", " ./usr/games/parallax")) << list;
  for (const std::string& f : generated_data_files())
    EXPECT_TRUE(listed("-rw-r--r--", " ./usr/share/games/parallax/" + f)) << f;
  for (const char* size : {"32x32", "48x48", "64x64", "128x128"})
    EXPECT_TRUE(listed("-rw-r--r--", std::string(" ./usr/share/icons/hicolor/") + size + "/apps/parallax.png"))
        << size;
  for (const char* f : {" ./usr/share/applications/parallax.desktop", " ./usr/share/man/man6/parallax.6.gz",
                        " ./usr/share/doc/parallax/copyright", " ./usr/share/doc/parallax/changelog.gz"})
    EXPECT_TRUE(listed("-rw-r--r--", f)) << f;

  EXPECT_EQ(field("Package"), "parallax\n");
  EXPECT_EQ(field("Version"), PARALLAX_VERSION "\n");
  EXPECT_EQ(field("Section"), "games\n");
  // Found by dpkg-shlibdeps from what the binary links, not written by hand.
  std::string depends = field("Depends");
  for (const char* lib : {"liballegro4.4", "liballeggl4.4", "libgl1", "libglu1", "libc6"})
    EXPECT_NE(depends.find(lib), std::string::npos) << lib << " missing from " << depends;
}

TEST_F(Package, ItsFilesSayWhatTheyShould)
{
  std::string x = scratch + "/x";
  ASSERT_EQ(run("dpkg-deb -x " + q(deb) + " " + q(x)).status, 0);

  std::string desktop = run("cat " + q(x + "/usr/share/applications/parallax.desktop")).text;
  for (const char* line : {"[Desktop Entry]", "Type=Application", "Exec=parallax", "Icon=parallax", "Terminal=false"})
    EXPECT_TRUE(has_line(desktop, line)) << line << "\n" << desktop;
  EXPECT_NE(desktop.find("\nCategories=Game;"), std::string::npos) << desktop;

  // Each icon is a PNG of the size its folder names.
  for (int size : {32, 48, 64, 128}) {
    std::string dim = std::to_string(size) + "x" + std::to_string(size);
    Output f = run("file -b " + q(x + "/usr/share/icons/hicolor/" + dim + "/apps/parallax.png"));
    EXPECT_NE(f.text.find("PNG image data, " + std::to_string(size) + " x " + std::to_string(size)), std::string::npos)
        << f.text;
  }

  // The manual page: valid for man, with the controls, every init.ini key
  // the generator writes, and the files.
  std::string man = x + "/usr/share/man/man6/parallax.6.gz";
  Output page = run("LC_ALL=C MANWIDTH=80 man --warnings -l " + q(man) + " 2>&1 >/dev/null");
  EXPECT_EQ(page.text, "") << "man page warnings";
  std::string text = run("LC_ALL=C MANWIDTH=250 man -l " + q(man) + " 2>/dev/null | col -b").text;
  for (const char* heading : {"SYNOPSIS", "CONTROLS", "CONFIGURATION", "FILES", "EXIT STATUS"})
    EXPECT_TRUE(has_line(text, heading)) << heading;
  std::vector<std::string> keys = ini_keys();
  EXPECT_GE(keys.size(), 8u);
  for (const std::string& key : keys)
    EXPECT_NE(text.find(key), std::string::npos) << "init.ini key " << key << " not in the manual page";
  for (const char* s : {"/usr/share/games/parallax", "~/.config/parallax/init.ini", "Escape", "--version"})
    EXPECT_NE(text.find(s), std::string::npos) << s;

  std::string copyright = run("cat " + q(x + "/usr/share/doc/parallax/copyright")).text;
  EXPECT_EQ(copyright.rfind("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/", 0), 0u);
}

TEST_F(Package, LintianFindsNoErrorOrWarning)
{
  if (run("command -v lintian").status != 0)
    GTEST_SKIP() << "lintian is not installed";
  Output o = run("lintian --no-tag-display-limit " + q(deb));
  std::stringstream ss(o.text);
  std::string l, bad;
  while (std::getline(ss, l))
    if (l.rfind("E: ", 0) == 0 || l.rfind("W: ", 0) == 0)
      bad += l + "\n";
  EXPECT_EQ(bad, "") << o.text;
}

TEST_F(Package, InstallsIntoAScratchRootWithThisMachinesLibraries)
{
  if (geteuid() != 0)
    GTEST_SKIP() << "dpkg --root needs root";
  // The scratch root knows this machine's packages, so the dependencies
  // dpkg-shlibdeps found must be ones that exist and are installed here.
  std::string r = scratch + "/root";
  ASSERT_EQ(run("mkdir -p " + q(r + "/var/lib/dpkg/updates") + " " + q(r + "/var/lib/dpkg/info") +
                " && cp /var/lib/dpkg/status " + q(r + "/var/lib/dpkg/status"))
                .status,
            0);
  Output o = run("dpkg --root=" + q(r) + " --log=/dev/null -i " + q(deb));
  ASSERT_EQ(o.status, 0) << o.text;
  Output status = run("dpkg --root=" + q(r) + " -s parallax");
  EXPECT_NE(status.text.find("Status: install ok installed"), std::string::npos) << status.text;

  // Started without a display from another folder, the installed game finds
  // its data, then stops at the screen (no display: status 1).
  Output game = run("cd " + q(scratch) + " && " + no_display() + "HOME=" + q(scratch) + " " + q(r + "/usr/games/parallax"));
  EXPECT_TRUE(has_line(game.text, "Parallax data: " + r + "/usr/share/games/parallax")) << game.text;
  EXPECT_NE(game.text.find("Error setting OpenGL graphics mode"), std::string::npos) << game.text;
  EXPECT_EQ(game.status, 1) << game.text;
}

}  // namespace
