// The configuration check ("msgsieve --check"): reads the configuration the
// way a run reads it and tells the sysop, one line each, where it was found,
// every value as read, and every mistake with its fix. It writes no file,
// takes no lock and needs no root.
//
// It gathers the facts first (gather_facts.h), prints them, and then the
// problems the check table finds in them (check_rules.h). The lines, in this
// order: the FBB directory and where it came from, the configuration file
// (its name as found), its line ends, the values (BBS call, import path,
// alarm, each recipient group with its keywords), FBB's own settings (import
// file, filter directory with its m_filter, call, sysop; host/fbb_conf.h),
// FBB's users, the report run's FBB directory, the user the access checks
// are for (with a note when root is judged as the FBB directory's owner),
// then one "problem: ...; fix: ..." line per mistake and a last line with
// their count.
#ifndef MSGSIEVE_CHECK_CHECK_CONFIG_H_
#define MSGSIEVE_CHECK_CHECK_CONFIG_H_

#include "base/plain_text.h"
#include "check/user_access.h"
#include "host/run_channels.h"

namespace msgsieve {

// Checks for the user (null: the caller) and writes the report on out;
// reads through io.WorkFile and io.LineBuffer. Gives 0 when nothing is
// wrong, 1 otherwise.
int CheckConfiguration(const UserIds* as_user, RunChannels& io, PlainOut& out);

}  // namespace msgsieve

#endif  // MSGSIEVE_CHECK_CHECK_CONFIG_H_
