# Splits the import text on stdin (CR removed) into whole messages, as
# msgsieve writes them: "SP ..." line, subject, body, "/EX". Prints one line
# per message: "notice ID" for a hold notice (subject matching the regular
# expression in notice) with the recipient of its row, or "report ID..." for
# a report with the recipients of its rows; "broken ..." for anything that is
# not a whole message (naming the read, when read is set).
function broken(why) { print "broken " why " at line " NR (read != "" ? " of read " read : ""); state = 0 }
state == 0 { if ($0 ~ /^SP /) { state = 1 } else { broken("text outside a message") } next }
state == 1 {
  if ($0 ~ notice) { kind = "notice"; id = ""; in_rows = 0; state = 2 }
  else if ($0 == "HELD Mail Report") { kind = "report"; rows = ""; in_rows = 0; state = 2 }
  else broken("unknown subject")
  next
}
state == 2 {
  if ($0 ~ /^SP /) { broken("a message inside a message"); next }
  if ($0 == "/EX") {
    if (kind == "notice") { if (id ~ /^[0-9]+$/) print "notice " id; else broken("notice without its row") }
    else print "report" rows
    state = 0; next
  }
  if (kind == "notice") {
    if (in_rows) { id = substr($0, 18, 6); in_rows = 0 }
    else if ($0 ~ /^====== == ======/ && id == "") in_rows = 1
  }
  if (kind == "report") {
    if ($0 == "==============================================================================") in_rows = 0
    else if (in_rows) rows = rows " " substr($0, 18, 6)
    else if ($0 ~ /^====== == ======/) in_rows = 1
  }
}
END { if (state != 0) broken("a message without its end line") }
