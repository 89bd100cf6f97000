#!/usr/bin/env bash
# setup.sh as a user meets it: run on a copy of itself, in a temporary
# folder, with stand-ins for the commands it asks of the system (dpkg-query,
# id, sudo, apt-get, cmake, ctest, nproc) and a game that only says it
# started. Nothing is installed or built: every stand-in writes what it was
# asked into the case's log, in order. The script's PATH holds only the
# stand-ins and bash, dirname and env, so that no real sudo, apt-get or
# cmake can ever be reached, and the machine's own sudo cannot be found
# where the case says there is none.
#   bash tests/setup/test_setup.sh [path/to/setup.sh]
# The checks read the logs in bash itself: a process costs tens of
# milliseconds on a busy machine, and setup.sh's runs need a few dozen.
set -uo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
setup_sh=${1:-$here/../../setup.sh}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

failures=0
case_name=
fail() {
  echo "FAILED ($case_name): $*" >&2
  failures=$((failures + 1))
}

# The copy of setup.sh, the build folder with the game that play starts,
# the real tools the script needs besides the stand-ins.
copy=$tmp/game/setup.sh
build=$tmp/build
tools=$tmp/tools
mkdir -p "$tmp/game" "$build/Tapelounet/bin" "$tools" "$tmp/bin" "$tmp/sudo"
cp "$setup_sh" "$copy"
for tool in bash dirname env; do
  ln -s "$(command -v "$tool")" "$tools/$tool"
done
printf '#!/bin/sh\necho "game started" >> "$FAKE_LOG"\n' > "$build/Tapelounet/bin/tapelounet"

# The stand-ins. FAKE_LOG is the case's log, FAKE_MISSING the packages that
# dpkg does not know, FAKE_REMOVED those of which it keeps only the
# configuration files, FAKE_UID the user's number, FAKE_SUDO what sudo
# makes of the user (allow or refuse).
cat > "$tmp/bin/dpkg-query" <<'EOF'
#!/bin/bash
# dpkg-query -W -f FORMAT PACKAGE...: FORMAT's ${Package} and ${Status} for
# each package it knows, a complaint and the status 1 when one is unknown.
format='${Package}\t${Status}\n' known=0 unknown=0
while (($#)); do
  case $1 in
    -W|--show) ;;
    -f|--showformat) format=$2; shift ;;
    --showformat=*) format=${1#*=} ;;
    -f=*) format=${1#-f=} ;;
    -f*) format=${1#-f} ;;
    *)
      echo "dpkg-query $1" >> "$FAKE_LOG"
      status="install ok installed"
      [[ " $FAKE_REMOVED " == *" $1 "* ]] && status="deinstall ok config-files"
      if [[ " $FAKE_MISSING " == *" $1 "* ]]; then
        echo "dpkg-query: no packages found matching $1" >&2
        unknown=1
      else
        line=${format//'${Package}'/$1}
        printf '%b' "${line//'${Status}'/$status}"
      fi ;;
  esac
  shift
done
exit $unknown
EOF
cat > "$tmp/bin/id" <<'EOF'
#!/bin/sh
[ "$1" = -u ] && echo "$FAKE_UID"
EOF
cat > "$tmp/bin/nproc" <<'EOF'
#!/bin/sh
echo 2
EOF
for command in apt-get cmake ctest; do
  printf '#!/bin/sh\necho "%s $* (DEBIAN_FRONTEND=$DEBIAN_FRONTEND)" >> "$FAKE_LOG"\n' "$command" > "$tmp/bin/$command"
done
# sudo as it meets a user: one whom it does not let in is refused by
# sudo -v at once, before any password; any other command asks for the
# password first and only then refuses. What it says goes to the log only.
cat > "$tmp/sudo/sudo" <<'EOF'
#!/bin/sh
if [ "$1" = -v ]; then
  if [ "$FAKE_SUDO" = allow ]; then
    echo "sudo -v: password asked" >> "$FAKE_LOG"
    exit 0
  fi
  echo "sudo -v: refused, no password asked" >> "$FAKE_LOG"
  exit 1
fi
if [ "$FAKE_SUDO" = allow ]; then
  echo "sudo $1" >> "$FAKE_LOG"
  exec "$@"
fi
echo "sudo $1: password asked, then refused" >> "$FAKE_LOG"
exit 1
EOF
chmod +x "$tmp"/bin/* "$tmp/sudo/sudo" "$build/Tapelounet/bin/tapelounet"

# Runs setup.sh: run_setup MODE UID SUDO MISSING [REMOVED], SUDO being
# allow, refuse or none (no sudo on the machine). Leaves its status in
# $status, its output in $out and $err, the log's lines in log_lines.
cases=0
run_setup() {
  local mode=$1 uid=$2 sudo=$3 missing=$4 removed=${5:-}
  local path=$tmp/bin:$tmp/sudo:$tools
  [[ $sudo == none ]] && path=$tmp/bin:$tools
  cases=$((cases + 1))
  local log=$tmp/$cases.log
  : > "$log"
  env -i HOME="$tmp" PATH="$path" FAKE_LOG="$log" FAKE_MISSING="$missing" FAKE_REMOVED="$removed" \
    FAKE_UID="$uid" FAKE_SUDO="$sudo" TAPELOUNET_BUILD_DIR="$build" TAPELOUNET_SANITIZE_BUILD_DIR="$build-sanitize" \
    "$tools/bash" "$copy" "$mode" > "$tmp/$cases.out" 2> "$tmp/$cases.err" < /dev/null
  status=$?
  out= err=
  IFS= read -r -d '' out < "$tmp/$cases.out"
  IFS= read -r -d '' err < "$tmp/$cases.err"
  mapfile -t log_lines < "$log"
}

# The lines of the log that the stand-in named wrote, in order, in $lines.
logged() {
  lines=
  local line
  for line in "${log_lines[@]}"; do
    [[ $line == "$1 "* || $line == "$1" ]] && lines+=${lines:+$'\n'}$line
  done
}

log_text() { local IFS=$'\n'; echo "${log_lines[*]}"; }

# Whether a line of the text matches the extended regular expression, whole.
has_line() {
  local line
  while IFS= read -r line; do
    [[ $line =~ ^$2$ ]] && return 0
  done <<< "$1"
  return 1
}

log_has() {
  local line
  for line in "${log_lines[@]}"; do
    [[ $line =~ ^$1$ ]] && return 0
  done
  return 1
}

expect_status() {
  [[ $status -eq $1 ]] || fail "ended with $status, not $1; its error output: $err"
}

expect_logged() { # a line of the log that must be there
  log_has "$1" || fail "no line of the log is '$1'; the log: $(log_text)"
}

expect_not_logged() {
  ! log_has "$1" || fail "the log has '$1'"
}

# The output shows a missing package on a line of its own, with what it is for.
expect_purpose_shown() { # package, purpose
  local line
  while IFS= read -r line; do
    [[ $line =~ ^\ +([^ ]+)\ +(.+)$ && ${BASH_REMATCH[1]} == "$1" && ${BASH_REMATCH[2]} == "$2" ]] && return 0
  done <<< "$out"
  fail "$1 is not shown with what it is for ('$2'): $out"
}

# A user whom sudo does not let install is shown on the error output how
# to install as root, with the missing packages, and nothing is built.
expect_the_root_way() { # the packages as the install line names them
  [[ $err == *"su -"* ]] || fail "no 'su -' step: $err"
  has_line "$err" " *apt-get update" || fail "no 'apt-get update' line: $err"
  has_line "$err" " *apt-get install $1" || fail "no 'apt-get install $1' line: $err"
  has_line "$err" " *bash .*/setup\.sh play" || fail "not told to run the command again: $err"
  # sudo is named only to say that it refused or is missing, never as a
  # way to install.
  local rest=${err//"$tmp"/}
  rest=${rest//"sudo did not let you"/}
  rest=${rest//"may not use sudo"/}
  rest=${rest//"may use sudo"/}
  rest=${rest//"has no sudo"/}
  if [[ $rest =~ (^|[^[:alnum:]_-])sudo([^[:alnum:]_-]|$) ]]; then
    fail "told to use sudo: $err"
  fi
  logged apt-get
  [[ -z $lines ]] || fail "apt-get ran: $lines"
  logged cmake
  [[ -z $lines ]] || fail "went on to build: $(log_text)"
}

case_name="sudo refuses the user"
run_setup play 1000 refuse "qt6-base-dev fonts-liberation2"
expect_status 1
expect_purpose_shown qt6-base-dev "Qt: the windows and widgets, the network, printing"
expect_purpose_shown fonts-liberation2 'print letters ("Arial" is Liberation Sans)'
# sudo -v is all that was asked of sudo, and it refused before any
# password; nothing was done after it.
logged sudo
[[ $lines == "sudo -v: refused, no password asked" ]] ||
  fail "sudo was asked otherwise than by a single sudo -v, refused at once: $lines"
[[ ${log_lines[-1]} == "sudo -v: refused, no password asked" ]] ||
  fail "something was done after sudo -v refused: $(log_text)"
expect_the_root_way "qt6-base-dev fonts-liberation2"

case_name="no sudo on the machine"
run_setup play 1000 none "qt6-base-dev fonts-liberation2"
expect_status 1
expect_the_root_way "qt6-base-dev fonts-liberation2"

# Root installs at once (a package removed with its configuration files
# left is missing too), then builds and starts the game.
case_name=root
run_setup play 0 refuse "qt6-base-dev" "fonts-liberation2"
expect_status 0
logged sudo
[[ -z $lines ]] || fail "root went through sudo: $lines"
logged apt-get
[[ $lines == "apt-get update -q (DEBIAN_FRONTEND=noninteractive)
apt-get install -y -q qt6-base-dev fonts-liberation2 (DEBIAN_FRONTEND=noninteractive)" ]] ||
  fail "not installed as expected: $lines"
expect_logged "game started"

# A user whom sudo lets install: the password once, by sudo -v, then the
# installation through sudo, then the build and the game, as the user.
case_name="sudo lets the user install"
run_setup play 1000 allow "qt6-base-dev"
expect_status 0
logged sudo
[[ $lines == "sudo -v: password asked"$'\n'"sudo env" ]] || fail "sudo was not asked as expected: $lines"
expect_logged "apt-get install -y -q qt6-base-dev \(DEBIAN_FRONTEND=noninteractive\)"
expect_logged "cmake --build .* --target tapelounet .*"
expect_logged "game started"

case_name="nothing missing"
run_setup play 1000 refuse ""
expect_status 0
logged sudo
[[ -z $lines ]] || fail "sudo was asked: $lines"
logged apt-get
[[ -z $lines ]] || fail "apt-get ran: $lines"
expect_logged "game started"

# play looks only for what the game needs; test for what the tests and the
# benchmark need too, builds everything and runs the tests in both builds.
test_packages="libgtest-dev libx11-dev pulseaudio pulseaudio-utils"
case_name="play's packages"
run_setup play 0 refuse "qt6-base-dev libgtest-dev"
expect_status 0
expect_logged "dpkg-query g\+\+"
expect_logged "dpkg-query fonts-dancingscript"
for p in $test_packages; do expect_not_logged "dpkg-query $p"; done
expect_logged "apt-get install -y -q qt6-base-dev \(.*"

case_name="test's packages"
run_setup test 0 refuse "cmake qt6-base-dev libgtest-dev pulseaudio-utils"
expect_status 0
expect_logged "dpkg-query g\+\+"
for p in $test_packages; do expect_logged "dpkg-query $p"; done
expect_logged "apt-get install -y -q cmake qt6-base-dev libgtest-dev pulseaudio-utils \(.*"
# Each package of a line of the list is shown with that line's purpose.
expect_purpose_shown cmake "the build"
expect_purpose_shown libgtest-dev "the tests' framework"
expect_purpose_shown pulseaudio-utils \
  "a private sound server for the sound tests (stopped, killed, restarted) and the benchmark"
expect_logged "ctest --test-dir $build .*"
expect_logged "ctest --test-dir $build-sanitize .*"
expect_not_logged "game started"

if ((failures)); then
  echo "$failures check(s) of setup.sh failed" >&2
  exit 1
fi
echo "setup.sh: $cases runs, every check passed"
