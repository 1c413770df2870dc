// Where the game takes its files from: the working directory, the installed
// data directory beside the binary, the player's own init.ini.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "datadir.h"

namespace {

struct IniCase {
  const char* xdg;
  const char* home;
  const char* want;  // "" when there is no folder for the player's own file
};

TEST(PlayerIni, FollowsXdgConfigHomeElseHome)
{
  const IniCase cases[] = {
      {"/x/cfg", "/home/p", "/x/cfg/parallax/init.ini"},
      {"/x/cfg/", "/home/p", "/x/cfg/parallax/init.ini"},
      {nullptr, "/home/p", "/home/p/.config/parallax/init.ini"},
      {"", "/home/p", "/home/p/.config/parallax/init.ini"},
      // A relative XDG_CONFIG_HOME is to be ignored, not read from wherever the game started.
      {"cfg", "/home/p", "/home/p/.config/parallax/init.ini"},
      {nullptr, "/home/p/", "/home/p/.config/parallax/init.ini"},
      {"/x/cfg", nullptr, "/x/cfg/parallax/init.ini"},
      {nullptr, nullptr, ""},
      {"", "", ""},
      {"cfg", "home", ""},
  };
  for (const IniCase& c : cases) {
    char out[DATA_PATH_MAX] = "junk";
    bool ok = player_ini_path(c.xdg, c.home, out, sizeof(out));
    SCOPED_TRACE(std::string("XDG_CONFIG_HOME=") + (c.xdg ? c.xdg : "(unset)") + " HOME=" + (c.home ? c.home : "(unset)"));
    EXPECT_EQ(ok, c.want[0] != 0);
    EXPECT_STREQ(out, c.want);
  }
}

TEST(PlayerIni, TooLongForTheBufferIsRefused)
{
  char out[24];
  EXPECT_FALSE(player_ini_path("/a/rather/long/folder", nullptr, out, sizeof(out)));
  EXPECT_STREQ(out, "");
}

TEST(DataBeside, InstalledLayoutFromTheBinarysFolder)
{
  // The layout the build installs with, whatever it was configured to.
  const std::string bindir = PARALLAX_INSTALL_BINDIR, datadir = PARALLAX_INSTALL_DATADIR;
  const char* prefixes[] = {"/usr", "/opt/games/parallax-1", "/tmp/a b/usr"};
  for (const char* prefix : prefixes) {
    std::string exe = std::string(prefix) + "/" + bindir + "/parallax";
    char out[DATA_PATH_MAX];
    ASSERT_TRUE(data_dir_beside(exe.c_str(), out, sizeof(out))) << exe;
    EXPECT_EQ(std::string(out), std::string(prefix) + "/" + datadir) << exe;
  }
  char small[8];
  EXPECT_FALSE(data_dir_beside("/usr/games/parallax", small, sizeof(small)));
}

TEST(OwnBinary, IsThisTestProgram)
{
  char exe[DATA_PATH_MAX];
  ASSERT_TRUE(own_binary(exe, sizeof(exe)));
  EXPECT_EQ(exe[0], '/');
  EXPECT_NE(strstr(exe, "datadir_test"), nullptr) << exe;
  char tiny[4];
  EXPECT_FALSE(own_binary(tiny, sizeof(tiny)));
}

// A scratch tree: <root>/usr/games/parallax (the binary's path; the file
// itself is not needed), the installed data, a player's config folder and
// an empty folder to start in.
class Place : public testing::Test {
 protected:
  std::string root, exe, data, config, work;
  char old_cwd[DATA_PATH_MAX];

  void SetUp() override
  {
    char tmpl[] = "/tmp/parallax-datadir-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root = tmpl;
    exe = root + "/usr/" PARALLAX_INSTALL_BINDIR "/parallax";
    data = root + "/usr/" PARALLAX_INSTALL_DATADIR;
    config = root + "/config";
    work = root + "/work";
    ASSERT_EQ(system(("mkdir -p '" + data + "' '" + config + "' '" + work + "'").c_str()), 0);
    ASSERT_NE(getcwd(old_cwd, sizeof(old_cwd)), nullptr);
    ASSERT_EQ(chdir(work.c_str()), 0);
  }

  void TearDown() override
  {
    if (chdir(old_cwd) != 0)
      ADD_FAILURE() << "cannot go back to " << old_cwd;
    if (system(("rm -rf '" + root + "'").c_str()) != 0)
      ADD_FAILURE() << "cannot remove " << root;
  }

  static void put(const std::string& path)
  {
    FILE* f = fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr) << path;
    fputs("resolution800x600 = 1 ;\n", f);
    fclose(f);
  }
};

TEST_F(Place, ChoosesTheFilesByWhatIsThere)
{
  struct Case {
    const char* what;
    const char* workdir;  // "" nothing, "ini" init.ini, "fifo" a FIFO named init.ini, "3do" the models only
    bool installed, players, players_is_folder;
    DATA_FROM from;
    const char* ini;  // "work", "data", "player"
  };
  const Case cases[] = {
      {"init.ini in the working directory wins over everything", "ini", true, true, false, DATA_FROM_WORKDIR, "work"},
      {"the working directory alone is enough", "ini", false, false, false, DATA_FROM_WORKDIR, "work"},
      {"a data directory without init.ini is still the data directory", "3do", true, true, false,
       DATA_FROM_WORKDIR, "work"},
      {"a damaged init.ini is the reader's to refuse", "fifo", true, true, false, DATA_FROM_WORKDIR, "work"},
      {"installed, no own file: the installed init.ini", "", true, false, false, DATA_FROM_INSTALLED, "data"},
      {"installed and an own file: the player's", "", true, true, false, DATA_FROM_INSTALLED, "player"},
      {"a folder named init.ini is not a file", "", true, false, true, DATA_FROM_INSTALLED, "data"},
      {"an own file without installed data does not start the game", "", false, true, false, DATA_MISSING, ""},
      {"nothing at all", "", false, false, false, DATA_MISSING, ""},
  };
  std::string player = config + "/parallax/init.ini";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(system(("rm -rf '" + work + "/init.ini' '" + work + "/3do' '" + data + "/init.ini' '" + config +
                      "/parallax'").c_str()),
              0);
    ASSERT_EQ(mkdir((config + "/parallax").c_str(), 0755), 0);
    if (strcmp(c.workdir, "ini") == 0)
      put(work + "/init.ini");
    if (strcmp(c.workdir, "fifo") == 0) {
      ASSERT_EQ(mkfifo((work + "/init.ini").c_str(), 0644), 0);
    }
    if (strcmp(c.workdir, "3do") == 0) {
      ASSERT_EQ(mkdir((work + "/3do").c_str(), 0755), 0);
    }
    if (c.installed)
      put(data + "/init.ini");
    if (c.players)
      put(player);
    if (c.players_is_folder) {
      ASSERT_EQ(mkdir(player.c_str(), 0755), 0);
    }

    DATA_PLACE place;
    find_data(exe.c_str(), config.c_str(), "/nonexistent-home", &place);
    EXPECT_EQ(place.from, c.from);
    EXPECT_EQ(std::string(place.player_ini), player);
    std::string want_ini = strcmp(c.ini, "work") == 0     ? "init.ini"
                           : strcmp(c.ini, "data") == 0   ? data + "/init.ini"
                           : strcmp(c.ini, "player") == 0 ? player
                                                          : "";
    EXPECT_EQ(std::string(place.ini_file), want_ini);
    EXPECT_EQ(place.player_ini_used, strcmp(c.ini, "player") == 0);
    if (c.from != DATA_FROM_WORKDIR) {
      EXPECT_EQ(std::string(place.data_dir), data);
    }
  }
}

TEST_F(Place, UnknownBinaryPlaceMeansNoInstalledData)
{
  put(data + "/init.ini");
  DATA_PLACE place;
  find_data("", config.c_str(), nullptr, &place);
  EXPECT_EQ(place.from, DATA_MISSING);
  find_data(nullptr, config.c_str(), nullptr, &place);
  EXPECT_EQ(place.from, DATA_MISSING);
}

}  // namespace
