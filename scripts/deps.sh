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

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "deps: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
