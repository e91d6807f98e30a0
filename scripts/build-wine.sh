#!/usr/bin/env bash
# Builds, from Debian's source package of the installed Wine (the version of
# wine64), a Wine whose 64-bit Linux process runs 32-bit Windows programs as
# well: both PE architectures (--enable-archs=i386,x86_64, Wine's WoW64 mode),
# no 32-bit Linux library. It runs the i686 programs on machines whose kernel
# runs no 32-bit programs:
#   build-wine.sh   (CALVERIN_WINE_JOBS parallel jobs, default all processors)
# The build is installed under /var/cache/calverin-wine, keyed by the Wine
# version and this recipe (wine.sh, wow64_wine_prefix); a complete one (it
# holds the stamp file) is left alone. Its build-info file says how long the
# build took and how much it installed. The build-dependencies are installed
# by setup.sh (wow64_wine_build_packages in wine.sh).
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/wine.sh"
version=$(system_wine_version)
[ -n "$version" ] || { echo "[wine] wine64 is not installed: no version to build" >&2; exit 1; }
prefix=$(wow64_wine_prefix)
if [ -f "$prefix/.complete" ]; then
  echo "[wine] up to date: $prefix"
  exit 0
fi

# Two set-ups at once (two checkouts of one machine) build it once.
mkdir -p "$WINE_CACHE_ROOT"
exec 9>"$WINE_CACHE_ROOT/.build.lock"
flock 9
if [ -f "$prefix/.complete" ]; then
  echo "[wine] up to date: $prefix"
  exit 0
fi

jobs=${CALVERIN_WINE_JOBS:-$(nproc)}
work=$(mktemp -d "${TMPDIR:-/tmp}/calverin-wine.XXXXXX")
trap 'rm -rf "$work"' EXIT
log=$work/build.log
started=$(date +%s)

# The work folder goes; its log is kept beside the builds.
fail() { # step
  echo "[wine] $1 failed; the end of its log (all of it: $WINE_CACHE_ROOT/failed-build.log):" >&2
  cp "$log" "$WINE_CACHE_ROOT/failed-build.log"
  tail -n 60 "$log" >&2
  exit 1
}

fetch_source() {
  echo "[wine] fetching Debian's source package of Wine, version $version"
  (cd "$work" && apt-get source -q --download-only "wine=$version" && dpkg-source -x ./*.dsc src) >>"$log" 2>&1 ||
    fail "fetching the source package of Wine, version $version"
}

# The source package leaves out every generated file (configure, the locale
# and code page tables, the server protocol, the OpenGL and Vulkan thunks, the
# icons): they are made here as Debian's own build makes them
# (debian/rules, override_dh_auto_configure), from Debian's packaged data.
# The tables take minutes on one processor, so they are made while configure
# checks the system; the makefiles, which name them, are written after.
generate_sources() {
  echo "[wine] generating the files the source package leaves out"
  (cd "$work/src" &&
    ./debian/scripts/generate server/trace.generated make_requests &&
    ./debian/scripts/generate server/request.generated make_requests &&
    ./tools/make_requests &&
    (cd dlls/dsound && ./make_fir) &&
    (cd dlls/opengl32 && ./make_opengl) &&
    (cd dlls/winevulkan && ./make_vulkan -x /usr/share/vulkan/registry/vk.xml) &&
    sed -n '/^override_dh_auto_configure:/,/^\t\.\/configure/s/^\tln -sf \(\.\.\/.*\)$/ln -sf \1/p' debian/rules | sh -e &&
    ln -sf /usr/share/misc/config.sub /usr/share/misc/config.guess tools &&
    rm -rf libs/zlib &&
    autoreconf -f -i) >>"$log" 2>&1 || fail "generating the sources"
  (cd "$work/src" && ./tools/make_unicode) >"$work/unicode.log" 2>&1 &
  unicode_tables=$!
}

# Modules that a program loads only on purpose and that nothing here loads:
# Direct3D and its helpers, DirectX sound, music, play and game input, media
# playback, and the many copies of the Visual C++ runtimes (the programs here
# link their runtime statically). Together they are a third of the build.
unused_modules='^(d2d1|d3d.*|ddraw.*|dxdiagn|dx8vb|dxtrans|dxva2|xaudio2_.*|x3daudio.*|xapofx.*|xactengine.*|dm(band|compos|ime|loader|script|style|synth|usic|usic32)|dswave|dplay.*|dpn.*|dpwsockx|xinput.*|joy\.cpl|quartz|qcap|qedit|qasf|amstream|evr|mf|mf3216|mfmediaengine|mfplat|mfplay|mfreadwrite|mfsrcsnk|winegstreamer|wmvcore|msvcr[0-9].*|msvcrt[0-9d].*|crtdll|msvcirt|msvcm.*|msvcp.*|concrt140|vcomp.*|vcruntime140.*)$'

# Debian's configure options, but both PE architectures and this prefix, laid
# out as Debian lays out its Wine. Maintainer mode builds the icons from
# their pictures. Wine's own fonts are not built: Debian installs them only
# with the fonts-wine package, which the system Wine here runs without, so
# both Wines draw with the same fonts. 16-bit programs cannot run in WoW64
# mode, so their modules are left out too. Debug information is left out.
configure_wine() {
  echo "[wine] configuring (i386 and x86_64 Windows code, 64-bit Linux code)"
  local disabled
  disabled=$(sed -n 's/^WINE_CONFIG_MAKEFILE(dlls\/\([a-z0-9_.]*\)[,)].*/\1/p' "$work/src/configure.ac" | sort -u |
    grep -E "$unused_modules" | sed 's/^/--disable-/')
  # shellcheck disable=SC2086
  (cd "$work/src" && VENDOR="Debian $version" ./configure --enable-archs=i386,x86_64 --prefix="$prefix" \
    --bindir="$prefix/lib/wine" --libdir="$prefix/lib/x86_64-linux-gnu/wine" --datarootdir="$prefix/share/wine" \
    --includedir="$prefix/include/wine" --mandir="$prefix/share/man" \
    --with-gnutls --without-oss --without-sane --without-netapi --disable-tests --enable-maintainer-mode \
    --disable-fonts --disable-win16 --disable-faudio $disabled --no-create \
    LDFLAGS="" CFLAGS="-O2 -Wno-array-bounds -Wno-unused-function -Wno-format") >>"$log" 2>&1 ||
    fail "configure"
  wait "$unicode_tables" || { cat "$work/unicode.log" >>"$log"; fail "making the Unicode tables"; }
  (cd "$work/src" && ./config.status) >>"$log" 2>&1 || fail "writing the makefiles"
}

# Wine's own headers first, as Debian's build makes them: many are made from
# their interface files, and a library compiled before its header exists
# takes the cross-compiler's header of that name instead and fails.
build_and_install() {
  echo "[wine] building with $jobs jobs"
  (cd "$work/src" && make -j"$jobs" include/all && make -j"$jobs") >>"$log" 2>&1 || fail "make"
  rm -rf "$prefix"
  (cd "$work/src" && make -j"$jobs" install) >>"$log" 2>&1 || fail "make install"
}

fetch_source
generate_sources
configure_wine
build_and_install
seconds=$(($(date +%s) - started))
megabytes=$(du -sm "$prefix" | cut -f1)
printf 'Wine %s (WoW64: i386 and x86_64 Windows code in a 64-bit Linux process) built in %dm%02ds with %d jobs on %d processors, %d MB installed\n' \
  "$version" $((seconds / 60)) $((seconds % 60)) "$jobs" "$(nproc)" "$megabytes" >"$prefix/build-info"
touch "$prefix/.complete"
echo "[wine] $(cat "$prefix/build-info"): $prefix"
