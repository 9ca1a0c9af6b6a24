// Fuzzes the configuration reader on arbitrary MSGSIEVE.CFG bytes and
// compares what it read with a plain reading of the same bytes in memory.
//
// Input: byte 0 picks the file name's letter case (bit 6: "msgsieve.cfg", so
// the name is found ignoring case) and whether a long comment line comes
// first (bit 7) that puts the rest of the input just before the end of the
// first read buffer, bits 0-5 saying how far before; the remaining bytes
// follow as the file.
#include <unistd.h>

#include <cstdint>
#include <new>
#include <string>

#include "config/read_config.h"
#include "core/run_state.h"
#include "core/text_file.h"
#include "fuzz_support.h"

namespace {

struct RefEntry {
  std::string to, held, report;
};

struct RefConfig {
  std::string bbs, import, alarm;
  RefEntry entries[5];
  int count = 0;
  bool want_held = false;
};

// The configuration as the rules read it. first_char follows the first
// position of the shared line buffer: it keeps the first character of the
// last non-empty line, so an empty line after a comment is a comment too.
RefConfig RefReadConfig(std::string_view bytes) {
  fuzz::RefReader in{bytes};
  char first_char = 0;
  auto plain = [&] {
    std::string line = in.ReadLine(255);
    if (!line.empty()) first_char = line[0];
    return line;
  };
  auto value = [&] {
    for (;;) {
      std::string line = plain();
      if (first_char != '#') return line;
      if (in.AtEnd()) return std::string();
    }
  };
  auto cut = [](const std::string& s, std::size_t n) { return s.substr(0, n); };
  RefConfig c;
  c.bbs = cut(value(), 6);
  c.import = cut(value(), 50);
  std::string alarm = value();
  c.alarm = alarm.empty() ? "OFF" : cut(alarm, 10);
  do {
    RefEntry& e = c.entries[c.count++];
    e.to = cut(value(), 10);
    std::string held = plain();
    e.held = cut(held, 10);
    if (held == "HELDMAIL") c.want_held = true;
    e.report = cut(plain(), 10);
  } while (c.count < 5 && !in.AtEnd());
  return c;
}

std::string g_fbb_dir;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_fbb_dir = fuzz::ScratchDir("fbb");
  fuzz::UseFbbDir(g_fbb_dir);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const unsigned selector = size > 0 ? data[0] : 0;
  const std::size_t skip = size < 1 ? size : 1;
  std::string file;
  if (selector & 0x80) {
    std::size_t prefix = msgsieve::kChannelBufferSize - 1 - (selector & 0x3F);
    file = "#" + std::string(prefix - 3, 'c') + "\r\n";
  }
  file.append(reinterpret_cast<const char*>(data) + skip, size - skip);
  const std::string upper = g_fbb_dir + "/MSGSIEVE.CFG", lower = g_fbb_dir + "/msgsieve.cfg";
  ::unlink(upper.c_str());
  ::unlink(lower.c_str());
  fuzz::WriteBytes(selector & 0x40 ? lower : upper, file);

  static msgsieve::RunState* rs =
      static_cast<msgsieve::RunState*>(::operator new(sizeof(msgsieve::RunState)));
  new (rs) msgsieve::RunState();
  {
    fuzz::ProductScope in_product;
    msgsieve::ReadConfig(*rs);
  }

  const RefConfig want = RefReadConfig(file);
  const msgsieve::FilterConfig& got = rs->config;
  auto same = [&](std::string_view a, const std::string& b, const char* what) {
    fuzz::Expect(a == b, what, file);
  };
  same(got.BbsCall, want.bbs, "BbsCall");
  same(got.ImportPath, want.import, "ImportPath");
  same(got.AlarmMode, want.alarm, "AlarmMode");
  fuzz::Expect(got.EntryCount == want.count, "EntryCount", file);
  fuzz::Expect(got.WantHeldNotice == want.want_held, "WantHeldNotice", file);
  for (int i = 0; i < want.count; ++i) {
    same(got.Entries[i].To, want.entries[i].to, "NoticeEntry.To");
    same(got.Entries[i].HeldKeyword, want.entries[i].held, "NoticeEntry.HeldKeyword");
    same(got.Entries[i].ReportKeyword, want.entries[i].report, "NoticeEntry.ReportKeyword");
  }
  fuzz::Expect(rs->WorkFile.state == msgsieve::ChannelState::kClosed, "the file is closed again");
  return 0;
}
