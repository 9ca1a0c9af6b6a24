#include "host/fbb_conf.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "test_support.h"

namespace msgsieve {
namespace {

struct ImportLineCase {
  const char* line;
  bool sets_import;
  const char* value;
};

// What fbbgetconf import prints for a fbb.conf with that line: FBB takes a
// key by its first four letters in any case, and the value after the first
// "=" and the blanks after it, to the end of the line.
TEST(FbbConfTest, ImportLine) {
  const ImportLineCase cases[] = {
      {"import = /var/ax25/fbb/mail/mail.in", true, "/var/ax25/fbb/mail/mail.in"},
      {"IMPORT=/a/b", true, "/a/b"},
      {"  import   =   /a/b  ", true, "/a/b  "},
      {"\timport\t=\t/a/b\t", true, "/a/b\t"},
      {"import = /a/b # not a comment", true, "/a/b # not a comment"},
      {"import = /a\r", true, "/a\r"},
      {"import = /a=b", true, "/a=b"},
      {"import == /a", true, "= /a"},
      {"import := /a", true, "/a"},
      {"impor = /a", true, "/a"},
      {"importxyz=/a", true, "/a"},
      {"import /a/b", true, ""},
      {"import: /a", true, ""},
      {"import = ", true, ""},
      {"imp = /a", false, ""},
      {"#import = /a", false, ""},
      {" # import = /a", false, ""},
      {"xyz import = /a", false, ""},
      {"fdir = /usr/lib/x86_64-linux-gnu/fbb/filter", false, ""},
      {"", false, ""},
  };
  for (const ImportLineCase& c : cases) {
    std::string_view value = "untouched";
    EXPECT_EQ(FbbConfKeyLine(c.line, "import", &value), c.sets_import) << c.line;
    if (c.sets_import) {
      EXPECT_EQ(value, c.value) << c.line;
    }
  }
}

// MSGSIEVE_FBB_CONF names the file to read instead of asking FBB; the last
// import line counts.
TEST(FbbConfTest, OverrideFile) {
  testing::ScratchDir dir;
  const std::string conf = dir.File("fbb.conf");
  ::setenv(kFbbConfOverride, conf.c_str(), 1);
  FbbSetting s;

  testing::WriteFile(conf,
                     "# FBB\nimport = /old/mail.in\ncallsign = QQ0BBB\nImport = /new/mail.in\n");
  FindFbbSetting("import", s);
  EXPECT_EQ(s.source, FbbSettingSource::kFile);
  EXPECT_TRUE(s.from_override);
  EXPECT_TRUE(s.has_value);
  EXPECT_EQ(s.value.View(), "/new/mail.in");
  EXPECT_STREQ(s.file, conf.c_str());

  testing::WriteFile(conf, "callsign = QQ0BBB\n#import = /x\n");
  FindFbbSetting("import", s);
  EXPECT_EQ(s.source, FbbSettingSource::kFile);
  EXPECT_FALSE(s.has_value);

  ::setenv(kFbbConfOverride, dir.File("missing.conf").c_str(), 1);
  FindFbbSetting("import", s);
  EXPECT_EQ(s.source, FbbSettingSource::kNotFound);
  EXPECT_TRUE(s.from_override);
  EXPECT_EQ(s.error, ENOENT);
  ::unsetenv(kFbbConfOverride);
}

// Several keys with one fbbgetconf, which prints a line for each; when it
// fails (it stops at an unknown key), every key is read from fbb.conf.
TEST(FbbConfTest, SeveralKeysAtOnce) {
  testing::ScratchDir dir;
  ::unsetenv(kFbbConfOverride);
  const std::string bin = dir.File("bin");
  ::mkdir(bin.c_str(), 0755);
  testing::WriteFile(bin + "/fbbgetconf",
                     "#!/bin/sh\nfor k; do case $k in fdir) echo /usr/lib/fbb/filter ;; "
                     "sysop) echo QQ0SYS ;; *) echo \"Unknown keyword $k\" >&2; exit 1 ;; "
                     "esac; done\n");
  ::chmod((bin + "/fbbgetconf").c_str(), 0755);
  const char* old_path = std::getenv("PATH");
  const std::string saved = old_path != nullptr ? old_path : "";
  ::setenv("PATH", (bin + ":" + saved).c_str(), 1);
  testing::WriteFile(dir.File("fbb.conf"), "fdir = /from/file\nsysop = QQ9FIL\n");
  ::setenv("FBBCONF", dir.File("fbb.conf").c_str(), 1);

  const std::string_view known[] = {"fdir", "sysop"};
  FbbSetting got[2];
  FindFbbSettings(known, 2, got);
  EXPECT_EQ(got[0].source, FbbSettingSource::kFbbGetConf);
  EXPECT_EQ(got[0].value.View(), "/usr/lib/fbb/filter");
  EXPECT_EQ(got[1].value.View(), "QQ0SYS");

  const std::string_view some_unknown[] = {"sysop", "nosuch"};
  FindFbbSettings(some_unknown, 2, got);
  EXPECT_EQ(got[0].source, FbbSettingSource::kFile);
  EXPECT_EQ(got[0].value.View(), "QQ9FIL");
  EXPECT_EQ(got[1].source, FbbSettingSource::kFile);
  EXPECT_FALSE(got[1].has_value);

  ::setenv("PATH", saved.c_str(), 1);
  ::unsetenv("FBBCONF");
}

}  // namespace
}  // namespace msgsieve
