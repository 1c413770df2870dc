// The build's data generation never throws away a player's edit of
// init.ini: the generator, run again into a data directory as a rebuild
// runs it (after a generated file was deleted, or the generator changed),
// keeps an init.ini that differs from what it last wrote there and puts
// the new one beside it, saying so in the build's output.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "command.h"

namespace {

std::string q(const std::string& s) { return "'" + s + "'"; }

std::string slurp(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return in ? ss.str() : std::string("(absent)");
}

bool exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

struct KeepCase {
  const char* what;
  const char* between;  // shell commands run in the data directory between the two builds
  bool kept;            // the player's init.ini stays, the new one goes beside it
};

TEST(DataGeneration, KeepsAnEditedInitIniAndWritesTheNewOneBeside)
{
  const KeepCase cases[] = {
      {"an edit and a deleted sound", "sed -i 's/^eyeseperation = .*/eyeseperation = 0.07 ;/' init.ini && "
       "rm sounds/hum.wav", true},
      {"a line added and a picture deleted", "echo 'farclip = 9000 ;' >> init.ini && rm cockpit.bmp", true},
      {"an edit of the record too: still not the build's text", "echo x >> init.ini && echo y >> init.ini.built",
       true},
      {"no edit, a deleted sound", "rm sounds/hum.wav", false},
      {"the generator changed: the old text, as the build wrote it, is replaced",
       "echo 'rem = old ;' > init.ini && cp init.ini init.ini.built", false},
      {"init.ini deleted", "rm init.ini", false},
      {"edited back to the build's text", "echo x >> init.ini && sed -i '$d' init.ini && rm sounds/hum.wav", false},
      {"written by a build that kept no record", "echo 'rem = old ;' > init.ini && rm init.ini.built", false},
  };
  char tmpl[] = "/tmp/parallax-datagen-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string root = tmpl, fresh = root + "/fresh", data = root + "/data";
  ASSERT_EQ(run_command(q(PARALLAX_GEN) + " " + q(fresh)).status, 0);
  const std::string generated = slurp(fresh + "/init.ini");
  ASSERT_NE(generated.find("eyeseperation = 0.065 ;"), std::string::npos);
  for (const KeepCase& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(run_command("rm -rf " + q(data)).status, 0);
    CommandOutput first = run_command(q(PARALLAX_GEN) + " " + q(data) + " 2>&1");
    ASSERT_EQ(first.status, 0) << first.text;
    EXPECT_EQ(first.text, "");
    ASSERT_EQ(run_command("cd " + q(data) + " && " + c.between).status, 0) << c.between;
    const std::string before = slurp(data + "/init.ini");

    CommandOutput again = run_command(q(PARALLAX_GEN) + " " + q(data) + " 2>&1");
    ASSERT_EQ(again.status, 0) << again.text;
    // Every other file is generated again.
    EXPECT_EQ(slurp(data + "/sounds/hum.wav"), slurp(fresh + "/sounds/hum.wav"));
    EXPECT_EQ(slurp(data + "/cockpit.bmp"), slurp(fresh + "/cockpit.bmp"));
    if (c.kept) {
      EXPECT_EQ(slurp(data + "/init.ini"), before) << "the player's init.ini was overwritten";
      EXPECT_EQ(slurp(data + "/init.ini.new"), generated);
      EXPECT_NE(again.text.find("Kept " + data + "/init.ini: it differs from the init.ini this build last wrote"),
                std::string::npos)
          << again.text;
      EXPECT_NE(again.text.find("The new init.ini is beside it, in " + data + "/init.ini.new."), std::string::npos)
          << again.text;
    } else {
      EXPECT_EQ(slurp(data + "/init.ini"), generated);
      EXPECT_FALSE(exists(data + "/init.ini.new"));
      EXPECT_EQ(again.text, "");
    }
  }
  run_command("rm -rf " + q(root));
}

}  // namespace
