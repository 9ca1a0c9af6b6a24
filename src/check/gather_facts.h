// Gathering the facts of --check (check_facts.h) from this machine: reads
// only, with every external command bounded (fbbgetconf), and nothing that
// needs root.
//
// The user: --as USER when given; else the caller, but when root calls, the
// owner of the FBB directory (the user FBB's filter runs have on a normal
// install; root itself only when root owns it).
//
// FBB's settings import, fdir, sysop, callsign and data come from one
// FindFbbSettings (host/fbb_conf.h). The report run's settings file is
// $MSGSIEVE_DEFAULTS when set and not empty, else the file fixed at build
// time (/etc/default/msgsieve).
#ifndef MSGSIEVE_CHECK_GATHER_FACTS_H_
#define MSGSIEVE_CHECK_GATHER_FACTS_H_

#include <string_view>

#include "check/check_facts.h"
#include "host/run_channels.h"

namespace msgsieve {

inline constexpr const char* kReportSettingsOverride = "MSGSIEVE_DEFAULTS";
// FBB's filter program in its filter directory, and FBB's users.
inline constexpr std::string_view kFilterName = "m_filter";
inline constexpr std::string_view kFbbUsersName = "inf.sys";
// A user record of inf.sys (FBB 7 on 64-bit Linux); the call is its first
// field, NUL-ended.
inline constexpr std::int64_t kFbbUserRecord = 380;
inline constexpr std::size_t kFbbUserCall = 7;

// Fills facts; as_user is --as USER, or null. Reads the configuration
// through io.WorkFile and io.LineBuffer.
void GatherFacts(const UserIds* as_user, RunChannels& io, CheckFacts& facts);

// The parts of it, for tests.
void GatherFilter(const char* fdir, CheckFacts& facts);
void GatherFbbUsers(const char* data_dir, CheckFacts& facts);
void GatherReportSettings(const char* file, CheckFacts& facts);
// True when both paths name the same directory (or, when either does not
// exist, are the same text).
bool SameDirectory(const char* a, const char* b);

}  // namespace msgsieve

#endif  // MSGSIEVE_CHECK_GATHER_FACTS_H_
