# The guest's test cases (busybox sh, sourced by init). A case is a function case_<name>, run in a
# subshell: it prints what it finds and returns 0 when the case holds. The table says on which
# machine and in which phase (one boot each; scripts/armhf-guest-test boots them in turn) a case runs.
# A new case is a row here and a function below; a new driver is a line in modules.<machine>, or in
# modules.<machine>.<phase> when only that boot may have it.
CASES='
# machine phase    case
virt      devices  framebuffer_geometry
virt      devices  input_record_size
virt      devices  camera_adjusts_size
virt      devices  update_screen_on_framebuffer
virt      devices  interrupt_gives_the_console_back
virt      quicktest  quicktest_touch_answers_a_question
virt      quicktest  quicktest_mouse_test_opens_the_keyboard
virt      quicktest  quicktest_ethernet_without_cable
virt      quicktest  quicktest_camera_on_vivid
virt      quicktest  quicktest_audio_through_loopback
virt      quicktest  quicktest_key_test_and_leds
virt      quicktest  quicktest_mouse_plugged_in
virt      quicktest  quicktest_ethernet_with_cable
virt      quicktest  quicktest_screen_equals_snapshot
virt      quicktest  quicktest_results_on_screen
virt      quicktest  quicktest_power_off_and_end
virt      touch    touch_type_b
virt      touch    touch_single
virt      package  package_configures_without_dpkg
virt      package  boot_starts_the_quick_test
virt      package  quick_test_starts_again_after_a_crash
virt      package  init_script_stops_it
virt      package  kiosker_msg_drives_the_update_screen_to_its_end
virt      fb16     fb16_framebuffer_and_radios
virt      fb16     wifi_scan_without_access_point
virt      fb16     fb16_camera_picture
virt      fb16     fb16_camera_question
virt      fb16     fb16_lcd_bands_equal_snapshot
virt      fb16     wifi_scan_finds_the_access_point
virt      fb16     fb16_screen_equals_snapshot
virt      storage  storage_without_flash_partitions_or_usb_disk
virt      storage  storage_nand_with_mtdblock
virt      storage  storage_usb_disk_plugged_in
virt      storage  storage_usb_disk_pulled_out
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
  # What the programs and helpers wrote, for a look on the host (build-armhf/guest/).
  for log in /tmp/*.log; do
    [ -f "$log" ] && send_to_host "$log" "$1-$2-$(basename "$log")"
  done
  echo "$passed passed, $failed failed"
}

uptime_s() { cut -d' ' -f1 /proc/uptime; }
elapsed_since() { awk -v a="$1" -v b="$(uptime_s)" 'BEGIN {printf "%.1f", b - a}'; }

# Asks the host (qemu_host.py) for something; true when it answers "ok" (and what was asked for,
# which is left in $answer).
ask_host() {
  echo "@host $*"
  IFS= read -r answer < /dev/console
  echo "host: $answer"
  case $answer in ok|"ok "*) ;; *) return 1;; esac
}

send_to_host() {  # <file> <name on the host>
  echo "@host file $2"
  base64 "$1"
  echo "@end"
  IFS= read -r answer < /dev/console
  [ "$answer" = ok ]
}

# Waits up to <seconds> (at least; the guest may be slow) until <file> holds <count> lines with <text>
# (an empty text: any lines).
wait_for_lines() {  # <file> <text> <count> <seconds>
  waited=0
  while count=$(grep -cF -- "$2" "$1" 2>/dev/null); [ "${count:-0}" -lt "$3" ]; do
    [ "$waited" -ge $(($4 * 10)) ] && { echo "no $3 lines \"$2\" in $1 after $4 s"; return 1; }
    sleep 0.1
    waited=$((waited + 1))
  done
}

# Waits up to <seconds> until the process <pid> has ended.
wait_until_gone() {  # <pid> <seconds>
  waited=0
  while kill -0 "$1" 2>/dev/null; do
    [ $waited -ge $(($2 * 10)) ] && { echo "process $1 still runs after $2 s"; return 1; }
    sleep 0.1
    waited=$((waited + 1))
  done
}

expect_console() {  # <mode>: the text console is in that mode (text or graphics)
  mode=$(/guest/guesttool console)
  echo "$mode"
  [ "$mode" = "console mode $1" ]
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
# screen dump must be kiosker's own snapshot, pixel for pixel; at the end kiosker leaves with 0. The
# text console is in graphics mode while kiosker shows the update (its blinking cursor would draw
# over the screen) and in text mode again once it has gone.
case_update_screen_on_framebuffer() {
  log=/tmp/kiosker.log
  cd /guest/board || return 1
  expect_console text || return 1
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
    expect_console graphics || verdict=1
    kill -USR1 $kiosker
    shots=$((shots + 1))
    wait_for_lines $log "[Screen] snapshot written" $shots 30 || { cat $log; return 1; }
    send_to_host /tmp/kiosker.png "update-$part-kiosker.png" || return 1
    screen_shows "update-$part-screen.png" "update-$part-kiosker.png" || verdict=1
  done
  wait_until_gone $kiosker 60 || { cat $log; return 1; }
  wait $kiosker
  status=$?
  echo "kiosker ended with status $status"
  expect_console text || verdict=1
  grep -F '[--I]exit app' $log || verdict=1
  [ -e /tmp/autorun_msg.dat ] && { echo "the socket file is still there"; verdict=1; }
  # What the screen shows once kiosker is gone is recorded, not judged.
  sleep 1
  ask_host screendump update-after-screen.png && send_to_host /tmp/kiosker.png update-after-kiosker.png &&
    ask_host compare update-after-screen.png update-after-kiosker.png
  [ $status -eq 0 ] && [ $verdict -eq 0 ]
}

# ^C on kiosker: the loop ends, the console is given back in text mode, the status says SIGINT.
case_interrupt_gives_the_console_back() {
  log=/tmp/interrupted.log
  cd /guest/board || return 1
  KIOSKER_FONT=/guest/font.ttc /guest/kiosker 7 > $log 2>&1 &
  kiosker=$!
  wait_for_lines $log "[--I] receive startup type=7" 1 60 || { cat $log; return 1; }
  expect_console graphics || return 1
  kill -INT $kiosker
  wait_until_gone $kiosker 30 || return 1
  wait $kiosker
  status=$?
  cat $log | tail -2
  echo "kiosker ended with status $status"
  grep -qF "[GuiRT] signal 2: the program ends" $log && expect_console text && [ $status -eq 130 ]
}

# ---------------------------------------------------------------- the quick test on the virt board's devices

# kiosker 6 runs through these cases in turn, the table's order, as an operator takes it through
# the quick test: the five demonstration items, then the mouse, Ethernet, camera, audio and key
# tests of /guest/quicktest/config.ini. Its output is $qt_log; the operator's keyboard, mouse and
# touch screen are uinput devices (guesttool devices); the flash driver's boot variables come from
# /dev/mtd0 served by guesttool flashenv; the sound card's other end is guesttool loopback.
qt_log=/tmp/quicktest.log
qt_pid=/tmp/quicktest.pid
qt_status=/tmp/quicktest.status   # kiosker 6's exit status once it has ended
window=0xd8110000   # the camera's register window: guest memory that the kernel leaves alone (mem=)

# Runs <command> on the input devices and prints their answer; true when it was done.
device() {
  answered=$(grep -c '^done \|^failed ' /tmp/devices.log)
  echo "$*" > /tmp/devices.fifo
  waited=0
  while [ "$(grep -c '^done \|^failed ' /tmp/devices.log)" -le "$answered" ]; do
    [ $waited -ge 300 ] && { echo "the input devices did not answer \"$*\" in 30 s"; return 1; }
    sleep 0.1
    waited=$((waited + 1))
  done
  answer=$(grep '^done \|^failed ' /tmp/devices.log | tail -1)
  echo "devices: $answer"
  case $answer in "done $*"*) ;; *) return 1;; esac
}

press() {  # <key code>...: each key down and up on the keyboard, a moment apart
  for code in "$@"; do device press "$code" || return 1; sleep 0.3; done
}

# The question box: "否" has the focus; the left arrow moves it to "是", Enter clicks.
answer_yes_with_keys() {
  press 105 28   # KEY_LEFT, KEY_ENTER
}

quicktest_alive() {
  kill -0 "$(cat $qt_pid)" 2>/dev/null || { echo "kiosker 6 is not running"; tail -20 $qt_log; return 1; }
}

# Waits until kiosker 6 has started its <n>th run of an item ("auto run <n>").
wait_for_run() {  # <n> <seconds>
  wait_for_lines $qt_log "auto run $1 " 1 "$2" || { tail -20 $qt_log; return 1; }
}

# The quick test's text colour that prevails in a rectangle of a screen dump on the host, in
# $colour: green (passed), red (failed), grey (untested) or none.
text_colour() {  # <dump> <left> <top> <right> <bottom>
  ask_host colours "$@" || return 1
  set -- $answer   # ok green G red R grey D
  colour=green; most=$3
  [ "$5" -gt "$most" ] && { colour=red; most=$5; }
  [ "$7" -gt "$most" ] && { colour=grey; most=$7; }
  [ "$most" -gt 0 ] || colour=none
}

row_colour() {  # <dump> <row on the screen, 0 the top one>: the colour of that row's name
  text_colour "$1" 12 $((78 + 42 * $2)) 308 $((120 + 42 * $2))
}

expect_printed() {  # <text> [count]: kiosker 6 printed <text> (<count> times at least)
  grep -F -- "$1" $qt_log | tail -1
  [ "$(grep -cF -- "$1" $qt_log)" -ge "${2:-1}" ] || { echo "kiosker 6 did not print \"$1\"${2:+ $2 times}"; return 1; }
}

case_quicktest_touch_answers_a_question() {
  mkfifo /tmp/devices.fifo
  /guest/guesttool devices /tmp/devices.fifo /tmp/devices.log > /tmp/devices.out 2>&1 &
  wait_for_lines /tmp/devices.log ready 1 30 || { cat /tmp/devices.out; return 1; }
  /guest/guesttool flashenv /guest/flash-vars.txt /tmp/flashenv.log > /tmp/flashenv.out 2>&1 &
  wait_for_lines /tmp/flashenv.log "ready /dev/mtd0" 1 30 || { cat /tmp/flashenv.out; return 1; }
  # The camera test's picture, as the host will see it, and its register window before the test.
  /guest/guesttool vividframe /tmp/vivid.yuyv && send_to_host /tmp/vivid.yuyv vivid-frame.yuyv || return 1
  /guest/guesttool poke $((window + 0x20)) 40 && /guest/guesttool poke $((window + 0x24)) ff &&
    /guest/guesttool poke $((window + 0x510)) aa || return 1
  # The sound card's other end listens and speaks from now on.
  /guest/guesttool loopback /tmp/loudspeaker.raw 900 > /tmp/loopback.out 2>&1 &
  echo $! > /tmp/loopback.pid
  ask_host link nic0 down || return 1
  # The touch screen is looked for at the start; the keyboard waits for the mouse test's scan.
  device plug touch && device plug keyboard || return 1
  cat /proc/bus/input/devices
  expect_console text || return 1

  cd /guest/quicktest || return 1
  (
    KIOSKER_SNAPSHOT=/tmp/quicktest.png KIOSKER_FONT=/guest/font.ttc /guest/kiosker 6 > $qt_log 2>&1 &
    echo $! > $qt_pid
    wait $!
    echo $? > $qt_status
  ) &
  wait_for_lines $qt_pid "" 1 10 || return 1
  wait_for_lines $qt_log "Two TouchScreen event." 1 60 || { cat $qt_log; return 1; }
  expect_printed "Two TouchScreen event." || return 1
  # The third demonstration item asks; a tap on "是" answers, and the run goes on.
  wait_for_run 3 60 || return 1
  for try in 1 2 3; do
    sleep 2
    device tap 348 288 || return 1
    wait_for_lines $qt_log "auto run 4 " 1 10 && break
  done
  wait_for_run 4 1 && expect_console graphics
}

case_quicktest_mouse_test_opens_the_keyboard() {
  quicktest_alive && wait_for_run 6 60 || return 1
  wait_for_lines $qt_log "[Linux Event] is pointer mouse?" 1 30 || return 1
  expect_printed "[Linux Event] name: [guest keyboard]" && expect_printed "[--I] mouse set UNKNOW " || return 1
  if grep -F "mouse set TEST_PASS" $qt_log; then echo "no mouse, yet the mouse test passed"; return 1; fi
  # The scan sets Num Lock on; the keyboard's LED follows.
  wait_for_lines /tmp/devices.log "led 0 1" 1 10 && grep '^led' /tmp/devices.log
}

case_quicktest_ethernet_without_cable() {
  quicktest_alive && wait_for_run 8 120 || return 1
  # The link probe found no cable: no DHCP client was started, and the PHY answered.
  if grep -E '^udhcpc|^(socket|ioctl) error' $qt_log; then return 1; fi
}

# Waits up to 60 s until kiosker <pid> has the camera's node open.
wait_for_camera() {  # <pid>
  waited=0
  until ls -l /proc/$1/fd 2>/dev/null | grep -q /dev/video0; do
    [ $waited -ge 600 ] && { echo "kiosker did not open /dev/video0 in 60 s"; return 1; }
    sleep 0.1
    waited=$((waited + 1))
  done
}

case_quicktest_camera_on_vivid() {
  quicktest_alive || return 1
  wait_for_camera "$(cat $qt_pid)" || return 1
  # One frame a second: the picture is on the screen for ten seconds.
  verdict=1
  for try in 1 2 3 4 5 6; do
    sleep 1
    ask_host screendump camera-screen.png || break
    ask_host camera camera-screen.png vivid-frame.yuyv 320 180 360 40 && { verdict=0; break; }
  done
  grep . /tmp/flashenv.log
  grep -qx 'get camera_chip -> gc0308.*' /tmp/flashenv.log || { echo "camera_chip was not read"; verdict=1; }
  grep -q '^get camera_up -> ' /tmp/flashenv.log || { echo "camera_up was not read"; verdict=1; }
  # camera_up: 0x10=0x5a,0x20|0x81,0x24&~0x0f,0x510=0x01 (the last one is beyond the window)
  registers=$(for offset in 0x10 0x20 0x24 0x510; do /guest/guesttool peek $((window + offset)) 1; done | tr '\n' ' ')
  echo "registers 0x10 0x20 0x24 0x510 after the test: $registers"
  [ "$registers" = "5a c1 f0 aa " ] || verdict=1
  # Ten frames make a question for the operator; the last one stays on the screen around its box.
  asked=1
  for try in 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15; do
    sleep 1
    ask_host screendump camera-question.png || break
    ask_host camera-question camera-question.png vivid-frame.yuyv 320 180 360 40 && { asked=0; break; }
  done
  [ $asked -eq 0 ] || { echo "no question with the camera's picture around it"; verdict=1; }
  wait_for_run 9 1 >/dev/null 2>&1 && { echo "the camera test asked nothing"; return 1; }
  answer_yes_with_keys && wait_for_run 9 30 && return $verdict
}

case_quicktest_audio_through_loopback() {
  quicktest_alive || return 1
  # The tone, three seconds of recording, 36 seconds of playback (each sample twelve times).
  for step in "beep to start rec" "start rec" "end rec" "write done"; do
    wait_for_lines $qt_log "$step" 1 300 || { tail $qt_log; return 1; }
    echo "$(uptime_s) s: $step"
  done
  expect_printed "is not ac97" && expect_printed "Support 8 KHz , Actual Speed : 8000 " || return 1
  sleep 2
  answer_yes_with_keys && wait_for_run 10 30 || return 1
  kill -TERM "$(cat /tmp/loopback.pid)"
  wait_for_lines /tmp/loopback.out "loopback: captured" 1 30
  cat /tmp/loopback.out
  [ "$(wc -c < /test.wav)" -eq 48000 ] || { ls -l /test.wav; return 1; }
  # What was played into the microphone is the recording; the recording is what was played back.
  recorded=$(/guest/guesttool countingrun /test.wav)
  echo "the microphone: $recorded"
  played=$(/guest/guesttool repeatedrun /tmp/loudspeaker.raw 12 /test.wav)
  echo "the loudspeaker: $played"
  [ "${recorded%% *}" -ge 12000 ] && [ "${played%% *}" -ge 12000 ]
}

case_quicktest_key_test_and_leds() {
  quicktest_alive || return 1
  sleep 1
  # "请在5秒内输入Menu键", then Back, VOL+ and VOL-.
  press 139 158 115 114 || return 1   # KEY_MENU KEY_BACK KEY_VOLUMEUP KEY_VOLUMEDOWN
  # Caps Lock's LED is written on each press.
  press 58 && wait_for_lines /tmp/devices.log "led 1 1" 1 10 || return 1
  press 58 && wait_for_lines /tmp/devices.log "led 1 0" 1 10 || return 1
  grep '^led' /tmp/devices.log
}

case_quicktest_mouse_plugged_in() {
  quicktest_alive || return 1
  passes=$(grep -cF "[--I] mouse set TEST_PASS " $qt_log)
  unknown=$(grep -cF "[--I] mouse set UNKNOW " $qt_log)
  device plug mouse || return 1
  # The uevent of the mouse's node ("mouse" in its path) makes kiosker scan the devices again.
  wait_for_lines $qt_log "[--I] mouse set TEST_PASS " $((passes + 1)) 60 || { tail -20 $qt_log; return 1; }
  expect_printed "input changed." && expect_printed "eventInit Success" || return 1
  # The pointer starts in the middle of the screen; the mouse takes it to "下一项" and clicks: the
  # first row runs, and the list, repainted, shows its first page with "鼠标" passed.
  runs=$(grep -c '^auto run ' $qt_log)
  device move 130 200 && device click || return 1
  wait_for_run $((runs + 1)) 30 || return 1
  sleep 2
  ask_host screendump mouse-screen.png && row_colour mouse-screen.png 5 || return 1
  echo "鼠标: $colour"
  [ $colour = green ] || return 1
  # Pulled out: the rescan finds no mouse, and the pass stands, on the screen as in the record.
  device unplug mouse || return 1
  wait_for_lines $qt_log "[--I] mouse set UNKNOW " $((unknown + 1)) 60
}

# Taps (x, y) on the guest's touch screen until <file> holds <count> lines with <text>. (On a busy
# machine the loop can see the press and the release too far apart for a tap: tap again, at most
# three times.)
tap_until() {  # <x> <y> <file> <text> <count>
  for try in 1 2 3; do
    device tap "$1" "$2" || return 1
    wait_for_lines "$3" "$4" "$5" 10 && return 0
    sleep 2
  done
  return 1
}

# Taps (x, y) until <log> shows the next item's run; $runs is then that run's number.
tap_until_next_run() {  # <log> <x> <y>
  runs=$(($(grep -c '^auto run ' "$1") + 1))
  tap_until "$2" "$3" "$1" "auto run $runs " 1
}

case_quicktest_ethernet_with_cable() {
  quicktest_alive && ask_host link nic0 up || return 1
  sleep 2
  # The list shows rows 0 to 6: a tap on the seventh, "以太网", runs the Ethernet test again.
  tap_until_next_run $qt_log 160 351
  wait_for_run $runs 1 || return 1
  wait_for_lines $qt_log "lease of 10.0.2.15 obtained" 1 60 || { tail $qt_log; return 1; }
  # udhcpc reports the lease before its script puts the address on the interface.
  waited=0
  until ifconfig eth0 | grep 'inet addr:10.0.2.15 '; do
    [ $waited -ge 100 ] && { ifconfig eth0; return 1; }
    sleep 0.1
    waited=$((waited + 1))
  done
}

case_quicktest_screen_equals_snapshot() {
  quicktest_alive || return 1
  sleep 2
  kill -USR1 "$(cat $qt_pid)"
  wait_for_lines $qt_log "[Screen] snapshot written" 1 30 || return 1
  send_to_host /tmp/quicktest.png quicktest-kiosker.png && screen_shows quicktest-screen.png quicktest-kiosker.png
}

# What the run left of each item, in the colours of the names on the host's screen dump (the list
# shows rows 3 to 9 after the Ethernet test), and the verdict.
case_quicktest_results_on_screen() {
  verdict=0
  row=0
  for expected in green red green green green green green; do   # test3 test4 鼠标 以太网 照相机 音频 按键
    row_colour quicktest-screen.png $row || return 1
    echo "row $((row + 3)): $colour"
    [ "$colour" = "$expected" ] || verdict=1
    row=$((row + 1))
  done
  text_colour quicktest-screen.png 320 0 800 70 || return 1
  echo "the verdict: $colour"
  [ "$colour" = red ] && return $verdict
}

# The power-off button, then what the device's init does next: SIGTERM to every program. kiosker
# ends its loop and gives the console back in text mode (killed outright, it left it in graphics
# mode: the console stayed dark).
case_quicktest_power_off_and_end() {
  quicktest_alive || return 1
  device tap 710 440 || return 1
  wait_for_lines /tmp/poweroff.log "power-off was asked" 1 30 || return 1
  expect_console graphics || return 1
  kill -TERM "$(cat $qt_pid)"
  wait_for_lines $qt_status "" 1 30 || return 1
  device quit
  tail -3 $qt_log
  echo "kiosker 6 ended with status $(cat $qt_status)"
  expect_printed "[GuiRT] signal 15: the program ends" && expect_console text && [ "$(cat $qt_status)" -eq 143 ]
}

# ---------------------------------------------------------------- the root made from the armhf package

# The root holds the armhf package unpacked as dpkg unpacks it, its control files in /guest/package
# and the board's config.ini in /etc/kiosker; init started /etc/init.d/kiosker at boot, as the
# device's rc does, with the package's /etc/default/kiosker: the quick test.
pkg_log=/var/log/kiosker.log
pkg_state=/var/lib/kiosker

# The pid of the one kiosker that runs; empty when none does.
kiosker_pid() { pidof kiosker; }

case_package_configures_without_dpkg() {
  # What dpkg runs after the unpack; the root has neither update-rc.d nor systemd.
  sh /guest/package/postinst configure
}

# Each start of the quick test opens a run in the results record of its working directory.
pkg_record=$pkg_state/quicktest-results.jsonl

case_boot_starts_the_quick_test() {
  wait_for_lines $pkg_record '{"event":"run"' 1 120 || { cat $pkg_log; return 1; }
  ls -l $pkg_state
  [ "$(readlink $pkg_state/config.ini)" = /etc/kiosker/config.ini ] && [ "$(readlink $pkg_state/res)" = /usr/share/kiosker/res ] ||
    { echo "the working directory is not prepared"; return 1; }
  # The Ethernet test gets its lease from qemu's network and the run passes; the record is kept in
  # the writable working directory.
  wait_for_lines $pkg_record '"verdict":"passed"' 1 120 || { tail -20 $pkg_log; return 1; }
  sleep 2
  ask_host screendump package-quicktest-screen.png || return 1
  row_colour package-quicktest-screen.png 0 || return 1
  echo "row 0 (以太网): $colour"
  [ "$colour" = green ] || return 1
  text_colour package-quicktest-screen.png 320 0 800 70 || return 1
  echo "the verdict: $colour"
  [ "$colour" = green ]
}

case_quick_test_starts_again_after_a_crash() {
  first=$(kiosker_pid)
  [ -n "$first" ] || { echo "no kiosker runs"; return 1; }
  kill -KILL "$first"
  wait_for_lines $pkg_log "kiosker-run: kiosker ended with status 137; the quick test starts again in 1 s" 1 30 || return 1
  wait_for_lines $pkg_record '{"event":"run"' 2 120 || { tail -20 $pkg_log; return 1; }
  second=$(kiosker_pid)
  echo "kiosker $first was killed, kiosker $second runs"
  [ -n "$second" ] && [ "$second" != "$first" ]
}

case_init_script_stops_it() {
  /etc/init.d/kiosker status || return 1
  /etc/init.d/kiosker stop || return 1
  [ -z "$(kiosker_pid)" ] || { echo "kiosker still runs"; return 1; }
  /etc/init.d/kiosker status
  status=$?
  # The console's mode is recorded, not judged: kiosker gives back the mode it found, and it found
  # the one that the killed kiosker left.
  /guest/guesttool console
  [ $status -eq 3 ] && grep -F "[GuiRT] signal 15: the program ends" $pkg_log
}

# An updater written in shell: the reports go out with kiosker-msg, in UTF-8 as the script holds
# them, and the update screen that the init script started ends with the last one, for good.
case_kiosker_msg_drives_the_update_screen_to_its_end() {
  sed -i 's/^KIOSKER_STARTUP_TYPE=.*/KIOSKER_STARTUP_TYPE=7/' /etc/default/kiosker
  /etc/init.d/kiosker start || return 1
  wait_for_lines $pkg_log "UpdateWnd::create()" 1 120 || { cat $pkg_log; return 1; }
  kiosker-msg 2 "系统升级 V2.3.1" && kiosker-msg 5 "正在写入系统分区" && kiosker-msg 3 0 || return 1
  for step in 1 2 3 4; do
    kiosker-msg 1 "写入 rootfs 分区 $((step * 16))/64 MB" && kiosker-msg 3 $((step * 25)) || return 1
  done
  wait_for_lines $pkg_log "[QorNotifier::onRead()] 3@100" 1 60 || { tail $pkg_log; return 1; }
  sleep 1
  ask_host screendump package-update-screen.png || return 1
  kiosker-msg 1 "升级完成" && kiosker-msg 4 "" || return 1
  wait_for_lines $pkg_log "[--I]exit app" 1 60 || { tail $pkg_log; return 1; }
  waited=0
  while /etc/init.d/kiosker status >/dev/null; do
    [ $waited -ge 300 ] && { echo "the run script did not end with the update screen"; return 1; }
    sleep 0.1
    waited=$((waited + 1))
  done
  tail -3 $pkg_log
  grep -F "starts again" $pkg_log && return 1
  /guest/guesttool console
  [ ! -e /tmp/autorun_msg.dat ] && ! kiosker-msg 1 "too late" 2>&1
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

# ---------------------------------------------------------------- touch screens of other protocols

# kiosker 6 on a uinput touch screen of type B (slots) and of single touch in turn, with the touch
# driver's calibration node served from user space (guesttool touchdriver): the calibration
# completes, a tap chooses a row, a drag scrolls the list, and after kiosker was stopped while the
# finger moved and lifted (the kernel's buffer overflowed: a real SYN_DROPPED) the pointer is free:
# the next tap chooses a row again. /guest/touch/config.ini lists more items than fit the page.
touch_log=/tmp/touch.log
touch_pid=/tmp/touch.pid

touch_devices_up() {
  [ -p /tmp/devices.fifo ] && return 0
  mkfifo /tmp/devices.fifo
  /guest/guesttool devices /tmp/devices.fifo /tmp/devices.log > /tmp/devices.out 2>&1 &
  wait_for_lines /tmp/devices.log ready 1 30 || { cat /tmp/devices.out; return 1; }
  /guest/guesttool touchdriver /tmp/touchdriver.log > /tmp/touchdriver.out 2>&1 &
  wait_for_lines /tmp/touchdriver.log "ready /dev/ts_lumo" 1 30 || { cat /tmp/touchdriver.out; return 1; }
}

# Taps on <screen> until kiosker has started its <n>th run ("auto run <n>").
tap_until_run() {  # <screen> <x> <y> <n>
  for try in 1 2 3; do
    device tapon "$1" "$2" "$3" || return 1
    wait_for_lines $touch_log "auto run $4 " 1 10 && return 0
  done
  tail -5 $touch_log
  return 1
}

touch_screen_case() {  # <screen>
  screen=$1
  touch_devices_up && device plug "$screen" || return 1
  : > $touch_log
  cd /guest/touch || return 1
  KIOSKER_FONT=/guest/font.ttc /guest/kiosker 6 > $touch_log 2>&1 &
  echo $! > $touch_pid
  wait_for_lines $touch_log "Two TouchScreen event." 1 60 || { cat $touch_log; return 1; }
  # The third demonstration item asks: "是".
  wait_for_lines $touch_log "auto run 3 " 1 60 || return 1
  sleep 2
  tap_until_run "$screen" 348 288 4 || return 1
  # The calibration, the ninth item: the five targets, each touched as the cross shows it.
  wait_for_lines $touch_log "CAL_START" 1 120 || { tail $touch_log; return 1; }
  for target in "50 50" "750 50" "750 430" "50 430" "400 240"; do
    sleep 1.5
    device tapon "$screen" $target || return 1
  done
  wait_for_lines $touch_log "CAL_DONE" 1 30 || { tail -20 $touch_log; cat /tmp/touchdriver.log; return 1; }
  grep '^done ' /tmp/touchdriver.log | tail -1
  # The drawing check ends by itself; then the last item, and the run is over.
  wait_for_lines $touch_log "auto run 10 " 1 60 || return 1
  sleep 3
  # A tap on the list's second row runs it.
  tap_until_run "$screen" 150 140 11 || return 1
  sleep 2
  # A drag scrolls the list: its scrollbar's thumb moves, down the strip for a drag up the list and
  # up it for a drag down (the list may show its last page already).
  ask_host screendump "touch-$screen-before.png" && ask_host thumb "touch-$screen-before.png" || return 1
  before=${answer#ok }
  if [ "$before" -gt 70 ]; then device drag "$screen" 150 110 150 330; else device drag "$screen" 150 330 150 110; fi || return 1
  sleep 3
  ask_host screendump "touch-$screen-after.png" && ask_host thumb "touch-$screen-after.png" || return 1
  after=${answer#ok }
  echo "the thumb's top: $before before the drag, $after after"
  [ "$after" -ne "$before" ] || { echo "the drag did not scroll the list"; return 1; }
  # The finger down, then kiosker stopped while it moves and lifts: the kernel's buffer overflows,
  # and the lift is read back. The pointer is free: the next tap chooses a row.
  runs=$(grep -c '^auto run ' $touch_log)
  device down "$screen" 150 200 || return 1
  sleep 2
  kill -STOP "$(cat $touch_pid)"
  device flood "$screen" 150 200 400 || return 1
  kill -CONT "$(cat $touch_pid)"
  wait_for_lines $touch_log "the kernel dropped records; the device's state is read back" 1 20 || return 1
  sleep 2
  tap_until_run "$screen" 150 140 $((runs + 1)) || return 1
  kill -TERM "$(cat $touch_pid)"
  wait_until_gone "$(cat $touch_pid)" 30 && device unplug "$screen"
}

case_touch_type_b() { touch_screen_case touch-b; }
case_touch_single() { touch_screen_case touch-single; }

# ---------------------------------------------------------------- a 16-bit framebuffer and WiFi

# kiosker 6 in /guest/fb16 on vivid's framebuffer (the overlay's, 16 bits per pixel, set to RGB565)
# as its /dev/fb0 under a device root of its own, where every other node is the guest's. The screen
# is read back from the framebuffer's memory (guesttool fbgrab) and turned into a picture on the host.
# The WiFi test scans "ra0", one of two simulated radios, with Debian's iwlist; the other radio is
# the access point that hostapd runs, first down, then up.
fb16_root=/tmp/fb16root
fb16_log=/tmp/fb16.log
fb16_pid=/tmp/fb16.pid
fb16_record=$fb16_root/data/quicktest-results.jsonl
fb16_listing=$fb16_root/data/wifi_aplist

# The 16-bit screen as the host's picture <name>.png, read from the framebuffer's memory.
fb16_screen() {  # <name>
  /guest/guesttool fbgrab "$fb16_root/dev/fb0" /tmp/fb16.raw > /tmp/fbgrab.out || { cat /tmp/fbgrab.out; return 1; }
  gzip -c /tmp/fb16.raw > /tmp/fb16.raw.gz && send_to_host /tmp/fb16.raw.gz "$1.rgb565.gz" &&
    ask_host rgb565 "$1.rgb565.gz" $fb16_width $fb16_height "$1.png"
}

# kiosker's snapshot and the screen read back at once equal; a screen in change may need a few tries.
fb16_screen_is_snapshot() {  # <name>
  for try in 1 2 3 4 5; do
    kill -USR1 "$(cat $fb16_pid)"
    shots=$((shots + 1))
    wait_for_lines $fb16_log "[Screen] snapshot written" $shots 30 || return 1
    fb16_screen "$1-screen" && send_to_host /tmp/fb16.png "$1-kiosker.png" || return 1
    ask_host compare "$1-screen.png" "$1-kiosker.png" && return 0
    sleep 1
  done
  return 1
}

# The <n>th result line of the item <key> in the record, once it is there (in $line).
fb16_result() {  # <key> <n> <seconds>
  waited=0
  while line=$(grep -F '"event":"result"' $fb16_record 2>/dev/null | grep -F "\"key\":\"$1\"" | sed -n "$2p")
        [ -z "$line" ]; do
    [ "$waited" -ge $(($3 * 10)) ] && { echo "no result $2 of $1 in $fb16_record after $3 s"; tail -5 $fb16_log; return 1; }
    sleep 0.1
    waited=$((waited + 1))
  done
  echo "$line"
}

case_fb16_framebuffer_and_radios() {
  # vivid again, with the overlay's framebuffer (it comes with a video output) beside the webcam.
  rmmod vivid && modprobe vivid n_devs=1 node_types=0x10101 num_inputs=1 input_types=0x0 num_outputs=1 output_types=0x0 ||
    return 1
  fb=$(ls /sys/class/graphics | grep -x 'fb[1-9]' | head -1)
  [ -n "$fb" ] || { echo "vivid made no framebuffer"; ls /sys/class/graphics; return 1; }
  echo "vivid's framebuffer: /dev/$fb, $(cat /sys/class/graphics/$fb/name)"
  /guest/guesttool fb "/dev/$fb"
  info=$(/guest/guesttool fb16 "/dev/$fb") || { echo "$info"; return 1; }
  echo "$info"
  case $info in *" bpp=16 "*" red=11/5 green=5/6 blue=0/5 "*) ;; *) return 1;; esac
  mkdir -p $fb16_root/dev $fb16_root/data $fb16_root/tmp
  for node in /dev/*; do [ "$node" = /dev/fb0 ] || ln -s "$node" "$fb16_root$node"; done
  ln -s "/dev/$fb" $fb16_root/dev/fb0
  ln -s /proc $fb16_root/proc
  ln -s /sys $fb16_root/sys
  # The camera test's picture from the new driver, as the host will compare it.
  /guest/guesttool vividframe /tmp/fb16-vivid.yuyv && send_to_host /tmp/fb16-vivid.yuyv fb16-vivid-frame.yuyv || return 1
  # The radios: wlan0 for the access point, wlan1 the tablet's.
  ip link set wlan1 name ra0 || { ip link; return 1; }
  printf 'interface=wlan0\ndriver=nl80211\nssid=kiosker-guest-ap\nhw_mode=g\nchannel=6\n' > /tmp/hostapd.conf
  ip link show ra0
}

fb16_geometry() {
  set -- $(/guest/guesttool fb "$fb16_root/dev/fb0" | sed 's/^[^ ]* id=.* \([0-9]*\)x\([0-9]*\) virtual=.*/\1 \2/')
  fb16_width=$1
  fb16_height=$2
}

case_wifi_scan_without_access_point() {
  fb16_geometry
  echo "the screen: ${fb16_width}x$fb16_height"
  if [ ! -p /tmp/devices.fifo ]; then
    mkfifo /tmp/devices.fifo
    /guest/guesttool devices /tmp/devices.fifo /tmp/devices.log > /tmp/devices.out 2>&1 &
    wait_for_lines /tmp/devices.log ready 1 30 || { cat /tmp/devices.out; return 1; }
  fi
  device plug touch && device plug keyboard || return 1
  cd /guest/fb16 || return 1
  KIOSKER_ROOT=$fb16_root KIOSKER_SNAPSHOT=/tmp/fb16.png KIOSKER_FONT=/guest/font.ttc /guest/kiosker 6 > $fb16_log 2>&1 &
  echo $! > $fb16_pid
  fb16_result test_wifi 1 120 || return 1
  echo "the scan: $(head -3 $fb16_listing)"
  case $line in *'"result":"failed","attempt":1,'*) ;; *) return 1;; esac
  # iwlist scanned and found nothing: the test failed for the want of an access point.
  grep -q "No scan results" $fb16_listing
}

case_fb16_camera_picture() {
  fb16_geometry
  wait_for_camera "$(cat $fb16_pid)" || return 1
  # One frame a second for ten seconds: the picture in its place on the 16-bit screen.
  for try in 1 2 3 4 5 6; do
    sleep 1
    fb16_screen fb16-camera-screen || return 1
    ask_host camera565 fb16-camera-screen.png fb16-vivid-frame.yuyv 320 180 360 40 && return 0
  done
  return 1
}

# The last frame stays around the question's box, as the GUI keeps it; "是" with the keys.
case_fb16_camera_question() {
  fb16_geometry
  asked=1
  for try in 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15; do
    sleep 1
    fb16_screen fb16-camera-question || return 1
    ask_host camera-question fb16-camera-question.png fb16-vivid-frame.yuyv 320 180 360 40 && { asked=0; break; }
  done
  [ $asked -eq 0 ] || echo "no question with the camera's picture around it"
  answer_yes_with_keys && fb16_result test_camera 1 30 || return 1
  case $line in *'"result":"passed"'*) return $asked;; *) return 1;; esac
}

# The five bands under the question, on the screen as in kiosker's snapshot; "是" with the keys.
case_fb16_lcd_bands_equal_snapshot() {
  fb16_geometry
  wait_for_lines $fb16_log "auto run 4 " 1 60 || return 1
  sleep 2
  shots=$(grep -cF "[Screen] snapshot written" $fb16_log)
  verdict=0
  fb16_screen_is_snapshot fb16-lcd || verdict=1
  answer_yes_with_keys && fb16_result test_lcd 1 30 || return 1
  case $line in *'"result":"passed"'*) return $verdict;; *) return 1;; esac
}

case_wifi_scan_finds_the_access_point() {
  /usr/sbin/hostapd /tmp/hostapd.conf > /tmp/hostapd.log 2>&1 &
  echo $! > /tmp/hostapd.pid
  wait_for_lines /tmp/hostapd.log "AP-ENABLED" 1 30 || { cat /tmp/hostapd.log; return 1; }
  # A tap on the second row, "无线", runs the WiFi test again.
  tap_until_next_run $fb16_log 160 141
  fb16_result test_wifi 2 60 || return 1
  grep -E 'Cell|ESSID' $fb16_listing
  case $line in *'"result":"passed","attempt":2,'*) ;; *) return 1;; esac
  grep -q 'ESSID:"kiosker-guest-ap"' $fb16_listing
}

case_fb16_screen_equals_snapshot() {
  fb16_geometry
  sleep 2
  shots=$(grep -cF "[Screen] snapshot written" $fb16_log)
  verdict=0
  fb16_screen_is_snapshot fb16-quicktest || verdict=1
  kill -TERM "$(cat /tmp/hostapd.pid)"
  kill -TERM "$(cat $fb16_pid)"
  wait_until_gone "$(cat $fb16_pid)" 30 || verdict=1
  device quit
  tail -2 $fb16_log
  return $verdict
}

# ---------------------------------------------------------------- storage: the NAND's partitions and a USB disk

# kiosker 6 with the NAND flash and USB disk items (/guest/storage/config.ini) on the kernel's own
# drivers (modules.virt.storage): nandsim's partitions made block devices by mtdblock, listed in the
# kernel's /proc/partitions, and a USB disk on qemu's xHCI controller (usb-storage, sd_mod: the
# real /dev/sda) that the host plugs in and pulls out (device_add, device_del). The run starts with
# neither; each case then changes the board, taps the item's row, and reads that run's result line
# in the record and the row's colour on the host's screen dump.
st_log=/tmp/storage.log
st_pid=/tmp/storage.pid
st_record=/tmp/storage-results.jsonl

# The result line of item <key>'s run <attempt> (the record's <lines>th result line) says <result>,
# and its log is <log> when given (a JSON array).
expect_result() {  # <lines> <key> <attempt> <result> [log]
  wait_for_lines $st_record '"event":"result"' "$1" 30 || { tail -5 $st_log; return 1; }
  line=$(grep -F "\"key\":\"$2\"," $st_record | grep -F "\"attempt\":$3,")
  echo "$line"
  case $line in *"\"result\":\"$4\","*) ;; *) echo "run $3 of $2 did not end $4"; return 1;; esac
  [ $# -lt 5 ] && return 0
  case $line in *"\"log\":$5}") ;; *) echo "its log is not $5"; return 1;; esac
}

# Taps row <row> (0 the top one) until the record holds <lines> result lines.
tap_row_until_result() {  # <row> <lines>
  tap_until 160 $((99 + 42 * $1)) $st_record '"event":"result"' "$2"
}

# The rows of the flash and the USB disk, and the verdict, on a screen dump <dump> of the host.
expect_storage_screen() {  # <dump> <flash's colour> <USB disk's colour> <verdict's colour>
  sleep 1
  ask_host screendump "$1" || return 1
  row_colour "$1" 0 && flash=$colour && row_colour "$1" 1 && disk=$colour && text_colour "$1" 320 0 800 70 || return 1
  echo "内部储存: $flash, U盘测试: $disk, the verdict: $colour"
  [ "$flash" = "$2" ] && [ "$disk" = "$3" ] && [ "$colour" = "$4" ]
}

# /proc/partitions' flash lines as the item's log holds them: a JSON array of strings.
flash_lines_json() {
  echo "[$(grep mtdblock /proc/partitions | sed 's/.*/"&\\n"/' | tr '\n' ',' | sed 's/,$//')]"
}

# Waits until the kernel has made /dev/sda (there) or removed it (gone).
wait_for_usb_disk() {  # there|gone
  waited=0
  until if [ "$1" = there ]; then [ -b /dev/sda ]; else [ ! -e /dev/sda ]; fi; do
    [ $waited -ge 300 ] && { echo "the USB disk is not $1 after 30 s"; dmesg | tail -5; return 1; }
    sleep 0.1
    waited=$((waited + 1))
  done
}

# The flash's partitions come up with the boot; taken away with mtdblock, they leave
# /proc/partitions without a flash line. No USB disk is plugged in. Both items fail.
case_storage_without_flash_partitions_or_usb_disk() {
  cat /proc/mtd
  [ "$(grep -c '"NAND simulator partition' /proc/mtd)" -eq 5 ] || return 1
  grep mtdblock /proc/partitions || return 1
  rmmod mtdblock || return 1
  if grep mtdblock /proc/partitions; then echo "the flash's block devices are still listed"; return 1; fi
  [ -e /dev/sda ] && { echo "a USB disk is there"; return 1; }
  touch_devices_up && device plug touch || return 1
  cd /guest/storage || return 1
  KIOSKER_SNAPSHOT=/tmp/storage.png KIOSKER_FONT=/guest/font.ttc /guest/kiosker 6 > $st_log 2>&1 &
  echo $! > $st_pid
  expect_result 2 test_nandflash 1 failed '[]' && expect_result 2 test_USBDisk 1 failed || return 1
  expect_storage_screen storage-none.png red red red
}

# mtdblock loaded again: the item logs the kernel's flash lines of /proc/partitions and passes.
case_storage_nand_with_mtdblock() {
  modprobe mtdblock || return 1
  wait_for_lines /proc/partitions mtdblock 5 10 || return 1
  lines=$(flash_lines_json)
  tap_row_until_result 0 3 && expect_result 3 test_nandflash 2 passed "$lines" || return 1
  expect_storage_screen storage-flash.png green red red
}

# The host plugs the disk in: the kernel makes /dev/sda (4 MiB: the host's image), the item passes,
# and so does the run. The host's screen dump is kiosker's own snapshot.
case_storage_usb_disk_plugged_in() {
  ask_host device_add driver=usb-storage,id=udisk,bus=usb.0,drive=udisk && wait_for_usb_disk there || return 1
  echo "/dev/sda: $(cat /sys/block/sda/size) sectors"
  [ "$(cat /sys/block/sda/size)" -eq 8192 ] || return 1
  # kiosker hears the disk's uevents, and they are no mouse's: the input devices are not scanned again.
  wait_for_lines $st_log "/block/sda" 1 10 || return 1
  if grep -F "input changed." $st_log; then echo "the disk's uevents started a scan of the input devices"; return 1; fi
  tap_row_until_result 1 4 && expect_result 4 test_USBDisk 2 passed || return 1
  wait_for_lines $st_record '"verdict":"passed"' 1 10 || return 1
  expect_storage_screen storage-both.png green green green || return 1
  kill -USR1 "$(cat $st_pid)"
  wait_for_lines $st_log "[Screen] snapshot written" 1 30 || return 1
  send_to_host /tmp/storage.png storage-both-kiosker.png && screen_shows storage-both-screen.png storage-both-kiosker.png
}

# Pulled out: the kernel removes /dev/sda, and the item run again fails.
case_storage_usb_disk_pulled_out() {
  ask_host device_del udisk && wait_for_usb_disk gone || return 1
  tap_row_until_result 1 5 && expect_result 5 test_USBDisk 3 failed || return 1
  expect_storage_screen storage-pulled.png green red red || return 1
  kill -TERM "$(cat $st_pid)"
  wait_until_gone "$(cat $st_pid)" 30 && device unplug touch
}
