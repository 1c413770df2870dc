// Where the game takes its files from: the working directory, the installed
// data directory beside the binary, the player's own init.ini.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "datadir.h"
#include "datafiles.h"

namespace {

// A null pointer stands for an unset variable and "" for one that is set but empty; the rows try
// both, since both must lead to the next choice.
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
    // Filled beforehand so that a refusal which leaves the buffer untouched shows up: the rows
    // without a folder expect "" here, not "junk".
    char out[DATA_PATH_MAX] = "junk";
    bool ok = player_ini_path(c.xdg, c.home, out, sizeof(out));
    SCOPED_TRACE(std::string("XDG_CONFIG_HOME=") + (c.xdg ? c.xdg : "(unset)") + " HOME=" + (c.home ? c.home : "(unset)"));
    // The return value has to agree with the buffer: true just when a path is expected.
    EXPECT_EQ(ok, c.want[0] != 0);
    EXPECT_STREQ(out, c.want);
  }
}

TEST(PlayerIni, TooLongForTheBufferIsRefused)
{
  // The folder's 21 characters would fit in here, but with "/parallax/init.ini" the path needs 39
  // and a terminator. The buffer starts uninitialised, so the check for "" also proves that a
  // refusal writes the terminator.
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
    // The binary's path is put together from the same build settings as the expected result, so
    // the test follows a changed install layout. None of these paths has to exist, and one prefix
    // holds a space.
    std::string exe = std::string(prefix) + "/" + bindir + "/parallax";
    char out[DATA_PATH_MAX];
    ASSERT_TRUE(data_dir_beside(exe.c_str(), out, sizeof(out))) << exe;
    EXPECT_EQ(std::string(out), std::string(prefix) + "/" + datadir) << exe;
  }
  // Room for seven characters and the terminator: a result that does not fit must be refused, not
  // cut short.
  char small[8];
  EXPECT_FALSE(data_dir_beside("/usr/games/parallax", small, sizeof(small)));
}

TEST(OwnBinary, IsThisTestProgram)
{
  char exe[DATA_PATH_MAX];
  ASSERT_TRUE(own_binary(exe, sizeof(exe)));
  EXPECT_EQ(exe[0], '/');
  // Ties the test to its program's name: a test binary built under another name fails here.
  EXPECT_NE(strstr(exe, "datadir_test"), nullptr) << exe;
  // An absolute path that contains "datadir_test" needs at least 13 characters, so four bytes can
  // never hold it.
  char tiny[4];
  EXPECT_FALSE(own_binary(tiny, sizeof(tiny)));
}

// Every one of the game's model files, empty, in 3do/ of the folder the
// shell command runs in.
std::string all_models()
{
  // Joined with && so that the first command to fail fails the whole chain, and callers see it in
  // the result of system(). The names in model_files already carry their 3do/ prefix and go in
  // unquoted, so they must stay free of spaces and shell characters.
  std::string cmd = "mkdir -p 3do";
  for (const char* name : model_files)
    cmd += std::string(" && touch ") + name;
  return cmd;
}

// A scratch tree: <root>/usr/games/parallax (the binary's path; the file
// itself is not needed), the installed data, a player's config folder and
// an empty folder to start in.
class Place : public testing::Test {
 protected:
  std::string root, exe, data, config, work;
  // The working directory belongs to the whole process, so it is kept here and put back for the
  // tests that follow.
  char old_cwd[DATA_PATH_MAX];

  void SetUp() override
  {
    // A writable array, because mkdtemp replaces the X's in place; afterwards it holds the name of
    // the new folder.
    char tmpl[] = "/tmp/parallax-datadir-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root = tmpl;
    // The install macros are joined to their neighbours as adjacent string literals, so they must
    // expand to literals, not to variables.
    exe = root + "/usr/" PARALLAX_INSTALL_BINDIR "/parallax";
    data = root + "/usr/" PARALLAX_INSTALL_DATADIR;
    config = root + "/config";
    work = root + "/work";
    ASSERT_EQ(system(("mkdir -p '" + data + "' '" + config + "' '" + work + "'").c_str()), 0);
    // Must come before the chdir, or TearDown would return to the scratch folder it is about to
    // delete.
    ASSERT_NE(getcwd(old_cwd, sizeof(old_cwd)), nullptr);
    ASSERT_EQ(chdir(work.c_str()), 0);
  }

  void TearDown() override
  {
    if (chdir(old_cwd) != 0)
      ADD_FAILURE() << "cannot go back to " << old_cwd;
    // ADD_FAILURE does not return, so the tree is still removed when the way back above has
    // failed.
    if (system(("rm -rf '" + root + "'").c_str()) != 0)
      ADD_FAILURE() << "cannot remove " << root;
  }

  // The parent folder must exist already. A failed ASSERT in here returns from this helper only;
  // the calling test carries on.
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
    const char* workdir;  // shell commands run in the empty working directory
    bool installed;       // the installed data directory holds init.ini
    const char* players;  // shell commands run in the player's empty parallax/ config folder
    DATA_FROM from;
    const char* ini;      // "work", "data", "player", "" (missing)
    const char* problem;  // what is said about the player's own file
  };
  // These strings must outlive the table below, whose rows keep only their c_str() pointers.
  const std::string all = all_models();
  const char* models = all.c_str();
  // A directory takes the place of one model. The name is still there, so the folder counts as
  // complete and the row expects the working directory.
  const std::string damaged = all + " && rm 3do/kelpa1.3do && mkdir 3do/kelpa1.3do";
  // Opening a FIFO for reading normally blocks until a writer comes, so a plain open of this file
  // during the search would hang the test.
  const std::string with_fifo = all + " && mkfifo init.ini";
  const char* own = "echo 'resolution800x600 = 1 ;' > init.ini";
  // Two separate decisions are checked: the full set of models alone selects the working
  // directory, and a usable file of the player's own then beats the init.ini of either place.
  // "work" is expected even where the working directory has no init.ini.
  const Case cases[] = {
      {"the game's models make the working directory the data directory", models, true, "", DATA_FROM_WORKDIR,
       "work", ""},
      {"one model of the list is not enough", "mkdir 3do && echo junk > 3do/shot.3do", true, "",
       DATA_FROM_INSTALLED, "data", ""},
      {"one model of the list is not enough, even without installed data", "mkdir 3do && touch 3do/shot.3do", false,
       "", DATA_MISSING, "", ""},
      {"a damaged model is the loader's to report", damaged.c_str(), false, "", DATA_FROM_WORKDIR, "work", ""},
      {"models without init.ini: the default set-up, from there", models, true, "", DATA_FROM_WORKDIR, "work", ""},
      {"a damaged init.ini beside the models is the reader's to refuse", with_fifo.c_str(), true, "",
       DATA_FROM_WORKDIR, "work", ""},
      {"the player's own file wins in the working directory too", models, true, own, DATA_FROM_WORKDIR, "player", ""},
      {"a stray init.ini does not switch modes", "echo 'eyeseperation = 0.06 ;' > init.ini", true, "",
       DATA_FROM_INSTALLED, "data", ""},
      {"a stray init.ini does not switch modes, even without installed data", "touch init.ini", false, "",
       DATA_MISSING, "", ""},
      {"a folder named init.ini does not switch modes", "mkdir init.ini", true, own, DATA_FROM_INSTALLED, "player",
       ""},
      {"an empty 3do/ does not switch modes", "mkdir 3do && touch init.ini", true, "", DATA_FROM_INSTALLED, "data",
       ""},
      {"a 3do/ of other models does not switch modes", "mkdir 3do && touch 3do/teapot.3do 3do/KELPA1.3DO", true, "",
       DATA_FROM_INSTALLED, "data", ""},
      {"a file named 3do does not switch modes", "touch 3do", true, "", DATA_FROM_INSTALLED, "data", ""},
      {"installed, no own file: the installed init.ini", "", true, "", DATA_FROM_INSTALLED, "data", ""},
      {"installed and an own file: the player's", "", true, own, DATA_FROM_INSTALLED, "player", ""},
      {"an own folder named init.ini is named, not read", "", true, "mkdir init.ini", DATA_FROM_INSTALLED, "data",
       "it is a directory"},
      {"an own FIFO is named, not read", "", true, "mkfifo init.ini", DATA_FROM_INSTALLED, "data", "it is a FIFO"},
      {"an own device is named, not read", models, true, "ln -s /dev/null init.ini", DATA_FROM_WORKDIR, "work",
       "it is a device"},
      {"an own link to nothing is named, not read", models, false, "ln -s nowhere init.ini", DATA_FROM_WORKDIR,
       "work", "it cannot be read (no such file or directory)"},
      {"an own pseudo-file is named, not read: the data directory's file instead", "", true,
       "ln -s /proc/self/maps init.ini", DATA_FROM_INSTALLED, "data",
       "it cannot be read (not as long as its size says: a pseudo-file, or changing)"},
      {"an own pseudo-file beside the models: the working directory's file instead", models, true,
       "ln -s /proc/self/maps init.ini", DATA_FROM_WORKDIR, "work",
       "it cannot be read (not as long as its size says: a pseudo-file, or changing)"},
      {"an own file too large is named, not read", "", true, "truncate -s 65K init.ini", DATA_FROM_INSTALLED, "data",
       "it cannot be read (larger than 64 KiB)"},
      {"an own link loop is named, not read", "", true, "ln -s init.ini init.ini", DATA_FROM_INSTALLED, "data",
       "it cannot be read (too many levels of symbolic links)"},
      {"an own file without installed data does not start the game", "", false, own, DATA_MISSING, "", ""},
      {"nothing at all", "", false, "", DATA_MISSING, "", ""},
  };
  // Asked from the system instead of reusing the work string, because getcwd returns the path with
  // symbolic links resolved and /tmp may be one.
  char here[DATA_PATH_MAX];
  ASSERT_NE(getcwd(here, sizeof(here)), nullptr);
  std::string player = config + "/parallax/init.ini";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each row starts clean, whatever files, folders, links or FIFOs the last one left. The
    // installed data directory itself stays, so a row without installed data differs only in the
    // missing init.ini.
    ASSERT_EQ(system(("cd '" + work + "' && rm -rf init.ini 3do && rm -rf '" + data + "/init.ini' '" + config +
                      "/parallax' && mkdir '" + config + "/parallax'")
                         .c_str()),
              0);
    // An empty command has to be skipped: a shell line that ends in && is a syntax error.
    if (c.workdir[0]) {
      ASSERT_EQ(system(("cd '" + work + "' && " + c.workdir).c_str()), 0) << c.workdir;
    }
    if (c.players[0]) {
      ASSERT_EQ(system(("cd '" + config + "/parallax' && " + c.players).c_str()), 0) << c.players;
    }
    if (c.installed)
      put(data + "/init.ini");

    DATA_PLACE place;
    // The config folder is given, so the home folder, which does not exist, must not show up in
    // any result.
    find_data(exe.c_str(), config.c_str(), "/nonexistent-home", &place);
    EXPECT_EQ(place.from, c.from);
    EXPECT_EQ(std::string(place.player_ini), player);
    // The working directory's file is expected as a relative name, the other two as absolute
    // paths.
    std::string want_ini = strcmp(c.ini, "work") == 0     ? "init.ini"
                           : strcmp(c.ini, "data") == 0   ? data + "/init.ini"
                           : strcmp(c.ini, "player") == 0 ? player
                                                          : "";
    EXPECT_EQ(std::string(place.ini_file), want_ini);
    EXPECT_EQ(place.player_ini_used, strcmp(c.ini, "player") == 0);
    if (c.from != DATA_MISSING) {
      EXPECT_EQ(std::string(place.player_ini_problem), c.problem);
    }
    // Even when the data is missing, data_dir is expected to name the folder looked for beside the
    // binary.
    EXPECT_EQ(std::string(place.data_dir), c.from == DATA_FROM_WORKDIR ? std::string(here) : data);
  }
}

// Permission denied is a reason of its own, not "missing". Root reads
// every file, so as root the check runs in a child that has become nobody.
TEST_F(Place, AnUnreadableOwnFileIsNamedWithTheReason)
{
  put(data + "/init.ini");
  ASSERT_EQ(mkdir((config + "/parallax").c_str(), 0755), 0);
  std::string player = config + "/parallax/init.ini";
  put(player);
  // The order matters: mkdtemp makes the root private to its owner, so the tree is first opened to
  // everyone, and only then does the player's file lose all its permissions. The other way round,
  // a+rX would make it readable again.
  ASSERT_EQ(system(("chmod -R a+rX '" + root + "' && chmod 0 '" + player + "'").c_str()), 0);

  // A failed EXPECT in the forked child would not reach the parent's test result, so the child
  // sends its findings through a pipe as one line and the parent compares them.
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    close(fds[0]);
    // The group goes first: once the user id is given up, the process may no longer change its
    // group. Exit codes 3 and 4 tell a failed switch from a failed write.
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
      _exit(3);
    DATA_PLACE place;
    find_data(exe.c_str(), config.c_str(), nullptr, &place);
    std::string said = std::to_string(place.from) + "|" + place.ini_file + "|" +
                       (place.player_ini_used ? "used" : "not used") + "|" + place.player_ini_problem;
    if (write(fds[1], said.data(), said.size()) != (ssize_t)said.size())
      _exit(4);
    // _exit, not return or exit: the child must not go on with the remaining tests or run
    // TearDown, which would delete the tree under the parent.
    _exit(0);
  }
  // The parent's own copy of the write end has to be closed, or the read loop below would never
  // see the end of the data.
  close(fds[1]);
  std::string said;
  char buf[256];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof(buf))) > 0)
    said.append(buf, (size_t)n);
  close(fds[0]);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
  EXPECT_EQ(said, std::to_string(DATA_FROM_INSTALLED) + "|" + data + "/init.ini|not used|" +
                      "it cannot be read (permission denied)");
}

// A folder holding some of the game's models but not all is passed over,
// and why is kept for the console; one holding none is simply not the
// game's, with nothing to say.
TEST_F(Place, APartOfTheModelsIsPassedOverWithTheReason)
{
  put(data + "/init.ini");
  struct Case {
    // A std::string here, not a pointer as in the test above, because all_models() returns a
    // temporary that would be gone after the initialiser.
    std::string workdir;  // shell commands run in the empty working directory
    DATA_FROM from;
    const char* problem;
  };
  // The counts are written out, so a model added to or removed from model_files changes the
  // expected texts: 16 in all, 15 after one rm. However many are missing, just one is named.
  const Case cases[] = {
      {"mkdir 3do && echo junk > 3do/shot.3do", DATA_FROM_INSTALLED,
       "its 3do/ holds 1 of the game's 16 models (3do/kelpa1.3do is missing)"},
      {all_models() + " && rm 3do/vantor_col.3do", DATA_FROM_INSTALLED,
       "its 3do/ holds 15 of the game's 16 models (3do/vantor_col.3do is missing)"},
      {"mkdir 3do && touch 3do/teapot.3do", DATA_FROM_INSTALLED, ""},
      {all_models(), DATA_FROM_WORKDIR, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.workdir);
    ASSERT_EQ(system(("cd '" + work + "' && rm -rf 3do && " + c.workdir).c_str()), 0);
    DATA_PLACE place;
    find_data(exe.c_str(), config.c_str(), nullptr, &place);
    EXPECT_EQ(place.from, c.from);
    EXPECT_EQ(std::string(place.workdir_problem), c.problem);
  }
}

TEST_F(Place, UnknownBinaryPlaceMeansNoInstalledData)
{
  // The installed data is really there, so only the unknown binary path can lead to DATA_MISSING.
  // An empty path and a null one must give the same answer.
  put(data + "/init.ini");
  DATA_PLACE place;
  find_data("", config.c_str(), nullptr, &place);
  EXPECT_EQ(place.from, DATA_MISSING);
  find_data(nullptr, config.c_str(), nullptr, &place);
  EXPECT_EQ(place.from, DATA_MISSING);
}

}  // namespace
