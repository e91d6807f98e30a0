# Every Wine call of the project goes through here: /usr/bin/wine always starts
# the 32-bit loader, which machines whose kernel runs no 32-bit programs cannot
# start. Sourced by the other scripts.
#   use_wine TARGET   exports CALVERIN_WINE (the loader that runs TARGET's
#                     programs), WINELOADER and WINESERVER
#   calverin_wine ... runs a program with that loader
#   machine_runs_32bit_programs   true where the kernel runs i386 programs
#   machine_switches_to_32bit_code   true where a 64-bit process can run
#                     32-bit code, as a WoW64 Wine's does
#   i686_wine_mode    which Wine runs the i686 programs here, if any
# Where the kernel runs no 32-bit programs but lets a 64-bit process run
# 32-bit code, the i686 programs can run under a Wine built by build-wine.sh
# in WoW64 mode (on request, wow64_wine_wanted): its 64-bit process runs
# 32-bit Windows code, with no 32-bit Linux program.
WINE_LIB_DIR=${CALVERIN_WINE_LIB_DIR:-/usr/lib/wine}
WINE_CACHE_ROOT=${CALVERIN_WINE_CACHE:-/var/cache/calverin-wine}

# What build-wine.sh needs: Debian's build-dependencies of its Wine that
# bear on what the programs here meet (X11 and its extensions, fonts, TLS,
# unwinding, OpenGL headers) and on making the files the source package
# leaves out; the drivers of sound, printers, scanners, cameras, joysticks,
# media and the like are left out.
wow64_wine_build_packages=(
  autoconf flex bison gettext libgettextpo-dev pkg-config unicode-data khronos-api libxml-libxml-perl
  libvulkan-dev icoutils librsvg2-bin imagemagick fontforge-nox libz-mingw-w64-dev
  libx11-dev libxext-dev libxfixes-dev libxrandr-dev libxrender-dev libxi-dev libxcursor-dev
  libxinerama-dev libxcomposite-dev libxxf86vm-dev libxkbfile-dev libfreetype-dev libfontconfig-dev
  libgnutls28-dev libunwind-dev libgl-dev
)

# The Debian version of the installed Wine (its wine64 package).
system_wine_version() {
  dpkg-query -W -f='${Version}' wine64 2>/dev/null || true
}

# Where build-wine.sh installs the WoW64 Wine: keyed by the installed Wine's
# version and by the recipe (the script and its packages), so that a changed
# version or recipe never reuses a stale build.
wow64_wine_prefix() {
  local here version key
  here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
  version=$(system_wine_version)
  key=$({ echo "$version ${wow64_wine_build_packages[*]}"; cat "$here/build-wine.sh"; } | sha256sum | cut -c1-16)
  echo "$WINE_CACHE_ROOT/wine-$version-$key"
}

# Debian's package adds, after its build, the zlib DLLs that Wine's user32
# needs, marked as Wine's own (its libwine postinst): without them no program
# starts. The same here, for both PE architectures, once per build.
wow64_wine_add_zlib() {
  local lib mingw_arch wine_arch in out
  lib="$(wow64_wine_prefix)/lib/x86_64-linux-gnu/wine"
  for mingw_arch in i686 x86_64; do
    wine_arch=$mingw_arch
    [ "$mingw_arch" != i686 ] || wine_arch=i386
    in=/usr/$mingw_arch-w64-mingw32/lib/zlib1.dll
    out=$lib/$wine_arch-windows/zlib1.dll
    [ ! -f "$out" ] || continue
    { head -c 64 "$in"; printf 'Wine builtin DLL'; head -c 16 /dev/zero; tail -c +97 "$in"; } >"$out.part"
    mv "$out.part" "$out"
  done
}

# Whether this machine should have the WoW64 Wine: only on request
# (CALVERIN_WOW64_WINE=yes), where the kernel runs no 32-bit programs but
# lets a 64-bit one run 32-bit code, and where the machine has the
# processors to build it within the test command's time.
wow64_wine_min_processors=8
wow64_wine_wanted() {
  [ "${CALVERIN_WOW64_WINE:-no}" = yes ] && ! machine_runs_32bit_programs &&
    machine_switches_to_32bit_code && [ "$(nproc)" -ge "$wow64_wine_min_processors" ]
}

# How the i686 programs run here: "32-bit" under the system's 32-bit Wine,
# "wow64" under the WoW64 Wine once it is built, "none" where neither runs.
i686_wine_mode() {
  if machine_runs_32bit_programs; then
    echo 32-bit
  elif wow64_wine_wanted && [ -f "$(wow64_wine_prefix)/.complete" ]; then
    echo wow64
  else
    echo none
  fi
}

wine_loader_for() { # target -> the loader's path
  case $1 in
    i686)
      if [ "$(i686_wine_mode)" = wow64 ]; then echo "$(wow64_wine_prefix)/lib/wine/wine"; else echo "$WINE_LIB_DIR/wine"; fi ;;
    x86_64) echo "$WINE_LIB_DIR/wine64" ;;
    *) echo "unknown target '$1' (i686 or x86_64)" >&2; return 1 ;;
  esac
}

# One server serves both kinds of program of a 64-bit prefix; a 32-bit server
# only where no 64-bit Wine is installed. The WoW64 Wine has its own server:
# a loader talks only to the server of its own build.
wine_server() { # [target]
  if [ "${1:-}" = i686 ] && [ "$(i686_wine_mode)" = wow64 ]; then
    echo "$(wow64_wine_prefix)/lib/wine/wineserver"
  elif [ -x "$WINE_LIB_DIR/wineserver64" ]; then echo "$WINE_LIB_DIR/wineserver64"; else echo "$WINE_LIB_DIR/wineserver32"; fi
}

use_wine() {
  CALVERIN_WINE=$(wine_loader_for "$1")
  WINELOADER=$CALVERIN_WINE
  WINESERVER=$(wine_server "$1")
  export CALVERIN_WINE WINELOADER WINESERVER
}

# A prefix is made and served by the Wine that runs in it: the system's
# 64-bit loader makes its prefixes (64-bit ones, where the i686 programs see
# both registry views, as on 64-bit Windows), and the WoW64 Wine makes its
# own prefixes the same way with its own loader and server.
use_prefix_wine() {
  case ${CALVERIN_WINE:-} in
    "$WINE_CACHE_ROOT"/*)
      WINELOADER=$CALVERIN_WINE
      WINESERVER=$(dirname "$CALVERIN_WINE")/wineserver
      export CALVERIN_WINE WINELOADER WINESERVER
      ;;
    *) use_wine x86_64 ;;
  esac
}

calverin_wine() {
  "${CALVERIN_WINE:?call use_wine first}" "$@"
}

# Runs a 93-byte static i386 program that only exits with 0 (its header, one
# loadable segment, and "mov eax,1; xor ebx,ebx; int 0x80"). It needs no
# library, not even Python, so it answers before anything is installed; a
# kernel without 32-bit emulation refuses it with "Exec format error".
# CALVERIN_RUNS_32BIT=no makes a machine that can behave as one that cannot.
machine_runs_32bit_programs() {
  if [ -z "${CALVERIN_RUNS_32BIT:-}" ]; then
    local probe
    probe=$(mktemp "${TMPDIR:-/tmp}/calverin-probe32.XXXXXX")
    local elf='\x7f\x45\x4c\x46\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00\x01\x00\x00\x00\x54\x80\x04\x08'
    elf+='\x34\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x34\x00\x20\x00\x01\x00\x00\x00\x00\x00\x00\x00\x01\x00\x00\x00'
    elf+='\x00\x00\x00\x00\x00\x80\x04\x08\x00\x80\x04\x08\x5d\x00\x00\x00\x5d\x00\x00\x00\x05\x00\x00\x00\x00\x10\x00\x00'
    elf+='\xb8\x01\x00\x00\x00\x31\xdb\xcd\x80'
    # shellcheck disable=SC2059
    printf "$elf" >"$probe"
    chmod +x "$probe"
    if "$probe" 2>/dev/null; then CALVERIN_RUNS_32BIT=yes; else CALVERIN_RUNS_32BIT=no; fi
    rm -f "$probe"
    export CALVERIN_RUNS_32BIT
  fi
  [ "$CALVERIN_RUNS_32BIT" = yes ]
}

# Runs a 152-byte static x86_64 program that does the two things a WoW64
# Wine's 64-bit process needs of the kernel to run 32-bit Windows code, and
# exits with 0: a call through the 32-bit system call gate (int 0x80, as its
# ntdll gives each thread its 32-bit %fs segment), then a far return to the
# kernel's 32-bit user code segment (selector 0x23, as it enters every
# 32-bit program) and a far jump back to the 64-bit one (0x33) ("mov eax,20;
# int 0x80; push 0x23; push in32; lretq / in32: ljmp 0x33:back / back:
# exit(0)", all below 4 GB). A kernel that offers its processes neither, as
# in virtual machines whose guests run no compatibility mode, kills it with
# SIGSEGV: there no WoW64 Wine can run 32-bit code, however it is built.
# CALVERIN_SWITCHES_TO_32BIT_CODE=no makes a machine that can behave as one
# that cannot.
machine_switches_to_32bit_code() {
  if [ -z "${CALVERIN_SWITCHES_TO_32BIT_CODE:-}" ]; then
    local probe
    probe=$(mktemp "${TMPDIR:-/tmp}/calverin-probe-cs32.XXXXXX")
    local elf='\x7f\x45\x4c\x46\x02\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x3e\x00\x01\x00\x00\x00\x78\x00\x40\x00'
    elf+='\x00\x00\x00\x00\x40\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x40\x00\x38\x00'
    elf+='\x01\x00\x00\x00\x00\x00\x00\x00\x01\x00\x00\x00\x05\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x40\x00'
    elf+='\x00\x00\x00\x00\x00\x00\x40\x00\x00\x00\x00\x00\x98\x00\x00\x00\x00\x00\x00\x00\x98\x00\x00\x00\x00\x00\x00\x00'
    elf+='\x00\x10\x00\x00\x00\x00\x00\x00\xb8\x14\x00\x00\x00\xcd\x80\x6a\x23\x68\x88\x00\x40\x00\x48\xcb\xea\x8f\x00\x40'
    elf+='\x00\x33\x00\xb8\x3c\x00\x00\x00\x31\xff\x0f\x05'
    # shellcheck disable=SC2059
    printf "$elf" >"$probe"
    chmod +x "$probe"
    # The group keeps the shell's own "Segmentation fault" report quiet.
    if { "$probe"; } 2>/dev/null; then CALVERIN_SWITCHES_TO_32BIT_CODE=yes; else CALVERIN_SWITCHES_TO_32BIT_CODE=no; fi
    rm -f "$probe"
    export CALVERIN_SWITCHES_TO_32BIT_CODE
  fi
  [ "$CALVERIN_SWITCHES_TO_32BIT_CODE" = yes ]
}

# The Wine of a configured build folder: the one its tests run with.
use_wine_of_build() { # build folder
  CALVERIN_WINE=$(sed -n 's/^CALVERIN_WINE:FILEPATH=//p' "$1/CMakeCache.txt")
  [ -n "$CALVERIN_WINE" ] || { echo "$1 is no configured test build" >&2; return 1; }
  WINELOADER=$CALVERIN_WINE
  WINESERVER=$(sed -n 's/^CALVERIN_WINESERVER:FILEPATH=//p' "$1/CMakeCache.txt")
  export CALVERIN_WINE WINELOADER WINESERVER
}
