# The cases of the sysop's commands (--help, --version, --check, --explain),
# sourced by make_cases.sh, whose helpers and messages they use. Their
# output is for a person: lines end in LF alone, so the expectations are
# written with printf and here-documents, not with crlf or lines.
#
# --check cases read FBB's configuration from @CWD@/fbb.conf through
# MSGSIEVE_FBB_CONF and the report run's settings from @CWD@/msgsieve.default
# through MSGSIEVE_DEFAULTS (env), so they depend neither on FBB nor on
# msgsieve being installed; inputs that name the scratch directories are
# listed in tokens. They check for the user who runs them (--as @USER@):
# without --as, root is judged as the FBB directory's owner and any other
# caller as itself, which one expectation cannot hold for both.

env_fbb_conf() {
  printf 'MSGSIEVE_FBB_CONF=@CWD@/fbb.conf\nMSGSIEVE_DEFAULTS=@CWD@/msgsieve.default\n' >"$case_dir/env"
}
tokens() { printf '%s\n' "$@" >"$case_dir/tokens"; }
fbb_conf() {  # import setting, and more lines
  printf '# FBB set-up file\ncallsign = QQ0ZZZ.FRA.EU\nsysop = QQ0SYS\nimport = %s\n' "$1"
  shift
  [ $# = 0 ] || printf '%s\n' "$@"
}

# --- --help and --version ------------------------------------------------------

help_text() {
  cat <<'EOF'
Usage: msgsieve MESSAGE-FILE TYPE FROM TO [0]
       msgsieve /REPORT
       msgsieve --check [--as USER]
       msgsieve --explain FILE [TYPE [FROM [TO]]]
       msgsieve --help | --version

msgsieve is FBB's external message filter (m_filter): FBB runs it for every
incoming message and holds the message for the sysop when it exits with 3.

  MESSAGE-FILE TYPE FROM TO  filter the message, as FBB runs msgsieve: exit 0
                             accepts, 3 holds; a held message is logged,
                             announced to the sysop and sounded
  /REPORT                    turn the held-mail log into report messages
  --check [--as USER]        check the configuration, and whether USER (the
                             caller unless given) may write msgsieve's files;
                             exit 0 when nothing is wrong, 1 otherwise
  --explain FILE [TYPE [FROM [TO]]]
                             tell why a filter run would hold or accept the
                             message (TYPE B, FROM NOCALL, TO ALL unless given);
                             exit 3 or 0 as that run would
  --help, -h                 show this help
  --version, -V              show the version

--check and --explain write no file. The files live in the FBB directory:
$MSGSIEVE_FBB_DIR, else the directory fixed at build time (--check names it).
See msgsieve(8) and msgsieve.cfg(5).
EOF
}

# Neither needs a configuration; the FBB directory stays empty.
for option in --help -h --version -V; do
  new_case "option${option/#--/-}"
  args "$option"
  expect_exit 0
  case $option in
    --help | -h) help_text >"$case_dir/expect/stdout" ;;
    *) printf 'msgsieve @VERSION@\n' >"$case_dir/expect/stdout" ;;
  esac
done

usage_line='msgsieve: usage: msgsieve --help | --version | --check [--as USER] | --explain FILE [TYPE [FROM [TO]]]'

# A command line that fits no option: a usage line and exit code 2, nothing
# read or written.
while IFS='|' read -r name arguments complaint; do
  new_case "$name"
  # shellcheck disable=SC2086
  args $arguments
  expect_exit 2
  printf '%s\n%s\n' "msgsieve: $complaint" "$usage_line" >"$case_dir/expect/stderr"
done <<'EOF'
option-unknown|--frobnicate|unknown option --frobnicate
option-version-with-argument|--version x|unexpected argument: x
option-explain-without-file|--explain|--explain needs a message file
option-check-as-without-user|--check --as|--as needs a user name
EOF

new_case option-check-as-unknown-user
args --check --as no-such-user-e2e
expect_exit 2
printf 'msgsieve: --as: no user no-such-user-e2e in /etc/passwd\n' >"$case_dir/expect/stderr"

# --- --check ---------------------------------------------------------------------

# The lines every --check prints first and last, for the configuration of
# the scratch FBB directory.
check_top() {  # line ends
  printf 'FBB directory: @FBB@ (from MSGSIEVE_FBB_DIR)\nconfiguration: @FBB@/MSGSIEVE.CFG\n'
  printf 'line ends: %s\n' "$1"
}
check_bottom() {  # FBB's import setting as shown, user line
  printf "FBB's import setting: %s\n" "$1"
  printf "FBB's filter directory: none in @CWD@/fbb.conf (FBB takes its built-in default; m_filter not checked)\n"
  printf "FBB's call: \"QQ0ZZZ.FRA.EU\" (callsign line of @CWD@/fbb.conf)\n"
  printf "FBB's sysop: \"QQ0SYS\" (sysop line of @CWD@/fbb.conf)\n"
  printf "FBB's users: not read (FBB's data directory is not known; recipients not compared with them)\n"
  printf "report run's FBB directory: not known (@CWD@/msgsieve.default: No such file or directory; not compared)\n"
  printf 'user: %s\n' "${2:-@USER@ (--as)}"
}
from_conf='(import line of @CWD@/fbb.conf)'
good_values() {  # import path as shown
  printf 'BBS call: "QQ0ZZZ"\nimport path: "%s"\nalarm: "OFF" (silent)\n' "$1"
  printf 'recipient 1: "QQ0SYS", notices "HELDMAIL" (yes), report "REPORT" (yes)\n'
}
# A configuration like the good one, with the import path given.
check_config() { config QQ0ZZZ "$1" OFF QQ0SYS HELDMAIL REPORT | keep fbb/MSGSIEVE.CFG; }

# A good configuration: the import path is FBB's, its directory exists and
# the caller may write everything; nothing is written, not even the import
# file.
new_case check-good
args --check --as @USER@
env_fbb_conf
tokens fbb/MSGSIEVE.CFG cwd/fbb.conf
check_config @CWD@/mail.in
fbb_conf @CWD@/mail.in | keep cwd/fbb.conf
expect_exit 0
{
  check_top 'CR LF'
  good_values @CWD@/mail.in
  check_bottom "\"@CWD@/mail.in\" $from_conf"
  printf 'no problems found\n'
} >"$case_dir/expect/stdout"

# Without a configuration file: the fix names the example of the build's
# install (the test builds install to /usr/local).
example_config=/usr/local/share/doc/msgsieve/examples/MSGSIEVE.CFG
new_case check-missing
args --check --as @USER@
env_fbb_conf
expect_exit 1
{
  printf 'FBB directory: @FBB@ (from MSGSIEVE_FBB_DIR)\nconfiguration: @FBB@/MSGSIEVE.CFG (missing)\n'
  for setting in "import setting|import|not compared" "filter directory|fdir|m_filter not checked" \
    "call|callsign|not compared" "sysop|sysop|not compared"; do
    IFS='|' read -r label key unused <<<"$setting"
    printf "FBB's %s: not found (MSGSIEVE_FBB_CONF names @CWD@/fbb.conf: No such file or directory; %s)\n" "$label" "$unused"
  done
  printf "FBB's users: not read (FBB's data directory is not known; recipients not compared with them)\n"
  printf "report run's FBB directory: not known (@CWD@/msgsieve.default: No such file or directory; not compared)\n"
  printf 'user: @USER@ (--as)\n'
  printf 'problem: no configuration file @FBB@/MSGSIEVE.CFG: held messages bring no notice and no alarm, and /REPORT drops the held-mail log; fix: write one (man 5 msgsieve.cfg), starting from the example: cp %s @FBB@/MSGSIEVE.CFG\n' "$example_config"
  printf '1 problem found\n'
} >"$case_dir/expect/stdout"

fix_line_ends='fix: sed -i '"'"'s/\r*$/\r/'"'"' @FBB@/MSGSIEVE.CFG'
no_heldmail='problem: no recipient is marked HELDMAIL: held messages bring no notice; fix: write HELDMAIL on the second line of the sysop'"'"'s group'
no_report='problem: no recipient is marked REPORT: msgsieve /REPORT drops the held-mail records unreported; fix: write REPORT on the third line of the sysop'"'"'s group'
no_import='problem: no import path: hold notices and reports are not written to FBB'"'"'s import file; fix: put the path that fbbgetconf import prints on the second value line'

# LF line ends: the whole file is one line, the BBS call its first six
# characters, and nothing else has a value; the problems that follow from
# that alone are held back.
new_case check-lf-only
args --check --as @USER@
env_fbb_conf
printf '%s\n' QQ0ZZZ mail.in OFF QQ0SYS HELDMAIL REPORT | keep fbb/MSGSIEVE.CFG
fbb_conf /var/ax25/fbb/mail/mail.in | keep cwd/fbb.conf
expect_exit 1
{
  check_top 'LF only'
  printf 'BBS call: "QQ0ZZZ"\nimport path: ""\nalarm: "OFF" (silent)\n'
  printf 'recipient 1: "", notices "" (no), report "" (no)\n'
  check_bottom "\"/var/ax25/fbb/mail/mail.in\" $from_conf"
  printf 'problem: the lines of @FBB@/MSGSIEVE.CFG end in LF alone, so msgsieve reads the whole file as one line (the values are checked once the line ends are right); %s\n' "$fix_line_ends"
  printf '1 problem found\n'
} >"$case_dir/expect/stdout"

# The LF fix run twice: CR CR LF. Every value is followed by an empty line,
# so the values slide: the import path is empty, the alarm is "mail.in", and
# the keywords land in the wrong lines.
new_case check-line-ends-fixed-twice
args --check --as @USER@
env_fbb_conf
printf '%s\r\r\n' '# msgsieve' QQ0ZZZ mail.in OFF QQ0SYS HELDMAIL REPORT | keep fbb/MSGSIEVE.CFG
fbb_conf /var/ax25/fbb/mail/mail.in | keep cwd/fbb.conf
expect_exit 1
{
  check_top 'mixed (7 CR LF, 7 CR alone, 0 LF alone)'
  printf 'BBS call: "QQ0ZZZ"\nimport path: ""\nalarm: "mail.in" (silent)\n'
  printf 'recipient 1: "", notices "OFF" (no), report "" (no)\n'
  printf 'recipient 2: "QQ0SYS", notices "" (no), report "HELDMAIL" (no)\n'
  printf 'recipient 3: "", notices "REPORT" (no), report "" (no)\n'
  check_bottom "\"/var/ax25/fbb/mail/mail.in\" $from_conf"
  printf 'problem: the lines of @FBB@/MSGSIEVE.CFG end in mixed ways, and every line must end in CR LF: a lone LF ends no line, and a CR before CR LF makes an empty line of its own (the values are checked once the line ends are right); %s\n' "$fix_line_ends"
  printf '1 problem found\n'
} >"$case_dir/expect/stdout"

not_fbbs() {  # import path, FBB's
  printf 'problem: the import path "%s" is not FBB'"'"'s import setting "%s", so FBB never reads the notices; fix: put "%s" on the second value line\n' "$1" "$2" "$2"
}

# Import path mistakes: a relative one, one cut at 50, a missing directory,
# the wrong letter case beside FBB's mail.in, another file than FBB's.
new_case check-import-relative
args --check --as @USER@
env_fbb_conf
tokens cwd/fbb.conf
check_config mail.in
fbb_conf @CWD@/mail.in | keep cwd/fbb.conf
expect_exit 1
{
  check_top 'CR LF'
  good_values mail.in
  check_bottom "\"@CWD@/mail.in\" $from_conf"
  printf 'problem: the import path "mail.in" is relative: it is taken from the directory FBB runs the filter in, where FBB does not import from; fix: give the full path that fbbgetconf import prints\n'
  not_fbbs mail.in @CWD@/mail.in
  printf '2 problems found\n'
} >"$case_dir/expect/stdout"

# @CWD@/ is 20 characters, the name 35: the path has 55 and loses the last 5.
long_name=fbb-import-file-with-a-long-name.in
new_case check-import-cut-at-50
args --check --as @USER@
env_fbb_conf
tokens fbb/MSGSIEVE.CFG cwd/fbb.conf
check_config "@CWD@/$long_name"
fbb_conf "@CWD@/$long_name" | keep cwd/fbb.conf
expect_exit 1
{
  check_top 'CR LF'
  good_values "@CWD@/${long_name:0:30}"
  check_bottom "\"@CWD@/$long_name\" $from_conf"
  printf 'problem: the import path "@CWD@/%s" has 55 characters and is cut to its first 50, "@CWD@/%s"; fix: give FBB an import file whose path has at most 50 characters (the import key of fbb.conf) and put that path here\n' "$long_name" "${long_name:0:30}"
  not_fbbs "@CWD@/${long_name:0:30}" "@CWD@/$long_name"
  printf '2 problems found\n'
} >"$case_dir/expect/stdout"

new_case check-import-directory-missing
args --check --as @USER@
env_fbb_conf
tokens fbb/MSGSIEVE.CFG cwd/fbb.conf
check_config @CWD@/mail/mail.in
fbb_conf @CWD@/mail/mail.in | keep cwd/fbb.conf
expect_exit 1
{
  check_top 'CR LF'
  good_values @CWD@/mail/mail.in
  check_bottom "\"@CWD@/mail/mail.in\" $from_conf"
  printf 'problem: the import file'"'"'s directory @CWD@/mail does not exist: held messages end in run-time error 3; fix: correct the import path, or create the directory\n'
  printf '1 problem found\n'
} >"$case_dir/expect/stdout"

new_case check-import-wrong-case
args --check --as @USER@
env_fbb_conf
tokens fbb/MSGSIEVE.CFG cwd/fbb.conf
check_config @CWD@/Mail.In
fbb_conf @CWD@/mail.in | keep cwd/fbb.conf
import_earlier | keep cwd/mail.in
expect_exit 1
{
  check_top 'CR LF'
  good_values @CWD@/Mail.In
  check_bottom "\"@CWD@/mail.in\" $from_conf"
  printf 'problem: the import file @CWD@/Mail.In does not exist, but mail.in does beside it: msgsieve would create Mail.In there, which FBB never reads; fix: spell the file name as mail.in\n'
  not_fbbs @CWD@/Mail.In @CWD@/mail.in
  printf '2 problems found\n'
} >"$case_dir/expect/stdout"

new_case check-import-not-fbbs
args --check --as @USER@
env_fbb_conf
tokens fbb/MSGSIEVE.CFG
check_config @CWD@/mail.in
fbb_conf /var/ax25/fbb/mail/mail.in | keep cwd/fbb.conf
expect_exit 1
{
  check_top 'CR LF'
  good_values @CWD@/mail.in
  check_bottom "\"/var/ax25/fbb/mail/mail.in\" $from_conf"
  not_fbbs @CWD@/mail.in /var/ax25/fbb/mail/mail.in
  printf '1 problem found\n'
} >"$case_dir/expect/stdout"

# Calls: a BBS call with an SSID is cut to 6, a recipient's longer call
# is lost in FBB; and the owner's call built into the program.
new_case check-long-calls
args --check --as @USER@
env_fbb_conf
tokens fbb/MSGSIEVE.CFG cwd/fbb.conf
config QQ0ZZZ-1 @CWD@/mail.in OFF QQ0SYS-15 HELDMAIL REPORT | keep fbb/MSGSIEVE.CFG
fbb_conf @CWD@/mail.in | keep cwd/fbb.conf
expect_exit 1
{
  check_top 'CR LF'
  printf 'BBS call: "QQ0ZZZ"\nimport path: "@CWD@/mail.in"\nalarm: "OFF" (silent)\n'
  printf 'recipient 1: "QQ0SYS-15", notices "HELDMAIL" (yes), report "REPORT" (yes)\n'
  check_bottom "\"@CWD@/mail.in\" $from_conf"
  printf 'problem: the BBS call line "QQ0ZZZ-1" has more than 6 characters and is cut to "QQ0ZZZ"; fix: give the board'"'"'s call alone, at most 6 characters\n'
  printf 'problem: recipient 1'"'"'s call "QQ0SYS-15" has more than 6 characters: FBB discards messages to it; fix: give the call alone, at most 6 characters\n'
  printf '2 problems found\n'
} >"$case_dir/expect/stdout"

new_case check-owner-call
args --check --as @USER@
env_fbb_conf
tokens fbb/MSGSIEVE.CFG cwd/fbb.conf
config QQ0AAA @CWD@/mail.in OFF QQ0SYS HELDMAIL REPORT | keep fbb/MSGSIEVE.CFG
fbb_conf @CWD@/mail.in | keep cwd/fbb.conf
expect_exit 1
{
  check_top 'CR LF'
  printf 'BBS call: "QQ0AAA"\nimport path: "@CWD@/mail.in"\nalarm: "OFF" (silent)\n'
  printf 'recipient 1: "QQ0SYS", notices "HELDMAIL" (yes), report "REPORT" (yes)\n'
  check_bottom "\"@CWD@/mail.in\" $from_conf"
  printf 'problem: the BBS call is QQ0AAA, the owner'"'"'s call built into msgsieve: every summary carries the detail block, and MSGSIEVE.RPT and RLINES.TXT grow without limit; fix: put this board'"'"'s own call on the first value line\n'
  printf 'problem: the BBS call "QQ0AAA" is not FBB'"'"'s call "QQ0ZZZ" (its callsign setting without the route): notices and reports come from a call that is not the board'"'"'s; fix: put "QQ0ZZZ" on the first value line\n'
  printf '2 problems found\n'
} >"$case_dir/expect/stdout"

# Keywords that are meant but not exact ask for nothing.
new_case check-no-heldmail-no-report
args --check --as @USER@
env_fbb_conf
tokens fbb/MSGSIEVE.CFG cwd/fbb.conf
config QQ0ZZZ @CWD@/mail.in OFF QQ0SYS 'heldmail' 'Report ' | keep fbb/MSGSIEVE.CFG
fbb_conf @CWD@/mail.in | keep cwd/fbb.conf
expect_exit 1
{
  check_top 'CR LF'
  printf 'BBS call: "QQ0ZZZ"\nimport path: "@CWD@/mail.in"\nalarm: "OFF" (silent)\n'
  printf 'recipient 1: "QQ0SYS", notices "heldmail" (no), report "Report " (no)\n'
  check_bottom "\"@CWD@/mail.in\" $from_conf"
  printf 'problem: recipient 1'"'"'s notice keyword "heldmail" is not HELDMAIL (upper case, no blanks), so it asks for nothing; fix: write HELDMAIL\n'
  printf 'problem: recipient 1'"'"'s report keyword "Report " is not REPORT (upper case, no blanks), so it asks for nothing; fix: write REPORT\n'
  printf '%s\n' "$no_heldmail" "$no_report" '4 problems found'
} >"$case_dir/expect/stdout"

# The good configuration, checked for a user who may not even reach the
# scratch directory (@ROOT@, mode 700): the FBB directory, the configuration
# and the import file's directory.
new_case check-not-writable-as-nobody
args --check --as nobody
env_fbb_conf
tokens fbb/MSGSIEVE.CFG cwd/fbb.conf
check_config @CWD@/mail.in
fbb_conf @CWD@/mail.in | keep cwd/fbb.conf
expect_exit 1
denied() {  # what, path, effect
  printf 'problem: the user nobody may not %s %s (no search permission on @ROOT@): %s; fix: let nobody write there (chown or chmod), or run FBB and the report as a user that may\n' "$@"
}
{
  check_top 'CR LF'
  good_values @CWD@/mail.in
  check_bottom "\"@CWD@/mail.in\" $from_conf" 'nobody (--as)'
  denied 'create files in the FBB directory' @FBB@ 'a held message ends in run-time error 5'
  denied 'read the configuration' @FBB@/MSGSIEVE.CFG 'every filter run ends in run-time error 5'
  denied 'create files in' @CWD@ "msgsieve creates the import file and FBB's import lock there"
  printf '3 problems found\n'
} >"$case_dir/expect/stdout"

# The mistakes a glance misses: a keyword two edits off beside a right
# group, a typo in a recipient's call that FBB's sysop setting shows, a UTF-8
# byte order mark (the alarm, cut to 10, is the start of the scratch path
# /tmp/mse2e.XXXXXX), and a report run set to another directory.
new_case check-keyword-typo-beside-a-good-group
args --check --as @USER@
env_fbb_conf
tokens fbb/MSGSIEVE.CFG cwd/fbb.conf
config QQ0ZZZ @CWD@/mail.in BEEEP QQ0SYS HELDMAL REPROT QQ1XYZ HELDMAIL none | keep fbb/MSGSIEVE.CFG
fbb_conf @CWD@/mail.in | keep cwd/fbb.conf
expect_exit 1
{
  check_top 'CR LF'
  printf 'BBS call: "QQ0ZZZ"\nimport path: "@CWD@/mail.in"\nalarm: "BEEEP" (silent)\n'
  printf 'recipient 1: "QQ0SYS", notices "HELDMAL" (no), report "REPROT" (no)\n'
  printf 'recipient 2: "QQ1XYZ", notices "HELDMAIL" (yes), report "none" (no)\n'
  check_bottom "\"@CWD@/mail.in\" $from_conf"
  printf 'problem: the alarm "BEEEP" is none of BEEP, CW and OFF (upper case, no blanks), so it is silent; fix: write BEEP, or OFF for none\n'
  printf 'problem: recipient 1'"'"'s notice keyword "HELDMAL" is not HELDMAIL (upper case, no blanks), so it asks for nothing; fix: write HELDMAIL\n'
  printf 'problem: recipient 1'"'"'s report keyword "REPROT" is not REPORT (upper case, no blanks), so it asks for nothing; fix: write REPORT\n'
  printf '%s\n' "$no_report"
  printf 'problem: recipient 2'"'"'s call "QQ1XYZ" is not FBB'"'"'s sysop "QQ0SYS" (FBB'"'"'s users were not read): FBB stores its notices and reports for a call nobody reads; fix: give the sysop'"'"'s call or a user'"'"'s\n'
  printf '5 problems found\n'
} >"$case_dir/expect/stdout"

new_case check-byte-order-mark
args --check --as @USER@
env_fbb_conf
tokens fbb/MSGSIEVE.CFG cwd/fbb.conf
{ printf '\357\273\277'; config QQ0ZZZ @CWD@/mail.in OFF QQ0SYS HELDMAIL REPORT; } | keep fbb/MSGSIEVE.CFG
fbb_conf @CWD@/mail.in | keep cwd/fbb.conf
expect_exit 1
{
  check_top 'CR LF, after a UTF-8 byte order mark'
  printf 'BBS call: "\\xef\\xbb\\xbf# m"\nimport path: "QQ0ZZZ"\nalarm: "/tmp/mse2e" (silent)\n'
  printf 'recipient 1: "OFF", notices "QQ0SYS" (no), report "HELDMAIL" (no)\n'
  printf 'recipient 2: "REPORT", notices "" (no), report "" (no)\n'
  check_bottom "\"@CWD@/mail.in\" $from_conf"
  printf 'problem: @FBB@/MSGSIEVE.CFG begins with a UTF-8 byte order mark (EF BB BF), which msgsieve reads as the first characters of the first line: a comment there is a value, and every later line moves one place (the values are checked once the mark is gone); fix: sed -i '"'"'1s/^\\xEF\\xBB\\xBF//'"'"' @FBB@/MSGSIEVE.CFG\n'
  printf '1 problem found\n'
} >"$case_dir/expect/stdout"

new_case check-report-run-elsewhere
args --check --as @USER@
env_fbb_conf
tokens fbb/MSGSIEVE.CFG cwd/fbb.conf
check_config @CWD@/mail.in
fbb_conf @CWD@/mail.in | keep cwd/fbb.conf
printf '# msgsieve report\nMSGSIEVE_FBB_DIR=/var/lib/ax25/fbb/other\nMSGSIEVE_USER=\n' | keep cwd/msgsieve.default
expect_exit 1
{
  check_top 'CR LF'
  good_values @CWD@/mail.in
  check_bottom "\"@CWD@/mail.in\" $from_conf" | sed 's|^report run.*|report run'"'"'s FBB directory: /var/lib/ax25/fbb/other (MSGSIEVE_FBB_DIR of @CWD@/msgsieve.default)|'
  printf 'problem: the report run'"'"'s FBB directory /var/lib/ax25/fbb/other (MSGSIEVE_FBB_DIR of @CWD@/msgsieve.default) is not the directory checked here, @FBB@: /REPORT reads another held-mail log than the filter runs write; fix: set MSGSIEVE_FBB_DIR=@FBB@ in @CWD@/msgsieve.default\n'
  printf '1 problem found\n'
} >"$case_dir/expect/stdout"

# --- --explain ---------------------------------------------------------------------

# Each message is judged as a filter run would judge it, and nothing in
# either directory changes: no log, no notice, no R:-line log.
explain_case() {  # name, message file, type, from, function writing the message
  new_case "$1"
  args --explain "@MSG@$2" "$3" "$4" ALL
  "$5" | keep "cwd/$2"
}
explain_config() { config QQ0ZZZ mail.in OFF QQ0SYS HELDMAIL REPORT | keep fbb/MSGSIEVE.CFG; }
notice_line='a real run sends: a hold notice to "QQ0SYS" into mail.in'
alarm_line='a real run sounds: nothing (alarm "OFF")'
# The configuration's import path is relative: a real run warns of it.
relative_line='a real run prints on standard error: msgsieve: configuration @FBB@/MSGSIEVE.CFG: import path "mail.in" is relative (msgsieve --check tells more)'

explain_case explain-garbage 012346.mes B QQ9XXX msg_garbage
explain_config
expect_exit 3
cat >"$case_dir/expect/stdout" <<EOF
message: @MSG@012346.mes, type B, from QQ9XXX, to ALL
size: 231 bytes, 2 R: lines, body of 61 characters
R: line 1: BID "4720_QQ9XXX"
R: line 2: BID "4720_QQ9XXX", the same
garbage: 16 of 49 characters (32 %; box drawing and line ends do not count): 10 % or more holds (Garbage)
t-run: none
only line ends: no
one garbage character in a private message: no
7PLUS marker line: none
swapped BID: no
verdict: hold (exit code 3): Garbage
$relative_line
a real run appends to @FBB@/HELDLOG.REP: number "", type "B", 7PLUS " ", size 231, to "ALL", from "QQ9XXX", BID #1 "", BID #2 "", reasons "Garbage"
$notice_line
$alarm_line
a real run prints on standard error: msgsieve: held B QQ9XXX -> ALL, 231 bytes, BID 4720_QQ9XXX: Garbage
EOF

# BIDs A, a (the same once upper-cased) and B; the 7PLUS marker does not
# accept a swapped BID.
explain_case explain-swapped-bid 012348.mes B QQ9ZZZ msg_swap
explain_config
expect_exit 3
cat >"$case_dir/expect/stdout" <<EOF
message: @MSG@012348.mes, type B, from QQ9ZZZ, to ALL
size: 331 bytes, 3 R: lines, body of 97 characters
R: line 1: BID "4712_QQ9ZZZ"
R: line 2: BID "4712_QQ9ZZZ", the same
R: line 3: BID "4712_QQ9YYY", differs from line 1
garbage: 0 of 91 characters (0 %; box drawing and line ends do not count): below the 10 % limit
t-run: none
only line ends: no
one garbage character in a private message: no
7PLUS marker line: " go_7+. 001 of 001 QQLOG.TXT 0000512 1F2E (7PLUS v2.2)", accepts whatever the garbage
swapped BID: R: line 1 "4712_QQ9ZZZ" and R: line 3 "4712_QQ9YYY" differ: holds in every case (BID)
verdict: hold (exit code 3): BID
$relative_line
a real run appends to @FBB@/HELDLOG.REP: number "", type "B", 7PLUS "D", size 331, to "ALL", from "QQ9ZZZ", BID #1 "4712_QQ9ZZZ", BID #2 "4712_QQ9YYY", reasons "BID"
$notice_line
$alarm_line
a real run prints on standard error: msgsieve: held B QQ9ZZZ -> ALL, 331 bytes, BID 4712_QQ9ZZZ: BID
EOF

# Garbage after a 7PLUS marker line: the garbage test holds, the marker
# accepts again.
explain_case explain-7plus 012347.mes B QQ9XXX msg_7plus
explain_config
expect_exit 0
cat >"$case_dir/expect/stdout" <<EOF
message: @MSG@012347.mes, type B, from QQ9XXX, to ALL
size: 194 bytes, 1 R: line, body of 86 characters
R: line 1: BID "4721_QQ9XXX"
garbage: 16 of 74 characters (21 %; box drawing and line ends do not count): 10 % or more holds (Garbage)
t-run: none
only line ends: no
one garbage character in a private message: no
7PLUS marker line: " go_7+. 002 of 003 QQPROG.ZIP 0010240 A5C3 (7PLUS v2.2)", accepts whatever the garbage
swapped BID: no
cleared: the 7PLUS marker accepts the message held for Garbage
verdict: accept (exit code 0); the summary still shows Garbage
$relative_line
a real run writes: no held-mail record and no notice
EOF

# A clean bulletin, explained without any configuration: the warning a real
# run would give is shown.
explain_case explain-clean-no-config 012345.mes B QQ9ZZZ msg_clean
expect_exit 0
cat >"$case_dir/expect/stdout" <<EOF
message: @MSG@012345.mes, type B, from QQ9ZZZ, to ALL
size: 269 bytes, 2 R: lines, body of 97 characters
R: line 1: BID "4711_QQ9ZZZ"
R: line 2: BID "4711_QQ9ZZZ", the same
garbage: 0 of 87 characters (0 %; box drawing and line ends do not count): below the 10 % limit
t-run: none
only line ends: no
one garbage character in a private message: no
7PLUS marker line: none
swapped BID: no
verdict: accept (exit code 0)
a real run prints on standard error: msgsieve: no configuration @FBB@/MSGSIEVE.CFG: held messages bring no notice (msgsieve --check tells more)
a real run writes: no held-mail record and no notice
EOF
