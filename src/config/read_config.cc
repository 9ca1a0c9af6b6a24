#include "config/read_config.h"

#include "base/checked_io.h"
#include "base/io_error.h"
#include "host/fbb_host.h"
#include "host/file_exists.h"

namespace msgsieve {

namespace {

constexpr int kHeadLines = 3;  // BBS call, import path, alarm mode
constexpr int kGroupLines = 3;

// Lines 0 to 2 and the first line of a group are value lines; the keyword
// lines are plain.
bool IsValueLine(int index) {
  return index < kHeadLines || (index - kHeadLines) % kGroupLines == 0;
}

void Store(int index, std::string_view value, FilterConfig& c) {
  switch (index) {
    case 0:
      Assign(c.BbsCall, value);
      return;
    case 1:
      Assign(c.ImportPath, value);
      return;
    case 2:
      Assign(c.AlarmMode, value.empty() ? kAlarmOff : value);
      return;
  }
  const int k = (index - kHeadLines) % kGroupLines;
  if (k == 0) ++c.EntryCount;
  NoticeEntry& e = c.Entries[c.EntryCount - 1];
  if (k == 0) {
    Assign(e.To, value);
  } else if (k == 1) {
    Assign(e.HeldKeyword, value);
    if (value == kHeldKeyword) c.WantHeldNotice = true;
  } else {
    Assign(e.ReportKeyword, value);
  }
}

// True once a group is complete and no further one may begin.
bool GroupsFull(const ConfigReader& r) {
  return r.next >= kHeadLines + kGroupLines * kMaxEntries;
}

}  // namespace

void StartConfig(FilterConfig& c, ConfigReader& reader) {
  Assign(c.AlarmMode, "");
  c.WantHeldNotice = false;
  for (NoticeEntry& e : c.Entries) {
    Assign(e.To, "");
    Assign(e.HeldKeyword, "");
    Assign(e.ReportKeyword, "");
  }
  c.EntryCount = 0;
  reader = ConfigReader{};
}

bool TakeConfigLine(ConfigReader& r, std::string_view line, FilterConfig& c) {
  if (GroupsFull(r)) return false;
  if (!line.empty()) r.last_first = line[0];
  // An empty line after a comment is a comment too.
  if (IsValueLine(r.next) && r.last_first == '#') {
    r.searching = true;
    return true;
  }
  r.searching = false;
  Store(r.next++, line, c);
  return !GroupsFull(r);
}

void FinishConfig(ConfigReader& r, FilterConfig& c) {
  // The value line searched for is empty; the group loop runs at least
  // once, and a group once begun is completed.
  if (r.searching) Store(r.next++, "", c);
  while (r.next < kHeadLines + kGroupLines) Store(r.next++, "", c);
  while ((r.next - kHeadLines) % kGroupLines != 0) Store(r.next++, "", c);
}

ConfigFileFacts ReadConfig(TextFile& work, Text255& line, FilterConfig& c) {
  ConfigFileFacts facts;
  ConfigReader reader;
  StartConfig(c, reader);
  // Mostly the file is there under its upper-case name: one open finds
  // and opens it. Else it is looked up by its name in any case.
  if (!OpenFbbFileIfRegular(work, kConfigFileName)) {
    if (!FbbFileExists(kConfigFileName)) return facts;
    BindFbbFile(work, kConfigFileName);
    EndRunOnError(OpenRead(work), CheckSite::kConfigOpen);
  }
  facts.found = true;
  bool more;
  do {
    CheckedReadLine(work, line, CheckSite::kConfigRead);
    if (line.View().find('\n') != std::string_view::npos) facts.lone_lf = true;
    more = TakeConfigLine(reader, line, c);
  } while (more && !CheckedAtEnd(work, CheckSite::kConfigRead));
  FinishConfig(reader, c);
  EndRunOnError(Close(work), CheckSite::kConfigClose);
  return facts;
}

}  // namespace msgsieve
