#!/usr/bin/env bash
# Installs the Debian packages that are missing: by default what building the
# program and running the demo need; with --tests also what only the tests and
# the benchmarks use (a browser and its driver, the package checker, load and
# benchmark tools, the database server and load balancer the device service
# is tested behind). Only runs apt when something is missing, so repeated runs
# are quick.
set -euo pipefail
PKGS=(
  cmake g++ ninja-build pkg-config ccache
  qt6-base-dev qt6-declarative-dev qt6-declarative-dev-tools
  qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-layouts
  qml6-module-qtquick-window qml6-module-qtquick-templates qml6-module-qtqml-workerscript
  qml6-module-qtquick-dialogs qml6-module-qtqml-models
  qcoro-qt6-dev libmpv-dev libsqlite3-dev libsimdjson-dev libqrencode-dev
  libcpp-httplib-dev libpq-dev libssl-dev libexpat1-dev zlib1g-dev liblzma-dev
  fonts-roboto xvfb xauth libgl1-mesa-dri mesa-utils dbus
  ffmpeg imagemagick librsvg2-bin
)
TEST_PKGS=(
  qml6-module-qttest libbenchmark-dev
  chromium chromium-driver python3-selenium wrk
  dpkg-dev file lintian xdotool
  postgresql haproxy
)
case "${1:-}" in
  "") ;;
  --tests) PKGS+=("${TEST_PKGS[@]}") ;;
  *) echo "usage: $0 [--tests]" >&2; exit 2 ;;
esac
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
