// Fuzzes the whole analysis of a filter run on arbitrary message bytes: the
// passes over the message, the hold rules, the console summary and summary
// file, the held-mail log and the hold notices into a scratch import file (or
// the standard output).
//
// Input: byte 0 picks the command line (bits 0-1), the configuration (bits
// 2-3), whether the message starts with a long R: line (bit 4) that puts the
// rest of the input just before the end of the first read buffer, byte 1
// saying how far before, and whether the files written already exist, each
// ending in an end-of-file mark that appending cuts (bit 5); the remaining
// bytes are the message. Notices are written whatever the verdict, so every
// message reaches the copy.
//
// Checked besides "no crash": ErrorCount is 1 to 5, the row has at most 78
// characters, and the import output parses as exactly the expected number of
// whole messages in which no piece FBB reads is a command.
#include <unistd.h>

#include <cstdint>
#include <new>
#include <string>

#include "analysis/analyse_message.h"
#include "analysis/hold_rules.h"
#include "base/text_file.h"
#include "config/read_config.h"
#include "fuzz_support.h"
#include "host/fbb_host.h"
#include "host/message_params.h"
#include "host/verdict.h"
#include "reports/held_log.h"
#include "reports/hold_notices.h"
#include "reports/summary.h"
#include "run/run_state.h"

namespace {

using msgsieve::RunState;

// Parameters 1 to 4. The second path is 26 characters long, so its message
// number (characters 21 to 26) is "/EXab1" and every row starts with it.
constexpr const char* kCommandLines[4][4] = {
    {"m_012345.mes", "B", "QQ1ABC", "ALL"},
    {"mail/mail5/aaaaaaaaa/EXab1", "P", "/ex", "SYSOP"},
    {"m_012345.mes", "P", "QQ1ABC", "SYSOP"},
    {"m_012345.mes", "/AC", "/Ab", "QQ0BBB"},
};

struct Config {
  const char* text;  // MSGSIEVE.CFG, or null for none
  int notices;       // hold notices a run writes
  bool to_stdout;    // empty import path
};

const Config kConfigs[4] = {
    // The owner's BBS: R:-line log, summary file, detail block; a notice
    // with the copy to QQ0AAA and one to SYSOP.
    {"# owner\r\nQQ0AAA\r\nimport.txt\r\nOFF\r\nQQ0AAA\r\nHELDMAIL\r\nREPORT\r\n"
     "SYSOP\r\nHELDMAIL\r\n\r\nQQ2XYZ\r\nNOTICE\r\nREPORT\r\n",
     2, false},
    // No HELDMAIL entry on QQ0BBB: the default notice to QQ0AAA, on stdout.
    {"QQ0BBB\r\n\r\nBEEP\r\n", 1, true},
    // One notice with the copy, from another BBS.
    {"QQ9ZZZ\r\nimport.txt\r\n\r\nQQ0AAA\r\nHELDMAIL\r\nx\r\n", 1, false},
    // No configuration file: nothing is sent.
    {nullptr, 0, true},
};

constexpr std::size_t kReadBuffer = msgsieve::kChannelBufferSize;

std::string g_fbb_dirs[4];

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::ScratchRoot();
  for (int i = 0; i < 4; ++i) {
    g_fbb_dirs[i] = fuzz::ScratchDir("fbb" + std::to_string(i));
    if (kConfigs[i].text) fuzz::WriteBytes(g_fbb_dirs[i] + "/MSGSIEVE.CFG", kConfigs[i].text);
  }
  fuzz::ScratchDir("mail");
  fuzz::ScratchDir("mail/mail5");
  fuzz::ScratchDir("mail/mail5/aaaaaaaaa");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::InScratch in_scratch;
  const unsigned selector = size > 0 ? data[0] : 0;
  const unsigned distance = size > 1 ? data[1] : 0;
  const std::size_t skip = size < 2 ? size : 2;
  const char* const* params = kCommandLines[selector & 3];
  const Config& config = kConfigs[(selector >> 2) & 3];
  const std::string& fbb_dir = g_fbb_dirs[(selector >> 2) & 3];

  std::string message;
  if (selector & 0x10) {
    std::size_t prefix = kReadBuffer - 1 - distance;
    message = "R:" + std::string(prefix - 4, 'x') + "\r\n";
  }
  message.append(reinterpret_cast<const char*>(data) + skip, size - skip);
  fuzz::WriteBytes(params[0], message);

  fuzz::UseFbbDir(fbb_dir);
  const bool old_files = selector & 0x20;
  for (std::string path : {fbb_dir + "/RLINES.TXT", fbb_dir + "/MSGSIEVE.RPT",
                           fbb_dir + "/HELDLOG.REP", std::string("import.txt")}) {
    ::unlink(path.c_str());
    if (old_files) fuzz::WriteBytes(path, fuzz::kOldImport);
  }
  const std::string stdout_path = fuzz::CaptureStdout();

  static RunState* rs = static_cast<RunState*>(::operator new(sizeof(RunState)));
  new (rs) RunState();
  const char* argv[] = {"msgsieve", params[0], params[1], params[2], params[3]};
  off_t notices_start;
  {
    fuzz::ProductScope in_product;
    rs->command_line = msgsieve::ParseCommandLine(5, argv);
    msgsieve::FillMessageParams(rs->command_line, rs->params);
    msgsieve::InitVerdict(rs->analysis.verdict);
    msgsieve::ReadConfig(rs->io.WorkFile, rs->io.LineBuffer, rs->config);
    const bool owner = msgsieve::Equal(rs->config.BbsCall, msgsieve::kOwnerCall);
    msgsieve::AnalyseMessage(rs->params, owner, rs->io, rs->analysis);
    msgsieve::ApplyHoldRules(rs->analysis.stats, rs->params, rs->analysis.swap,
                             rs->analysis.verdict);

    const int errors = rs->analysis.verdict.Errors.ErrorCount;
    fuzz::Expect(errors >= 1 && errors <= 5, "ErrorCount is 1 to 5");

    const std::string_view bbs = rs->config.BbsCall;
    msgsieve::WriteConsoleSummary(rs->params, rs->analysis, bbs, rs->row, rs->io.WorkFile);
    const msgsieve::RowText row_text = msgsieve::BuildRowText(rs->row);
    fuzz::Expect(row_text.length <= 78, "the row has at most 78 characters", row_text);
    if (owner) {
      msgsieve::AppendSummaryFile(rs->params, rs->analysis, bbs, rs->row, rs->io.WorkFile);
    }
    msgsieve::AppendHeldLog(rs->params, rs->analysis, rs->row, rs->io.WorkFile);
    notices_start = ::lseek(1, 0, SEEK_CUR);
    {
      msgsieve::ImportLock lock;
      msgsieve::SendHoldNotices(rs->params, rs->analysis, rs->config, msgsieve::kIoOk, lock,
                                rs->row, rs->io);
    }
  }

  const std::string written = config.to_stdout ? fuzz::ReadBytes(stdout_path).substr(notices_start)
                                               : fuzz::ReadBytes("import.txt");
  std::string_view out = written;
  if (old_files && !config.to_stdout) out = fuzz::CutOldImport(out);
  auto messages = fuzz::ParseImport(out);
  fuzz::Expect(messages.size() == static_cast<std::size_t>(config.notices),
               "one import message per hold notice", out);
  return 0;
}
