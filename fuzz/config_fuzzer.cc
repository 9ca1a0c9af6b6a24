// Fuzzes the configuration reader on arbitrary MSGSIEVE.CFG bytes and
// compares what it read from the file with what its line form reads from the
// same bytes split into lines in memory.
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

#include "base/text_file.h"
#include "config/read_config.h"
#include "fuzz_support.h"
#include "run/run_state.h"

namespace {

// The configuration read from the same bytes in memory: the lines split by
// the reference reader and fed to the line form of the reader.
msgsieve::FilterConfig ReadInMemory(std::string_view bytes) {
  fuzz::RefReader in{bytes};
  msgsieve::FilterConfig c;
  msgsieve::ConfigReader reader;
  msgsieve::StartConfig(c, reader);
  bool more;
  do {
    more = msgsieve::TakeConfigLine(reader, in.ReadLine(255), c);
  } while (more && !in.AtEnd());
  msgsieve::FinishConfig(reader, c);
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
    msgsieve::ReadConfig(rs->io.WorkFile, rs->io.LineBuffer, rs->config);
  }

  const msgsieve::FilterConfig want = ReadInMemory(file);
  const msgsieve::FilterConfig& got = rs->config;
  auto same = [&](std::string_view a, std::string_view b, const char* what) {
    fuzz::Expect(a == b, what, file);
  };
  same(got.BbsCall, want.BbsCall, "BbsCall");
  same(got.ImportPath, want.ImportPath, "ImportPath");
  same(got.AlarmMode, want.AlarmMode, "AlarmMode");
  fuzz::Expect(got.EntryCount == want.EntryCount, "EntryCount", file);
  fuzz::Expect(got.EntryCount >= 1 && got.EntryCount <= msgsieve::kMaxEntries,
               "EntryCount is 1 to 5", file);
  fuzz::Expect(got.WantHeldNotice == want.WantHeldNotice, "WantHeldNotice", file);
  for (int i = 0; i < want.EntryCount; ++i) {
    same(got.Entries[i].To, want.Entries[i].To, "NoticeEntry.To");
    same(got.Entries[i].HeldKeyword, want.Entries[i].HeldKeyword, "NoticeEntry.HeldKeyword");
    same(got.Entries[i].ReportKeyword, want.Entries[i].ReportKeyword, "NoticeEntry.ReportKeyword");
  }
  fuzz::Expect(rs->io.WorkFile.state == msgsieve::ChannelState::kClosed,
               "the file is closed again");
  return 0;
}
