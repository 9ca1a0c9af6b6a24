// Fuzzes the report run on arbitrary held-mail log bytes and checks what it
// wrote against a plain reading of the log in memory.
//
// Input: byte 0 picks the configuration (bits 0-1), an import file that
// already holds a message ending in a byte 26 (bit 2), and a long start line
// (bit 3) that puts the rest of the input just before the end of the first
// read buffer, byte 1 saying how far before; the remaining bytes follow as
// the log.
//
// Checked besides "no crash": the import output parses as whole messages in
// which no piece FBB reads is a command, one per "REPORT" entry, each with
// one row per record and the exact total; a log that holds nothing (no byte
// but 26) is made again with a date line; a log without records is left as
// it was with the import file untouched; one that ends inside a record
// (after any of lines 1 to 9) when a report is wanted is left as it was,
// with the import file keeping its exact content (its end-of-file mark put
// back) or created empty; otherwise the log is restarted with a date line. FBB's
// import lock is gone afterwards.
#include <unistd.h>

#include <cstdint>
#include <new>
#include <string>

#include "base/text_file.h"
#include "config/read_config.h"
#include "fuzz_support.h"
#include "reports/held_report.h"
#include "reports/report_row.h"
#include "run/run_state.h"

namespace {

struct Config {
  const char* text;
  int reports;  // entries with "REPORT"
  bool to_stdout;
};

const Config kConfigs[4] = {
    {"QQ0AAA\r\nimport.txt\r\nOFF\r\nQQ0AAA\r\nHELDMAIL\r\nREPORT\r\nSYSOP\r\nx\r\nreport\r\n"
     "QQ1ABC\r\n\r\nREPORT\r\n",
     2, false},
    {"QQ9ZZZ\r\n\r\nOFF\r\nQQ0AAA\r\nHELDMAIL\r\nREPORT\r\n", 1, true},
    // No entry wants the report: the records are dropped unreported.
    {"QQ9ZZZ\r\nimport.txt\r\nOFF\r\nQQ0AAA\r\nHELDMAIL\r\nNOREPORT\r\n", 0, false},
    {"QQ9ZZZ\r\nimport.txt\r\nOFF\r\nQQ0AAA\r\nHELDMAIL\r\nREPORT\r\n", 1, false},
};

std::string g_fbb_dirs[4];

struct RefLog {
  bool holds_nothing = false;  // no byte but 26: counts as missing
  bool has_records = false;
  bool cut_short = false;  // ends after one of the lines 1 to 9 of a record
  long records = 0;
  std::int64_t total = 0;
};

RefLog RefReadLog(std::string_view bytes) {
  fuzz::RefReader in{bytes};
  RefLog log;
  log.holds_nothing = bytes.find_first_not_of('\x1a') == std::string_view::npos;
  in.ReadLine(255);
  log.has_records = !log.holds_nothing && !in.AtEnd();
  while (log.has_records && !in.AtEnd()) {
    for (int line = 1; line <= 10; ++line) {
      const std::string text = in.ReadLine(20);
      if (line == 4) log.total += fuzz::RefParseInt(text).value;
      if (line < 10 && in.AtEnd()) log.cut_short = true;
    }
    ++log.records;
  }
  return log;
}

bool IsDateLine(std::string_view s) {
  static constexpr std::string_view kForm = "9999-99-99, 99.99.99\r\n";
  if (s.size() != kForm.size()) return false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (kForm[i] == '9' ? (s[i] < '0' || s[i] > '9') : s[i] != kForm[i]) return false;
  }
  return true;
}

void CheckReport(std::string_view message, const RefLog& log) {
  auto lines = fuzz::SplitCrLf(message);
  const std::size_t rows_at = 12;
  fuzz::Expect(lines.size() == rows_at + log.records + 12, "report: number of lines", message);
  fuzz::Expect(lines[1] == msgsieve::kReportSubject, "report: subject", message);
  fuzz::Expect(
      lines[8].substr(0, 5) == "To   " && IsDateLine(std::string(lines[8].substr(5)) + "\r\n"),
      "report: To line", message);
  fuzz::Expect(lines[10] == msgsieve::kTableHeader1 && lines[11] == msgsieve::kTableHeader2,
               "report: table header", message);
  std::size_t after = rows_at + log.records;
  fuzz::Expect(lines[after] == std::string(78, '='), "report: rule after the rows", message);
  std::string total = std::to_string(log.total);
  std::string want = std::string(total.size() < 16 ? 16 - total.size() : 0, ' ') + total + " bytes";
  fuzz::Expect(lines[after + 3] == want, "report: total line", message);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::ScratchRoot();
  for (int i = 0; i < 4; ++i) {
    g_fbb_dirs[i] = fuzz::ScratchDir("fbb" + std::to_string(i));
    fuzz::WriteBytes(g_fbb_dirs[i] + "/MSGSIEVE.CFG", kConfigs[i].text);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::InScratch in_scratch;
  const unsigned selector = size > 0 ? data[0] : 0;
  const unsigned distance = size > 1 ? data[1] : 0;
  const std::size_t skip = size < 2 ? size : 2;
  const Config& config = kConfigs[selector & 3];
  const std::string& fbb_dir = g_fbb_dirs[selector & 3];
  const bool old_import = selector & 4;

  std::string log_bytes;
  if (selector & 8) {
    std::size_t prefix = msgsieve::kChannelBufferSize - 1 - distance;
    log_bytes = "2024-05-06, 07.08.09" + std::string(prefix - 22, 's') + "\r\n";
  }
  log_bytes.append(reinterpret_cast<const char*>(data) + skip, size - skip);
  const std::string log_path = fbb_dir + "/HELDLOG.REP";
  fuzz::WriteBytes(log_path, log_bytes);
  ::unlink("import.txt");
  if (old_import) fuzz::WriteBytes("import.txt", fuzz::kOldImport);
  fuzz::UseFbbDir(fbb_dir);
  const std::string stdout_path = fuzz::CaptureStdout();

  static msgsieve::RunState* rs =
      static_cast<msgsieve::RunState*>(::operator new(sizeof(msgsieve::RunState)));
  new (rs) msgsieve::RunState();
  {
    fuzz::ProductScope in_product;
    msgsieve::ReadConfig(rs->io.WorkFile, rs->io.LineBuffer, rs->config);
    msgsieve::RunHeldReport(rs->config, rs->io);
  }

  const RefLog log = RefReadLog(log_bytes);
  bool import_exists = false;
  const std::string import = config.to_stdout ? fuzz::ReadBytes(stdout_path)
                                              : fuzz::ReadBytes("import.txt", &import_exists);
  const std::string log_after = fuzz::ReadBytes(log_path);
  fuzz::Expect(!fuzz::PathExists("import.lck"), "the import lock is released");

  if (log.holds_nothing) {
    fuzz::Expect(IsDateLine(log_after), "a log that holds nothing is made again", log_after);
  }
  const bool kept = !log.has_records || (config.reports > 0 && log.cut_short);
  if (kept) {
    if (!log.holds_nothing) fuzz::Expect(log_after == log_bytes, "the log is kept as it was");
    if (config.to_stdout) {
      fuzz::Expect(import.empty(), "nothing is written", import);
    } else if (!log.has_records) {
      fuzz::Expect(old_import ? import == fuzz::kOldImport : import.empty(),
                   "the import file keeps its exact content", import);
      fuzz::Expect(import_exists == old_import, "a missing import file stays missing");
    } else {
      fuzz::Expect(import_exists, "a missing import file is created");
      fuzz::Expect(import == (old_import ? fuzz::kOldImport : std::string_view()),
                   "the import file keeps its exact content", import);
    }
    return 0;
  }

  fuzz::Expect(IsDateLine(log_after), "the log is restarted with a date line", log_after);
  std::string_view reports = import;
  if (old_import && !config.to_stdout) reports = fuzz::CutOldImport(reports);
  auto messages = fuzz::ParseImport(reports);
  fuzz::Expect(messages.size() == static_cast<std::size_t>(config.reports),
               "one report message per REPORT entry", import);
  for (std::string_view m : messages) CheckReport(m, log);
  return 0;
}
