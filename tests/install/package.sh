# Builds the two packages with CPack into a temporary folder and checks them: the Debian package
# holds the system layout under /usr with its README, NEWS, changelog and copyright, depends on
# Debian's Qt 6 runtime packages, bundles no library, and lintian (-I --pedantic) reports nothing
# but the tags the README's packaging part explains; the archive unpacks into one portable folder
# that runs.
# Usage: bash package.sh <build folder>
set -uo pipefail
BUILD="${1:?usage: $0 <build folder>}"
OUT="$(mktemp -d "${TMPDIR:-/tmp}/quadrivo package XXXXXX")" || exit 1
trap 'rm -rf -- "$OUT"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

(cd "$BUILD" && cpack -B "$OUT" >"$OUT/cpack.log" 2>&1) || { cat "$OUT/cpack.log" >&2; fail "cpack failed"; }

deb=("$OUT"/quadrivo_*_*.deb)
[ -f "${deb[0]}" ] || fail "no .deb in $(ls "$OUT")"
depends="$(dpkg-deb -f "${deb[0]}" Depends)"
for p in libqt6core6 libqt6gui6 libqt6widgets6 libseccomp2; do
    grep -q "\b$p\b" <<<"$depends" || fail "the package does not depend on $p: $depends"
done
# Without Qt's Wayland plugin the editor reaches a Wayland desktop only through XWayland.
recommends="$(dpkg-deb -f "${deb[0]}" Recommends)"
grep -q '\bqt6-wayland\b' <<<"$recommends" || fail "the package does not recommend qt6-wayland: $recommends"
dpkg-deb -c "${deb[0]}" >"$OUT/contents"
for f in ./usr/bin/quadrivo ./usr/bin/q8k ./usr/libexec/quadrivo/q8k-full ./usr/libexec/quadrivo/quadrivo-metafile \
         ./usr/share/quadrivo/System/0.bmp ./usr/share/quadrivo/Tiles/Demo/Demo.Q8S \
         ./usr/share/quadrivo/tiled/quadrivo-layout.js \
         ./usr/share/applications/org.quadrivo.Quadrivo.desktop ./usr/share/doc/quadrivo/copyright \
         ./usr/share/doc/quadrivo/changelog.gz ./usr/share/doc/quadrivo/README.md.gz \
         ./usr/share/doc/quadrivo/NEWS.gz; do
    grep -q " $f$" "$OUT/contents" || fail "the package has no $f"
done
# No shared object of its own: the metafile renderer is a program.
! grep -E '\.so(\.|$)' "$OUT/contents" ||
    fail "the package bundles libraries"
lintian -I --pedantic --fail-on error "${deb[0]}" 2>&1 | grep -v 'running with root privileges' >"$OUT/lintian.log"
[ "${PIPESTATUS[0]}" -eq 0 ] || { cat "$OUT/lintian.log" >&2; fail "lintian reports errors"; }
cat "$OUT/lintian.log"
# Every other tag is a fault: the hardening flags (hardening-no-bindnow,
# hardening-no-fortify-functions), the compiler's notes left in the programs, and the rest.
# arch-dep-package-has-big-usr-share: the demo pictures stay in this one package (README).
explained='arch-dep-package-has-big-usr-share'
unexplained="$(awk '/^[EWIPX]: /{print $3}' "$OUT/lintian.log" | grep -vxF -e "$explained" | sort -u)"
[ -z "$unexplained" ] || fail "lintian reports tags the README does not explain: $unexplained"

tgz=("$OUT"/quadrivo-*-portable.tar.gz)
[ -f "${tgz[0]}" ] || fail "no portable archive in $(ls "$OUT")"
mkdir "$OUT/unpacked"
tar -xzf "${tgz[0]}" -C "$OUT/unpacked" || fail "the archive does not unpack"
top=("$OUT"/unpacked/*)
[ "${#top[@]}" -eq 1 ] && [ -d "${top[0]}" ] || fail "the archive does not hold one folder"
for f in quadrivo q8k q8k-full quadrivo-metafile README.md NEWS System/0.bmp System/ABOUTFRM.BMP Tiles/Demo/Demo.Q8S Collide/Demo/Demo.Q8C \
         tiled/quadrivo-layout.js; do
    [ -e "${top[0]}/$f" ] || fail "the portable folder has no $f"
done
"${top[0]}/quadrivo" --version >/dev/null || fail "the unpacked program does not run"
# q8k of the portable folder finds its full build beside it: a thumbnail goes through it.
"${top[0]}/q8k" new "${top[0]}/Tiles/Demo" -o "$OUT/p.Q8K" >/dev/null &&
    "${top[0]}/q8k" thumbnail "$OUT/p.Q8K" "$OUT/p.png" >/dev/null ||
    fail "the unpacked q8k does not make a thumbnail"
echo "PASS"
