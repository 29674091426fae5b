#!/usr/bin/env bash
# Installs every Debian package that the build, the tests and the application need.
# With --fuzz, also clang, its linker and its libFuzzer and sanitizer runtimes (scripts/fuzz.sh).
# Idempotent: when everything is present it only asks dpkg and returns.
set -euo pipefail

fuzz=0
if [ "${1:-}" = "--fuzz" ]; then fuzz=1; fi

packages=(
  # toolchain
  g++ cmake ninja-build ccache pkg-config
  # tests and benchmarks
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  # windows, controls, event loop, D-Bus, printing
  qt6-base-dev libgl-dev fonts-dejavu-core
  # drawing
  libagg-dev
  # image files, metadata, colour, barcodes
  libjpeg62-turbo-dev libpng-dev libtiff-dev libraw-dev libexiv2-dev liblcms2-dev libzint-dev
  # property lists, XML, HTTP, crypto
  libplist-dev libxml2-dev libcurl4-openssl-dev libssl-dev
  # Latin transliteration of names in other scripts (school lists)
  libicu-dev
  # decoding printed QR codes and barcodes in the tests; the zint tool of the text benchmark
  libzbar-dev zint
  # the text benchmark's comparison drawing
  imagemagick
  # the graphics cache benchmark's comparison thumbnail
  libvips-tools
  # the independent property-list reader of the keyed-archive tests
  libplist-utils
  # cameras, USB I/O, removable volumes
  libgphoto2-dev libusb-1.0-0-dev libudisks2-dev
  # movies joined by the resources' script
  ffmpeg
  # the local web server of the HTTP tests and its certificates
  python3 openssl
  # the system print path: a private CUPS scheduler with a file queue in the tests, pdftoppm to look at its pages
  cups cups-client poppler-utils
  # the disc-burning peer of the CD tests (ISO images) and the CD benchmark's comparison encoder
  xorriso libjpeg-turbo-progs
  # running without a display, session bus
  xvfb xauth dbus x11-utils
  # the studio day at a real X display: its window manager and the operator's clicks and keys
  openbox xdotool
  # the German and Turkish locales the station is tested under (generated below)
  locales
)

if [ "$fuzz" -eq 1 ]; then
  # clang 14 with libFuzzer and the sanitizer runtimes (Debian 12), and its
  # linker (links the sanitizer binaries three to four times faster than ld)
  packages+=(clang libclang-rt-14-dev lld)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

if [ ${#missing[@]} -gt 0 ]; then
  echo "deps: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# The locales whose numbers and letter cases differ from the C locale's
# (a decimal comma; a dotless and a dotted i): the tests run the station
# under them. Generated only when one is missing.
test_locales=(de_DE tr_TR)
absent=()
for l in "${test_locales[@]}"; do
  if ! locale -a 2>/dev/null | grep -qix "$l.utf-\?8"; then
    absent+=("$l")
  fi
done
if [ ${#absent[@]} -gt 0 ]; then
  echo "deps: generating the locales ${absent[*]/%/.UTF-8}"
  for l in "${absent[@]}"; do
    if grep -q "^# *$l.UTF-8 UTF-8" /etc/locale.gen 2>/dev/null; then
      $SUDO sed -i "s/^# *\($l.UTF-8 UTF-8\)/\1/" /etc/locale.gen
    elif ! grep -q "^$l.UTF-8 UTF-8" /etc/locale.gen 2>/dev/null; then
      echo "$l.UTF-8 UTF-8" | $SUDO tee -a /etc/locale.gen >/dev/null
    fi
  done
  $SUDO locale-gen >/dev/null
fi
