// Writes the inputs of the whole-process benchmark, the same bytes on every
// run (a fixed pseudo-random sequence, no clock, no network):
//
//   gen_inputs message KIND SIZE PATH   a bulletin of exactly SIZE bytes
//   gen_inputs heldlog RECORDS PATH     a held-mail log of RECORDS records
//
// KIND is "text" (a plain bulletin: R: lines with one BID, a From: block,
// text lines), "7plus" (the same header, a " go_7+" marker line and lines of
// 7PLUS-like code, most of their bytes above 127) or "garbage" (the same
// header and a body of random bytes, as a broken binary transfer leaves it).
// Every line ends in CR LF; no body holds a byte 26, so each pass of the
// filter reads the whole file.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct Random {
  std::uint64_t state = 0x2545F4914F6CDD1DULL;
  std::uint32_t Next() {  // xorshift64*
    state ^= state >> 12;
    state ^= state << 25;
    state ^= state >> 27;
    return static_cast<std::uint32_t>((state * 0x2545F4914F6CDD1DULL) >> 32);
  }
  std::uint32_t Below(std::uint32_t n) { return Next() % n; }
};

constexpr const char* kWords[] = {
    "the",     "club",   "station", "will",     "be",     "on",     "air",        "from",
    "local",   "time",   "packet",  "network",  "node",   "link",   "digipeater", "antenna",
    "QSO",     "report", "signal",  "weak",     "strong", "band",   "repeater",   "meeting",
    "members", "please", "send",    "your",     "logs",   "before", "Sunday",     "contest",
    "rules",   "73",     "and",     "of",       "in",     "to",     "a",          "with",
    "145.500", "MHz",    "FM",      "1200",     "baud",   "9600",   "mailbox",    "forward",
    "BBS",     "sysop",  "new",     "software", "update", "power",  "supply",     "tower"};
constexpr std::size_t kWordCount = sizeof kWords / sizeof kWords[0];

void Line(std::string& out, const std::string& text) {
  out += text;
  out += "\r\n";
}

// Four R: lines, newest first, all carrying the same BID; the From: block.
void Header(std::string& out) {
  Line(out, "R:260115/1203Z @:QQ1BBB.#QQ.EU #:31337 [Benchtown] $:31337_QQ9ZZZ");
  Line(out, "R:260115/1158Z @:QQ7MMM.#QQ.EU #:20871 [Relay] $:31337_QQ9ZZZ");
  Line(out, "R:260115/1151Z @:QQ8NNN.#QQ.EU #:1204 [Gateway] FBB7.00 $:31337_QQ9ZZZ");
  Line(out, "R:260115/1140Z @:QQ9ZZZ.#QQ.EU #:4711 [Origin] $:31337_QQ9ZZZ");
  Line(out, "");
  Line(out, "From: QQ9ZZZ@QQ9ZZZ.#QQ.EU");
  Line(out, "To  : ALL@EU");
  Line(out, "");
}

// Text of up to 72 characters a line, with an empty line between paragraphs.
void TextLines(std::string& out, Random& r, std::size_t until) {
  std::string line;
  while (out.size() < until) {
    if (r.Below(12) == 0) {
      Line(out, "");
      continue;
    }
    line.clear();
    for (;;) {
      const char* w = kWords[r.Below(kWordCount)];
      if (line.size() + 1 + std::strlen(w) > 72) break;
      if (!line.empty()) line += ' ';
      line += w;
    }
    line += r.Below(3) == 0 ? "." : ",";
    Line(out, line);
  }
}

// A code byte of the 7PLUS-like lines: printable ASCII and most bytes above
// 127, never a blank, a CR, an LF or a 26.
unsigned char CodeByte(Random& r) {
  for (;;) {
    unsigned c = 0x21 + r.Below(0xFF - 0x21);
    if (c != 0x7F) return static_cast<unsigned char>(c);
  }
}

void SevenPlusBody(std::string& out, Random& r, std::size_t until) {
  TextLines(out, r, out.size() + 300);
  Line(out, " go_7+. 001 of 001 BENCH.ZIP 0065536 2C1F (7PLUS v2.1) ");
  std::string line;
  while (out.size() < until) {
    line.clear();
    for (int i = 0; i < 64; ++i) line += static_cast<char>(CodeByte(r));
    line += "   ";
    for (int i = 0; i < 2; ++i) line += static_cast<char>(CodeByte(r));
    Line(out, line);
  }
}

// Random bytes of every value but 26, CRs and LFs among them by chance.
void GarbageBody(std::string& out, Random& r, std::size_t until) {
  TextLines(out, r, out.size() + 200);
  while (out.size() < until) {
    unsigned char c = static_cast<unsigned char>(r.Below(256));
    if (c != 26) out += static_cast<char>(c);
  }
}

bool WriteFile(const char* path, const std::string& bytes) {
  std::FILE* f = std::fopen(path, "wb");
  if (!f) {
    std::perror(path);
    return false;
  }
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  ok = std::fclose(f) == 0 && ok;
  if (!ok) std::perror(path);
  return ok;
}

bool Message(const std::string& kind, std::size_t size, const char* path) {
  Random r;
  std::string out;
  out.reserve(size + 512);
  Header(out);
  if (kind == "text") {
    TextLines(out, r, size);
  } else if (kind == "7plus") {
    SevenPlusBody(out, r, size);
  } else if (kind == "garbage") {
    GarbageBody(out, r, size);
  } else {
    std::fprintf(stderr, "gen_inputs: unknown message kind %s\n", kind.c_str());
    return false;
  }
  // Exactly size bytes, the last line ended by CR LF.
  out.resize(size - 2);
  out += "\r\n";
  return WriteFile(path, out);
}

// The log as filter runs leave it: the start line, then ten lines a record
// (number, type, 7PLUS mark, size, recipient, spare, sender, two BIDs, the
// reasons).
bool HeldLog(std::size_t records, const char* path) {
  Random r;
  std::string out;
  Line(out, "2026-01-15, 08.00.00");
  char buf[64];
  for (std::size_t i = 0; i < records; ++i) {
    unsigned nr = 10000 + static_cast<unsigned>(i);
    bool swapped = r.Below(5) == 0;
    std::snprintf(buf, sizeof buf, "%u", nr);
    Line(out, buf);
    Line(out, r.Below(4) == 0 ? "P" : "B");
    Line(out, r.Below(6) == 0 ? "D" : " ");
    std::snprintf(buf, sizeof buf, "%u", 200 + r.Below(60000));
    Line(out, buf);
    Line(out, r.Below(4) == 0 ? "SYSOP" : "ALL");
    Line(out, "");
    std::snprintf(buf, sizeof buf, "QQ%uABC", r.Below(10));
    Line(out, buf);
    std::snprintf(buf, sizeof buf, "%u_QQ9ZZZ", nr);
    Line(out, buf);
    if (swapped) std::snprintf(buf, sizeof buf, "%u_QQ8YYY", nr + 7);
    Line(out, buf);
    Line(out, swapped ? "Garbage, Swap" : "Garbage");
  }
  return WriteFile(path, out);
}

int Usage() {
  std::fprintf(stderr,
               "usage: gen_inputs message text|7plus|garbage SIZE PATH\n"
               "       gen_inputs heldlog RECORDS PATH\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::strcmp(argv[1], "message") == 0) {
    std::size_t size = std::strtoull(argv[3], nullptr, 10);
    if (size < 1024) return Usage();
    return Message(argv[2], size, argv[4]) ? 0 : 1;
  }
  if (argc == 4 && std::strcmp(argv[1], "heldlog") == 0) {
    return HeldLog(std::strtoull(argv[2], nullptr, 10), argv[3]) ? 0 : 1;
  }
  return Usage();
}
