/*
 * Judges one message and prints the figures, reasons and would-be effects of a filter run as text.
 * ExplainMessage fills the configuration, settings, analysis, verdict and report row in that
 * order, then passes them to the Put helpers, which only read them and print. The helpers rely on
 * that order: the reasons come from the verdict's slots, and the held-record text needs the filled
 * row. Mail to the owner's call leaves before any of this, so neither the message nor the
 * configuration is read for it.
 */
#include "reports/explain.h"

#include "analysis/analyse_message.h"
#include "analysis/find_seven_plus.h"
#include "analysis/garbage_check.h"
#include "analysis/hold_rules.h"
#include "base/io_error.h"
#include "base/stderr_line.h"
#include "config/config_words.h"
#include "config/notice_recipients.h"
#include "config/read_config.h"
#include "config/settings.h"
#include "host/fbb_host.h"
#include "host/verdict.h"
#include "reports/run_warnings.h"

namespace msgsieve {

namespace {

// The search starts at slot 2 because slot 1 holds the no-error entry. Reasons outlive ClearHold,
// so true means the reason was found, not that the message is still held.
bool HasReason(const Verdict& v, std::string_view tag) {
  for (int k = 2; k <= v.Errors.ErrorCount; ++k) {
    if (Equal(Slot(v, k).Tag, tag)) return true;
  }
  return false;
}

// The reasons found before the rules that accept again: all but the BID.
void PutEarlierReasons(PlainOut& out, const Verdict& v) {
  // The separator stays empty until a tag has been printed, so a skipped BID in slot 2 leaves no
  // leading comma. Slots holding Garbage, BID and tttt would print as "Garbage, tttt".
  const char* sep = "";
  for (int k = 2; k <= v.Errors.ErrorCount; ++k) {
    if (Equal(Slot(v, k).Tag, kSwapTag)) continue;
    Put(out, sep);
    Put(out, Slot(v, k).Tag);
    sep = ", ";
  }
}

void PutFbbFile(PlainOut& out, std::string_view dos_name) {
  char path[kMaxPath];
  // A path that does not fit the buffer becomes a remark in the output; the explanation goes on.
  Put(out, ResolveFbbFile(dos_name, path, sizeof path) ? path : "(path too long)");
}

// The 7PLUS marker line, found again the way the analysis found it.
void FindMarkerLine(std::string_view path, RunChannels& io, Text255& marker) {
  TextFile& f = io.CopyFile;
  Bind(f, path);
  EndRunOnError(OpenRead(f), CheckSite::kSevenPlusRewind);
  // This second search counts into a throwaway record, so the figures in the run's analysis stay
  // as the first pass left them.
  MailStats stats;
  FindSevenPlus(f, io.LineBuffer, stats);
  // The line buffer holds the marker line only when the search succeeded; otherwise it may hold
  // any other line, so the marker is set empty. The copy is needed because the buffer is shared.
  Assign(marker, stats.SevenPlus ? io.LineBuffer.View() : std::string_view());
  EndRunOnError(Close(f), CheckSite::kMessageClose);
}

// The board's settings the judgement used, each with the line that gave it.
void PutSettings(PlainOut& out, const SettingsFileFacts& facts, const Settings& s,
                 const AnalysisSettings& judging) {
  Put(out, "settings: ");
  Put(out, facts.path);
  Put(out, judging.utf8_text ? ": text utf-8" : ": text cp437");
  // Line number 0 means no line of the settings file gave the value. The value printed is the one
  // in judging, the converted setting that the analysis was given.
  if (s.text_line == 0) {
    Put(out, " (the default)");
  } else {
    Put(out, " (line ");
    PutInt(out, s.text_line);
    Put(out, ")");
  }
  Put(out, ", garbage limit ");
  PutInt(out, judging.garbage_limit);
  if (s.garbage_limit_line == 0) {
    PutLine(out, " % (the default)");
  } else {
    Put(out, " % (line ");
    PutInt(out, s.garbage_limit_line);
    PutLine(out, ")");
  }
}

void PutBids(PlainOut& out, const MessageAnalysis& a) {
  const std::int64_t lines = a.stats.RLineCount;
  // Only the first kBidSlots lines have a slot, so the count is capped before it is used as an
  // index. With 150 R: lines, 100 are printed and the closing remark covers 101 to 150.
  const int slots = lines < kBidSlots ? static_cast<int>(lines) : kBidSlots;
  int first = 0;
  for (int n = 1; n <= slots; ++n) {
    const auto& bid = BidSlot(a.bids, n);
    Put(out, "R: line ");
    PutInt(out, n);
    if (bid.Empty()) {
      PutLine(out, ": no BID");
      continue;
    }
    Put(out, ": BID ");
    PutQuoted(out, bid);
    if (first == 0) {
      first = n;
    } else if (Equal(bid, BidSlot(a.bids, first))) {
      Put(out, ", the same");
    } else {
      Put(out, ", differs from line ");
      PutInt(out, first);
    }
    NewLine(out);
  }
  if (lines > kBidSlots) {
    Put(out, "R: lines 101 to ");
    PutInt(out, lines);
    PutLine(out, ": not compared (only the first 100 R: lines are)");
  }
}

// Each test is printed whether or not it decided anything; which rules really cleared a hold is
// left to PutCleared. The limit must be the one the message was judged with, or the text would
// contradict the verdict.
void PutTests(PlainOut& out, const MessageParams& p, const MessageAnalysis& a, int limit,
              bool utf8_text, std::string_view marker) {
  const MailStats& s = a.stats;
  Put(out, "garbage: ");
  PutInt(out, s.GarbageChars);
  Put(out, " of ");
  PutInt(out, s.AllChars);
  Put(out, " characters (");
  PutInt(out, s.GarbagePct);
  Put(out, utf8_text
               ? " %; box drawing and line ends do not count, a UTF-8 character counts as one): "
               : " %; box drawing and line ends do not count): ");
  if (GarbageHolds(s.GarbagePct, limit)) {
    PutInt(out, limit);
    PutLine(out, " % or more holds (Garbage)");
  } else {
    Put(out, "below the ");
    PutInt(out, limit);
    PutLine(out, " % limit");
  }

  Put(out, "t-run: ");
  if (s.TRun == 0) {
    PutLine(out, "none");
  } else {
    Put(out, "the body ends in a run of ");
    // TRun counts adjacent pairs, so the number of letters is one more: a count of 4 is a run of
    // 5. A single t at the end has no pair and is reported as none.
    PutInt(out, s.TRun + 1);
    Put(out, " letters t: ");
    // The rule counts adjacent pairs: a run of kTRunLimit + 1 letters holds.
    if (TRunHolds(s.TRun)) {
      PutInt(out, kTRunLimit + 1);
      PutLine(out, " or more hold (tttt)");
    } else {
      Put(out, "fewer than ");
      PutInt(out, kTRunLimit + 1);
      PutLine(out, " do not hold");
    }
  }

  Put(out, "only line ends: ");
  if (!s.OnlyCrLf) {
    PutLine(out, "no");
  } else {
    Put(out, "yes (");
    PutInt(out, s.CRChars);
    Put(out, " CR, ");
    PutInt(out, s.LFChars);
    Put(out, " LF and nothing else): ");
    if (!OnlyLineEndsHold(p)) {
      // OnlyLineEndsHold decides first, so the two branches below need only tell a bulletin from
      // the other case that holds.
      PutLine(out, "only a bulletin or a private message to SYSOP is held for it");
    } else if (Equal(p.Type, "B")) {
      PutLine(out, "a bulletin is held for it (CR+LF)");
    } else {
      PutLine(out, "a private message to SYSOP is held for it (CR+LF)");
    }
  }

  Put(out, "one garbage character in a private message: ");
  // The answer is yes even when nothing had been held; PutCleared mentions the rule only when
  // there was a hold to clear.
  PutLine(out, OneGarbageCharAccepts(s, p) ? "yes, accepts" : "no");

  Put(out, "7PLUS marker line: ");
  if (!s.SevenPlus) {
    PutLine(out, "none");
  } else {
    PutQuoted(out, marker);
    PutLine(out, ", accepts whatever the garbage");
  }

  Put(out, "swapped BID: ");
  // SwapAt 0 means no swap was found, and the two BID indexes are used only when it is not 0. They
  // count R: lines from 1, as BidSlot does.
  if (a.swap.SwapAt == 0) {
    PutLine(out, "no");
  } else {
    Put(out, "R: line ");
    PutInt(out, a.swap.Bid1Idx);
    Put(out, " ");
    PutQuoted(out, BidSlot(a.bids, a.swap.Bid1Idx));
    Put(out, " and R: line ");
    PutInt(out, a.swap.Bid2Idx);
    Put(out, " ");
    PutQuoted(out, BidSlot(a.bids, a.swap.Bid2Idx));
    PutLine(out, " differ: holds in every case (BID)");
  }
}

// The rules that accept again, when a hold stood before them.
void PutCleared(PlainOut& out, const MessageParams& p, const MessageAnalysis& a) {
  const Verdict& v = a.verdict;
  // Without one of these three reasons there was nothing to clear; a BID reason alone does not
  // count, since these rules leave it standing. With Garbage and BID found and a 7PLUS marker
  // present, the text says Garbage was cleared, while the verdict line still lists both.
  if (!HasReason(v, kGarbageTag) && !HasReason(v, kTRunTag) && !HasReason(v, kCrLfTag)) return;
  if (OneGarbageCharAccepts(a.stats, p)) {
    Put(out, "cleared: one garbage character in a private message accepts the message held for ");
    PutEarlierReasons(out, v);
    NewLine(out);
  }
  if (a.stats.SevenPlus) {
    Put(out, "cleared: the 7PLUS marker accepts the message held for ");
    PutEarlierReasons(out, v);
    NewLine(out);
  }
}

void PutVerdict(PlainOut& out, const Verdict& v) {
  const bool held = v.ExitCode == kExitHold;
  Put(out, held ? "verdict: hold (exit code 3)" : "verdict: accept (exit code 0)");
  // The reasons are tested apart from the exit code, because a cleared hold keeps them. Exit code
  // 0 with ErrorCount 2 and the tag Garbage gives "verdict: accept (exit code 0); the summary
  // still shows Garbage".
  if (v.Errors.ErrorCount > 1) {
    Put(out, held ? ": " : "; the summary still shows ");
    for (int k = 2; k <= v.Errors.ErrorCount; ++k) {
      if (k > 2) Put(out, ", ");
      Put(out, Slot(v, k).Tag);
    }
  }
  NewLine(out);
}

void PutNotice(PlainOut& out, std::string_view to, const FilterConfig& c) {
  Put(out, "a real run sends: a hold notice to ");
  PutQuoted(out, to);
  if (c.ImportPath.Empty()) {
    Put(out, " on standard error, the filter run's console (no import path)");
  } else {
    Put(out, " into ");
    Put(out, c.ImportPath);
  }
  PutLine(out, Equal(to, kOwnerCall) ? ", with the detail block and a copy of the message" : "");
}

// Called only after a hold verdict, with the report row already filled: the reasons are taken from
// run.row.Errors, not from the verdict.
void PutHeldWrites(PlainOut& out, const ExplainRun& run) {
  const MessageParams& p = run.params;
  const MessageAnalysis& a = run.analysis;
  const FilterConfig& c = run.config;
  Put(out, "a real run appends to ");
  PutFbbFile(out, kHeldLogFileName);
  Put(out, ": number ");
  PutQuoted(out, p.MailNr);
  Put(out, ", type ");
  PutQuoted(out, p.Type);
  Put(out, ", 7PLUS ");
  PutQuoted(out, a.stats.SevenPlus ? "D" : " ");
  Put(out, ", size ");
  PutInt(out, a.stats.MsgSize);
  Put(out, ", to ");
  PutQuoted(out, p.To);
  Put(out, ", from ");
  PutQuoted(out, p.From);
  Put(out, ", BID #1 ");
  PutQuoted(out, BidSlot(a.bids, a.swap.Bid1Idx));
  Put(out, ", BID #2 ");
  PutQuoted(out, BidSlot(a.bids, a.swap.Bid2Idx));
  Put(out, ", reasons ");
  PutQuoted(out, run.row.Errors);
  NewLine(out);

  // The default notice is tested first, so it goes to the owner's call whatever WantHeldNotice
  // says. Only when neither of the first two cases applies are the marked recipients listed.
  if (SendsDefaultNotice(c)) {
    PutNotice(out, kOwnerCall, c);
  } else if (!c.WantHeldNotice) {
    PutLine(out, "a real run sends: no hold notice (no recipient is marked HELDMAIL)");
  } else {
    // The second bound keeps the index below kMaxEntries even if EntryCount is larger.
    for (int i = 0; i < c.EntryCount && i < kMaxEntries; ++i) {
      if (Equal(c.Entries[i].HeldKeyword, kHeldKeyword)) PutNotice(out, c.Entries[i].To, c);
    }
  }

  Put(out, "a real run sounds: ");
  switch (AlarmSoundOf(c.AlarmMode)) {
    case AlarmSound::kBeep:
      Put(out, "one tone");
      break;
    case AlarmSound::kMorseHold:
      Put(out, "HOLD in Morse code");
      break;
    case AlarmSound::kSilent:
      Put(out, "nothing");
      break;
  }
  Put(out, " (alarm ");
  PutQuoted(out, c.AlarmMode);
  PutLine(out, ")");
}

void PutStderrLine(PlainOut& out, const StderrLine& line) {
  Put(out, "a real run prints on standard error: ");
  PutLine(out, std::string_view(line.text, line.length));
}

}  // namespace

int ExplainMessage(ExplainRun& run, PlainOut& out) {
  const MessageParams& p = run.params;
  MessageAnalysis& a = run.analysis;
  Put(out, "message: ");
  Put(out, p.Path);
  Put(out, ", type ");
  Put(out, p.Type);
  Put(out, ", from ");
  Put(out, p.From);
  Put(out, ", to ");
  PutLine(out, p.Recipient);
  if (Equal(p.Recipient, kOwnerCall)) {
    PutLine(out,
            "verdict: accept (exit code 0): mail to QQ0AAA, the owner's call, is accepted "
            "unread");
    PutLine(out, "a real run reads and writes nothing, not even the configuration");
    return kExitAccept;
  }

  const ConfigFileFacts facts = ReadConfig(run.io.WorkFile, run.io.LineBuffer, run.config);
  static Settings settings;
  const SettingsFileFacts settings_facts = ReadSettings(settings);
  // Built once before the analysis, so that the message is analysed with the same text mode and
  // limit that are printed later.
  const AnalysisSettings judging{settings.text == TextSetting::kUtf8,
                                 GarbageLimitOf(settings.garbage_limit)};
  // This must precede the hold rules: it sets ErrorCount to 1. From a count of 0, AddHoldReason
  // would put the first reason in slot 1, which the loops here skip.
  InitVerdict(a.verdict);
  AnalyseMessage(p, false, run.io, a, judging);
  ApplyHoldRules(a.stats, p, a.swap, a.verdict);
  FillReportRow(p, a, run.row);
  // Filled only when a marker was found; PutTests reads it only in that case too.
  static Text255 marker;
  if (a.stats.SevenPlus) FindMarkerLine(p.Path, run.io, marker);

  Put(out, "size: ");
  PutInt(out, a.stats.MsgSize);
  Put(out, " bytes, ");
  PutInt(out, a.stats.RLineCount);
  Put(out, a.stats.RLineCount == 1 ? " R: line, body of " : " R: lines, body of ");
  PutInt(out, a.stats.TotalChars);
  PutLine(out, " characters");
  if (settings_facts.found) PutSettings(out, settings_facts, settings, judging);
  PutBids(out, a);
  PutTests(out, p, a, judging.garbage_limit, judging.utf8_text, marker);
  PutCleared(out, p, a);
  PutVerdict(out, a.verdict);

  // One buffer serves all three standard error lines, so each is printed before the next is
  // formatted.
  static StderrLine line;
  if (FormatConfigWarning(facts, run.config, line)) PutStderrLine(out, line);
  if (FormatSettingsWarning(settings_facts, settings, line)) PutStderrLine(out, line);
  // This stands before the test for a hold because the owner's files are written for accepted
  // messages too.
  if (Equal(run.config.BbsCall, kOwnerCall)) {
    Put(out, "a real run appends: the summary with its detail block to ");
    PutFbbFile(out, kSummaryFileName);
    Put(out, ", the header lines to ");
    PutFbbFile(out, kRLinesFileName);
    NewLine(out);
  }
  if (a.verdict.ExitCode != kExitHold) {
    PutLine(out, "a real run writes: no held-mail record and no notice");
    return kExitAccept;
  }
  PutHeldWrites(out, run);
  FormatHeldLine(p, a, run.row, line);
  PutStderrLine(out, line);
  return kExitHold;
}

}  // namespace msgsieve
