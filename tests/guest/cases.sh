# The guest's test cases (busybox sh, sourced by init). A case is a function case_<name>, run in a
# subshell: it prints what it finds and returns 0 when the case holds. The table says on which
# machine and in which phase (one boot each; scripts/armhf-guest-test boots them in turn) a case runs.
# A new case is a row here and a function below; a new driver is a line in modules.<machine>.
CASES='
# machine phase    case
virt      devices  framebuffer_geometry
virt      devices  input_record_size
virt      devices  camera_adjusts_size
virt      devices  update_screen_on_framebuffer
aspeed    env      env_partitions
aspeed    env      mkenvimage_to_bootenv
aspeed    env      bootenv_and_fw_tools_take_turns
aspeed    env      bootenv_deletes_for_fw_printenv
aspeed    env      leave_env_for_host
aspeed    cut      env_survives_power_cut
aspeed    cut      write_until_power_cut
aspeed    recover  env_survives_power_cut
aspeed    recover  bootenv_writes_after_power_cut
'

run_cases() {  # <machine> <phase>
  passed=0
  failed=0
  rows=$(echo "$CASES" | grep -v '^ *#' | awk -v m="$1" -v p="$2" '$1 == m && $2 == p {print $3}')
  for name in $rows; do
    started=$(uptime_s)
    echo "---- $name"
    if (set -u; "case_$name"); then
      echo "PASS $name ($(elapsed_since "$started") s)"
      passed=$((passed + 1))
    else
      echo "FAIL $name ($(elapsed_since "$started") s)"
      failed=$((failed + 1))
    fi
  done
  echo "$passed passed, $failed failed"
}

uptime_s() { cut -d' ' -f1 /proc/uptime; }
elapsed_since() { awk -v a="$1" -v b="$(uptime_s)" 'BEGIN {printf "%.1f", b - a}'; }

# Asks the host (qemu_host.py) for something; true when it answers "ok".
ask_host() {
  echo "@host $*"
  IFS= read -r answer < /dev/console
  echo "host: $answer"
  [ "$answer" = ok ]
}

send_to_host() {  # <file> <name on the host>
  echo "@host file $2"
  base64 "$1"
  echo "@end"
  IFS= read -r answer < /dev/console
  [ "$answer" = ok ]
}

# Waits up to <seconds> (at least; the guest may be slow) until <file> holds <count> lines with <text>.
wait_for_lines() {  # <file> <text> <count> <seconds>
  waited=0
  while count=$(grep -cF "$2" "$1" 2>/dev/null); [ "${count:-0}" -lt "$3" ]; do
    [ "$waited" -ge $(($4 * 10)) ] && { echo "no $3 lines \"$2\" in $1 after $4 s"; return 1; }
    sleep 0.1
    waited=$((waited + 1))
  done
}

# ---------------------------------------------------------------- devices on the virt board

case_framebuffer_geometry() {
  info=$(/guest/guesttool fb) || { echo "$info"; return 1; }
  echo "$info"
  case $info in *" 800x480 "*" bpp=16 "*|*" 800x480 "*" bpp=32 "*) ;; *) return 1;; esac
}

case_input_record_size() {
  info=$(/guest/guesttool evdev) || { echo "$info"; return 1; }
  echo "$info"
  # armhf: 16-byte records; a key press and its report are two of them, read back as sent
  case $info in "input_event=16 bytes; "*" gave 32 bytes, first record type=1 code=30 value=1") ;; *) return 1;; esac
}

case_camera_adjusts_size() {
  info=$(/guest/guesttool vivid 320 240) || { echo "$info"; return 1; }
  echo "$info"
  case $info in "vivid asked 320x240 got 320x180 "*) ;; *) return 1;; esac
}

# The host's screen dump <dump> equals the picture <expected> on the host. The framebuffer shows
# what was drawn a moment later (the driver copies its damage on a timer): a busy guest may need
# a few tries.
screen_shows() {  # <dump> <expected>
  for try in 1 2 3 4 5; do
    sleep 1
    ask_host screendump "$1" || return 1
    ask_host compare "$1" "$2" && return 0
  done
  return 1
}

# kiosker 7 on the real framebuffer, fed as the updater feeds it; at 45 % and at 100 % the host's
# screen dump must be kiosker's own snapshot, pixel for pixel; at the end kiosker leaves with 0.
# The text console's mode is recorded, not judged. While it stays in text mode its blinking cursor
# draws over the screen at the top left, so the cursor is hidden first: the dumps show what
# kiosker drew.
case_update_screen_on_framebuffer() {
  log=/tmp/kiosker.log
  cd /guest/board || return 1
  echo "before kiosker: $(/guest/guesttool console)"
  printf '\033[?25l' > /dev/tty1
  KIOSKER_SNAPSHOT=/tmp/kiosker.png KIOSKER_FONT=/guest/font.ttc /guest/kiosker 7 > $log 2>&1 &
  kiosker=$!
  sent=0
  shots=0
  verdict=0
  for part in midway near-end end; do
    /guest/guesttool send /tmp/autorun_msg.dat 20 < "/guest/update-$part.dgrams" || { cat $log; return 1; }
    sent=$((sent + $(wc -l < "/guest/update-$part.dgrams")))
    wait_for_lines $log "[QorNotifier::onRead()]" $sent 60 || { cat $log; return 1; }
    [ $part = end ] && break
    echo "while kiosker shows the update: $(/guest/guesttool console)"
    kill -USR1 $kiosker
    shots=$((shots + 1))
    wait_for_lines $log "[Screen] snapshot written" $shots 30 || { cat $log; return 1; }
    send_to_host /tmp/kiosker.png "update-$part-kiosker.png" || return 1
    screen_shows "update-$part-screen.png" "update-$part-kiosker.png" || verdict=1
  done
  waited=0
  while kill -0 $kiosker 2>/dev/null; do
    [ $waited -ge 600 ] && { echo "kiosker still runs 60 s after the end report"; cat $log; return 1; }
    sleep 0.1
    waited=$((waited + 1))
  done
  wait $kiosker
  status=$?
  echo "kiosker ended with status $status; after it: $(/guest/guesttool console)"
  grep -F '[--I]exit app' $log || verdict=1
  [ -e /tmp/autorun_msg.dat ] && { echo "the socket file is still there"; verdict=1; }
  # What the screen shows once kiosker is gone is recorded, not judged.
  sleep 1
  ask_host screendump update-after-screen.png && send_to_host /tmp/kiosker.png update-after-kiosker.png &&
    ask_host compare update-after-screen.png update-after-kiosker.png
  [ $status -eq 0 ] && [ $verdict -eq 0 ]
}

# ---------------------------------------------------------------- boot environment on the SPI-NOR board

# /etc/fw_env.config for the fw tools: the "u-boot env" partitions' character nodes, in table order.
write_fw_env_config() {
  awk -F'[: "]+' '/"u-boot env/ {printf "/dev/%s 0x0 0x10000 0x%s\n", $1, $3}' /proc/mtd > /etc/fw_env.config
}

bootenv_value() {  # <name>: the value bootenv reads, or status 1
  out=$(/guest/bootenv kel_get "$1") || { echo "$out" >&2; return 1; }
  echo "$out" | sed -n 's/.*varval = \(.*\) $/\1/p'
}

expect_bootenv() {  # <name> <value>
  got=$(bootenv_value "$1") || return 1
  [ "$got" = "$2" ] || { echo "bootenv reads $1=\"$got\", not \"$2\""; return 1; }
}

expect_fw_printenv() {  # <name> <value>
  got=$(fw_printenv -n "$1") || { echo "fw_printenv finds no $1"; return 1; }
  [ "$got" = "$2" ] || { echo "fw_printenv reads $1=\"$got\", not \"$2\""; return 1; }
}

bootenv_set() {  # <name> [value words]
  /guest/bootenv kel_set "$@" > /tmp/set.out || { cat /tmp/set.out; return 1; }
}

case_env_partitions() {
  cat /proc/mtd
  [ "$(grep -c '"u-boot env' /proc/mtd)" -eq 2 ] || return 1
  mkdir -p /etc && write_fw_env_config && cat /etc/fw_env.config
}

expect_host_written_env() {  # bootenv reads every variable of env-vars.txt
  verdict=0
  while IFS='=' read -r name value; do
    expect_bootenv "$name" "$value" || verdict=1
  done < /guest/env-vars.txt
  return $verdict
}

# The host wrote copy 1 with mkenvimage from env-vars.txt before the boot (copy 2 is erased flash).
case_mkenvimage_to_bootenv() {
  expect_host_written_env
}

# Each tool reads what the other wrote last; every write moves the active copy to the other side.
case_bootenv_and_fw_tools_take_turns() {
  write_fw_env_config
  for round in 1 2 3; do
    bootenv_set colour "red $round" || return 1
    expect_fw_printenv colour "red $round" || return 1
    fw_setenv colour "blue $round" || return 1
    expect_bootenv colour "blue $round" || return 1
  done
  fw_setenv colour || return 1   # deletes it
  if bootenv_value colour >/dev/null 2>&1; then echo "bootenv still finds colour"; return 1; fi
  expect_bootenv bootdelay 3
}

case_bootenv_deletes_for_fw_printenv() {
  write_fw_env_config
  bootenv_set greeting hello from bootenv || return 1
  expect_fw_printenv greeting "hello from bootenv" || return 1
  bootenv_set greeting || return 1
  # (fw_printenv NAME answers "NAME=" for a missing variable too: the listing tells)
  if fw_printenv | grep '^greeting='; then echo "fw_printenv still lists greeting"; return 1; fi
  expect_fw_printenv bootdelay 3
}

# The host reads this with its own fw_printenv once the guest is off; the power cuts count on.
case_leave_env_for_host() {
  bootenv_set host_check written in the guest && bootenv_set counter 0 &&
    expect_bootenv host_check "written in the guest"
}

# guest.expect=N: the last "@wrote N" that the host saw before it cut the power. The write after it
# may have finished or not: the counter is N or N+1, and the rest of the environment is whole.
case_env_survives_power_cut() {
  expected=${guest_expect:?}
  got=$(bootenv_value counter) || return 1
  echo "counter is $got; the host saw $expected written last"
  [ "$got" = "$expected" ] || [ "$got" = $((expected + 1)) ] || return 1
  expect_host_written_env && expect_bootenv host_check "written in the guest"
}

# Writes the counter on and on; after the third write the host is asked to cut the power
# (guest.cut milliseconds later). The boot ends there: this case reports nothing.
case_write_until_power_cut() {
  counter=$(bootenv_value counter) || return 1
  for step in $(seq 1 1000); do
    counter=$((counter + 1))
    bootenv_set counter $counter || return 1
    echo "@wrote $counter"
    [ "$step" -eq 3 ] && echo "@host kill ${guest_cut:?}"
  done
  echo "the power was not cut"
  return 1
}

case_bootenv_writes_after_power_cut() {
  write_fw_env_config
  bootenv_set counter 1000 && expect_bootenv counter 1000 && expect_fw_printenv counter 1000
}
