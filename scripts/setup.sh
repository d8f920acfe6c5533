# shellcheck shell=bash
# Shared steps for ./run, ./test and .ci/run: install the Debian packages
# the project needs, configure and build with CMake, look for a display.
# Source it from the repository root; it only defines variables and functions.

# Every Debian package the build, the program and the tests need.
LUMIVEX_PACKAGES=(
  cmake
  g++
  make
  pkg-config
  qt6-base-dev
  libxcb1-dev
  libgtest-dev
  googletest
  xvfb
  xauth
  openbox
  xdotool
  iproute2
  wmctrl
  x11-utils
  imagemagick
  netpbm
  python3-pil
  inotify-tools
  desktop-file-utils
  dbus
  at-spi2-core
  gir1.2-atspi-2.0
  python3-gi
  clang
  libclang-rt-14-dev
  libturbojpeg0-dev
  libjpeg62-turbo-dev
  libspng-dev
  zlib1g-dev
  libexif-dev
  liblcms2-dev
  libimage-exiftool-perl
  libfftw3-dev
  libvlfeat-dev
  ffmpeg
  libwebp-dev
  libgif-dev
  libimagequant-dev
)

lumivex_say() {
  printf '==> %s\n' "$*"
}

lumivex_fail() {
  printf 'error: %s\n' "$*" >&2
  exit 1
}

# Prints the packages of LUMIVEX_PACKAGES that are not installed.
lumivex_missing_packages() {
  local pkg status
  for pkg in "${LUMIVEX_PACKAGES[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
    if [[ "$status" != "install ok installed" ]]; then
      printf '%s\n' "$pkg"
    fi
  done
}

# Installs whatever is missing; does not touch apt when nothing is.
lumivex_install_packages() {
  local missing=()
  mapfile -t missing < <(lumivex_missing_packages)
  if ((${#missing[@]} == 0)); then
    lumivex_say "All required packages are installed."
    return 0
  fi

  local sudo=()
  if ((EUID != 0)); then
    if command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
      sudo=(sudo -n)
    else
      {
        printf 'Missing Debian packages: %s\n' "${missing[*]}"
        printf 'Install them as root, then run this again:\n'
        printf '  sudo apt-get update && sudo apt-get install -y %s\n' "${missing[*]}"
      } >&2
      exit 1
    fi
  fi

  local apt=("${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get
             -o DPkg::Lock::Timeout=300)
  lumivex_say "Installing missing packages: ${missing[*]}"
  "${apt[@]}" update </dev/null || lumivex_fail "apt-get update failed."
  "${apt[@]}" install -y \
    -o Dpkg::Options::=--force-confdef -o Dpkg::Options::=--force-confold \
    "${missing[@]}" </dev/null || lumivex_fail "apt-get install failed."

  mapfile -t missing < <(lumivex_missing_packages)
  if ((${#missing[@]} != 0)); then
    lumivex_fail "Still not installed: ${missing[*]}"
  fi
}

# lumivex_build DIR [CMAKE-CONFIGURE-ARGS...]
# Configures DIR once (when it has no CMake cache and build files yet), then
# builds it. The build is incremental: nothing changed, nothing rebuilt.
lumivex_build() {
  local dir=$1
  shift
  if [[ ! -f "$dir/CMakeCache.txt" ]] ||
     [[ ! -f "$dir/Makefile" && ! -f "$dir/build.ninja" ]]; then
    lumivex_say "Configuring $dir/"
    cmake -S . -B "$dir" "$@" || lumivex_fail "CMake configuration of $dir/ failed."
  fi
  lumivex_say "Building in $dir/"
  cmake --build "$dir" -j"$(nproc)" || lumivex_fail "Build in $dir/ failed."
}

# Exits with a hint when there is no display to open a window on.
lumivex_require_display() {
  if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
    {
      printf 'No display found: neither DISPLAY nor WAYLAND_DISPLAY is set.\n'
      printf 'Run it under a virtual X server with "xvfb-run -a ./run",\n'
      printf 'or set DISPLAY to a running X server (e.g. DISPLAY=:0 ./run).\n'
    } >&2
    exit 1
  fi
}
