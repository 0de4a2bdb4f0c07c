#!/usr/bin/env bash
# Installs what building, running and testing Welm needs on Debian 12 (as root).
# Quick when everything is already there.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential cmake pkg-config ca-certificates
  libwebkit2gtk-4.1-dev libgl1-mesa-dri        # the window and its web view
  libcurl4-openssl-dev nlohmann-json3-dev libre2-dev libbrotli-dev libsodium-dev libicu-dev zlib1g-dev
  libsimdjson-dev                               # reading the data file back quickly
  libgtest-dev libgmock-dev libbenchmark-dev libcpp-httplib-dev libssl-dev openssl
  xvfb xauth webkit2gtk-driver                  # the real window under test
  poppler-utils xclip                           # its printed PDF and its clipboard, read back by the tests
  dbus-daemon                                   # a session bus for the single-instance test
  chromium                                      # the page under test
  minisign                                      # signing test update packages
  clang libclang-rt-14-dev                      # the sanitizer build and the fuzz targets
  librsvg2-bin icoutils                         # icons rendered at build time
  python3 nodejs npm
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
# Node and npm may come from outside Debian's packages; only install them when absent.
filtered=()
for package in "${missing[@]}"; do
  case "$package" in
    nodejs) command -v node >/dev/null || filtered+=("$package") ;;
    npm) command -v npm >/dev/null || filtered+=("$package") ;;
    *) filtered+=("$package") ;;
  esac
done
if ((${#filtered[@]})); then
  echo "Installing: ${filtered[*]}"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${filtered[@]}"
fi

# Front-end tooling (font packages, page tests), pinned by package-lock.json.
if [ ! -d node_modules ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
  npm ci --no-audit --no-fund
fi
