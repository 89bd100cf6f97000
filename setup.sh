#!/usr/bin/env bash
# Sets up Tapelounet on a Debian 12 machine and then plays or tests it.
#   bash setup.sh play   install what the game needs, build the game, start it
#   bash setup.sh test   install what is missing, build everything, run every test headless,
#                        then once more in a build with the sanitizers
# Run it as yourself: it asks sudo, once, only to install the packages that are
# missing, and builds and starts the game as you. Without sudo, or when sudo
# refuses, it says how to install them as root (su -) and stops before
# building. As root it installs directly.
set -euo pipefail

mode=${1:-play}
case "$mode" in play|test) ;; *) echo "usage: bash setup.sh play|test" >&2; exit 2 ;; esac

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=${TAPELOUNET_BUILD_DIR:-$here/build}
sanitize_build=${TAPELOUNET_SANITIZE_BUILD_DIR:-$here/build-sanitize}

# What the game needs to build and run, and what the tests and the benchmark
# need besides: on each line, packages, then after ": " what they are for.
# Those words are what a user is shown beside each package that is missing.
game_packages=(
  "g++ cmake make pkg-config: the build"
  "libglib2.0-dev: GObject, through which the movie player reaches GStreamer's elements"
  "qt6-base-dev: Qt: the windows and widgets, the network, printing"
  "qt6-multimedia-dev: Qt Multimedia: the movie, played through GStreamer"
  "libqt6multimediawidgets6: Qt Multimedia Widgets, which the game's library links"
  "qt6-translations-l10n: Qt's own words (standard buttons, dialogs) in French and German"
  "libcurl4-openssl-dev: the update check's transfers"
  "libsdl2-mixer-dev: decodes every sound (its MP3 and WAV decoders); the game mixes them itself"
  "libpulse-dev: the sound server's client (the game's own, on a thread that nothing waits on)"
  "libasound2-dev: ALSA's output, where no sound server runs (the game's own, on a thread that nothing waits on)"
  "libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev: the movie's sound sink, which plays it through the game's mixer"
  "gstreamer1.0-plugins-base: the movie's pipeline, its Opus sound, picture and sound conversions"
  "gstreamer1.0-plugins-good: the movie's MP4 container and VP9 picture"
  "fonts-liberation2: print letters (\"Arial\" is Liberation Sans)"
  "fonts-dancingscript: script letters (\"Brush Script MT\" is Dancing Script)"
)
test_packages=(
  "libgtest-dev: the tests' framework"
  "libx11-dev: the benchmark (it finds the game's window on the X server and reads its pixels)"
  "pulseaudio pulseaudio-utils: a private sound server for the sound tests (stopped, killed, restarted) and the benchmark"
)
# The packages to look for, in the list's order, and what each is for.
packages=()
declare -A purpose=()
add_packages() {
  local entry name names
  for entry; do
    read -r -a names <<< "${entry%%: *}"
    for name in "${names[@]}"; do
      packages+=("$name")
      purpose[$name]=${entry#*: }
    done
  done
}
add_packages "${game_packages[@]}"
if [[ "$mode" == test ]]; then
  add_packages "${test_packages[@]}"
fi

# What dpkg has installed of them, asked once for all (a package it does not
# know it leaves out, with a complaint that is no failure here; one that it
# knows is installed only when its status says so).
declare -A installed=()
while IFS=$'\t' read -r name status; do
  [[ "$status" != "install ok installed" ]] || installed[$name]=1
done < <(dpkg-query -W -f='${Package}\t${Status}\n' "${packages[@]}" 2>/dev/null || true)
missing=()
for p in "${packages[@]}"; do
  [[ -n "${installed[$p]:-}" ]] || missing+=("$p")
done
if ((${#missing[@]})); then
  export DEBIAN_FRONTEND=noninteractive
  # The package names go to apt-get as arguments of their own, never
  # through a shell's reading of a command line.
  install_missing='apt-get update -q && apt-get install -y -q "$@"'
  # For a user whom sudo does not let install: how to become root and the
  # exact lines to run there, then this same command as themselves. Nothing
  # is built before the packages are there.
  tell_the_root_way() {
    echo "Install them as root, the machine's administrator:"
    echo "  1. Type  su -  and press Enter, then root's password (the one given when Debian"
    echo "     was installed; nothing shows while you type it) and press Enter."
    echo "  2. As root, run these two lines, one after the other (press Enter if the second"
    echo "     asks whether to continue):"
    echo "       apt-get update"
    echo "       apt-get install ${missing[*]}"
    echo "  3. Type  exit  to be yourself again."
    echo "Then run this command again as yourself:"
    printf '  bash %q %s\n' "${BASH_SOURCE[0]}" "$mode"
  }
  echo "Tapelounet needs these Debian packages, which are not installed yet:"
  width=0
  for p in "${missing[@]}"; do
    if ((${#p} > width)); then width=${#p}; fi
  done
  for p in "${missing[@]}"; do
    printf '  %-*s  %s\n' "$width" "$p" "${purpose[$p]}"
  done
  if [[ $(id -u) -eq 0 ]]; then
    echo "Installing them."
    bash -c "$install_missing" install "${missing[@]}"
  elif command -v sudo > /dev/null; then
    # Everything else runs as the user: the build belongs to them, and the
    # game keeps its settings in their home and plays through their sound
    # server. Only the installation needs root, through sudo: sudo -v asks
    # for the password once (the installation then uses what it validated),
    # and refuses a user who may not use sudo at once, before any password.
    echo "Installing them with sudo: type your password when sudo asks for it."
    if ! sudo -v; then
      {
        echo
        echo "sudo did not let you install them: your user may not use sudo on this machine,"
        echo "or the password was not accepted (if you may use sudo and only mistyped it, run"
        echo "this command again)."
        tell_the_root_way
      } >&2
      exit 1
    fi
    # apt-get's failures come back as 100, sudo's own refusals as 1.
    status=0
    sudo env DEBIAN_FRONTEND=noninteractive bash -c "$install_missing || exit 100" install "${missing[@]}" || status=$?
    if ((status == 100)); then
      echo "apt-get could not install them (it says why just above: no connection to the" >&2
      echo "internet, or another installation under way?). Once that is mended, run this" >&2
      echo "command again." >&2
      exit 1
    elif ((status != 0)); then
      {
        echo
        echo "sudo did not let you install them."
        tell_the_root_way
      } >&2
      exit 1
    fi
  else
    {
      echo "This machine has no sudo, with which this command would install them itself."
      tell_the_root_way
    } >&2
    exit 1
  fi
fi

# A build folder left by an earlier run as another user (root, say) cannot
# be written to: say so rather than stop halfway through the build.
build_dirs=("$build")
[[ "$mode" == test ]] && build_dirs+=("$sanitize_build")
for dir in "${build_dirs[@]}"; do
  if [[ -e "$dir" && ! -w "$dir" ]] || [[ -e "$dir/CMakeCache.txt" && ! -w "$dir/CMakeCache.txt" ]]; then
    echo "The build folder $dir belongs to another user (an earlier run as root?)." >&2
    echo "Remove it as root: with  sudo rm -rf '$dir'  if you may use sudo, else type  su -" >&2
    echo "and root's password, then  rm -rf '$dir'  and  exit . Then run this command again as yourself." >&2
    exit 1
  fi
done

jobs=$(nproc 2>/dev/null || echo 2)
if [[ "$mode" == play ]]; then
  if [[ $(id -u) -eq 0 && -n "${SUDO_USER:-}" ]]; then
    echo "Note: the game runs as root here, so its settings go to root's home, and on a desktop it"
    echo "may be silent (root does not reach your sound server). Run  bash setup.sh play  as yourself:"
    echo "it uses sudo only to install what is missing."
  fi
  # The game alone: no tests, no benchmark. Nothing is built again when
  # nothing changed, so a second play starts at once.
  if [[ ! -f "$build/CMakeCache.txt" ]]; then
    echo "Building Tapelounet in $build (the first time takes a few minutes)..."
  fi
  cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTAPELOUNET_BUILD_TESTS=OFF -DTAPELOUNET_BUILD_BENCH=OFF > /dev/null
  cmake --build "$build" -j "$jobs" --target tapelounet
  echo "Starting $build/Tapelounet/bin/tapelounet"
  exec "$build/Tapelounet/bin/tapelounet"
fi

cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTAPELOUNET_BUILD_TESTS=ON -DTAPELOUNET_BUILD_BENCH=ON
cmake --build "$build" -j "$jobs"

export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$build" --output-on-failure -j "$jobs"

# The whole suite once more, built with AddressSanitizer, LeakSanitizer and
# UndefinedBehaviorSanitizer (TAPELOUNET_SANITIZE): any report fails its
# test. The leaks of the system's own libraries that the program cannot free
# are listed in tests/lsan.supp, by function: that needs the real stack of
# each allocation, which the fast unwinder cannot walk through the system's
# libraries (fast_unwind_on_malloc=0). 8 frames reach every listed function
# and cost little more than the fast unwinder; a whole stack doubles the
# suite's time.
# Its tests run slower than the normal build's: a test is given 300 s, which
# holds the slowest of them on a machine whose every core is busy.
cmake -S "$here" -B "$sanitize_build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAPELOUNET_SANITIZE=ON \
  -DTAPELOUNET_BUILD_TESTS=ON -DTAPELOUNET_BUILD_BENCH=OFF -DTAPELOUNET_TEST_TIMEOUT=300
cmake --build "$sanitize_build" -j "$jobs"
# LeakSanitizer follows the thread-local blocks that the dynamic linker
# makes for libraries loaded at run time (intercept_tls_get_addr): on this
# system it records a bogus range for Qt's multimedia back end, whose
# thread-local variables live in such a block, and its tracer crashes on it
# as the process ends, after a movie has played. Without that following, a
# thread-local block is an ordinary allocation: what it points to is still
# reached through it.
export ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:intercept_tls_get_addr=0
export LSAN_OPTIONS=suppressions=$here/tests/lsan.supp:print_suppressions=0:fast_unwind_on_malloc=0:malloc_context_size=8
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
ctest --test-dir "$sanitize_build" --output-on-failure -j "$jobs"
