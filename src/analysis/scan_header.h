// The header scan: counts the leading R: lines and positions the file at the
// body.
//
// The header block is the run of lines from the first on that begin with
// "R:". After it come the separator line and, when the next line begins with
// "From:", a sender block of that line and one more. The scan leaves the file
// after the sender block when there is one, else at the separator line (after
// a rewind), or at the end of input when it read everything. When LogRLines
// is set it also appends the header lines and one empty line to the R:-line
// log "c:\\FBB\\RLINES.TXT", and clears the flag.
#ifndef MSGSIEVE_ANALYSIS_SCAN_HEADER_H_
#define MSGSIEVE_ANALYSIS_SCAN_HEADER_H_

namespace msgsieve {

struct RunState;

// Expects WorkFile open for reading at the start of the message file.
void ScanHeader(RunState& rs);

}  // namespace msgsieve

#endif  // MSGSIEVE_ANALYSIS_SCAN_HEADER_H_
