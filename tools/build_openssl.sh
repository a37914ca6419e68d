#!/usr/bin/env bash
# tools/build_openssl.sh -- provide the OpenSSL DLLs the service loads at run time.
#
# What these DLLs really are: OpenSSL 3.0.x, built from Debian bookworm's
# `openssl` source package, cross-compiled for 32-bit Windows with the i686
# mingw-w64 toolchain. Its shared-library version is set to 1.1 so the files
# are named libssl-1_1.dll and libcrypto-1_1.dll, the names the service loads.
# They are NOT OpenSSL 1.1 builds: the 22 functions the service resolves exist
# in 3.0 too (the TLSv1*_client_method ones as deprecated API), but behaviour
# follows 3.0 -- e.g. TLS 1.0/1.1 only work at security level 0.
#
# Usage: sudo tools/build_openssl.sh
#   Last line of stdout on success: the directory holding both DLLs.
#   Everything else (progress, build logs) goes to stderr.
#
# Environment:
#   VK_OPENSSL_CACHE       cache directory (default /var/cache/vorlanek/openssl)
#   VK_OPENSSL_SKIP_WINE=1 skip the load test under Wine after a fresh build
#   VK_OPENSSL_KEEP_BUILD=1 keep the temporary build directory
#
# If the cache already holds both DLLs exporting all required functions, the
# script prints the cache path and exits at once without touching apt.
# Otherwise (root needed): adds deb-src entries, fetches the source package,
# builds with `make build_libs`, strips, verifies exports and imports, loads
# the DLLs under Wine when available, and installs them into the cache.

set -euo pipefail

CACHE="${VK_OPENSSL_CACHE:-/var/cache/vorlanek/openssl}"
CROSS=i686-w64-mingw32-
SRC_LIST=/etc/apt/sources.list.d/vorlanek-src.sources

SSL_DLL=libssl-1_1.dll
CRYPTO_DLL=libcrypto-1_1.dll

SSL_EXPORTS=(
    SSL_get_fd SSL_new SSL_free SSL_read SSL_write SSL_set_fd SSL_connect
    SSL_get_error SSL_CTX_free SSL_CTX_new TLSv1_client_method
    TLSv1_1_client_method TLSv1_2_client_method SSL_CIPHER_get_name
    SSL_get_current_cipher SSL_get_rfd SSL_shutdown SSL_CTX_set_cipher_list
    SSL_get_version SSL_CTX_set_options OPENSSL_init_ssl
)
CRYPTO_EXPORTS=(OPENSSL_init_crypto)

# DLLs present on any plain Windows install (compared case-insensitively).
# libssl additionally imports our own libcrypto.
SYSTEM_DLLS="kernel32.dll msvcrt.dll ws2_32.dll advapi32.dll user32.dll crypt32.dll gdi32.dll bcrypt.dll"

log()  { printf '[build_openssl] %s\n' "$*" >&2; }
die()  { printf '[build_openssl] ERROR: %s\n' "$*" >&2; exit 1; }

# ---------------------------------------------------------------- checks ---

dll_exports() {   # names in the export table of a PE file
    "${CROSS}objdump" -p "$1" | awk '
        /\[Ordinal\/Name Pointer\] Table/ { t = 1; next }
        t && NF == 0                      { t = 0 }
        t                                 { print $NF }'
}

dll_imports() {   # DLL names in the import table of a PE file
    "${CROSS}objdump" -p "$1" | awk '/^[ \t]*DLL Name:/ { print $3 }'
}

# check_exports FILE NAME... : report (to stderr) every NAME not exported
check_exports() {
    local dll=$1; shift
    local have missing=()
    have=$(dll_exports "$dll") || return 1
    for n in "$@"; do
        grep -qxF "$n" <<<"$have" || missing+=("$n")
    done
    if ((${#missing[@]})); then
        log "$(basename "$dll") lacks exports: ${missing[*]}"
        return 1
    fi
}

# check_imports FILE [EXTRA_ALLOWED...] : every imported DLL must be a system DLL
check_imports() {
    local dll=$1; shift
    local allowed=" $SYSTEM_DLLS ${*,,} " bad=() imp
    while read -r imp; do
        [[ -z $imp ]] && continue
        [[ $allowed == *" ${imp,,} "* ]] || bad+=("$imp")
    done < <(dll_imports "$dll")
    if ((${#bad[@]})); then
        log "$(basename "$dll") imports non-system DLLs: ${bad[*]}"
        return 1
    fi
}

# check_dir DIR : both DLLs present, all exports there, no foreign imports
check_dir() {
    local d=$1
    [[ -f $d/$SSL_DLL && -f $d/$CRYPTO_DLL ]] || return 1
    command -v "${CROSS}objdump" >/dev/null || return 1
    check_exports "$d/$SSL_DLL" "${SSL_EXPORTS[@]}" &&
    check_exports "$d/$CRYPTO_DLL" "${CRYPTO_EXPORTS[@]}" &&
    check_imports "$d/$SSL_DLL" "$CRYPTO_DLL" &&
    check_imports "$d/$CRYPTO_DLL"
}

# Fast path: cache already good -> no apt, no root needed.
if check_dir "$CACHE" 2>/dev/null; then
    echo "$CACHE"
    exit 0
fi

# ------------------------------------------------------------ cold path ---

[[ $(id -u) -eq 0 ]] || die "the cache $CACHE is empty or incomplete; run as root to build it"

# Serialise concurrent builds; re-check the cache once we hold the lock.
mkdir -p "$(dirname "$CACHE")"
exec 9>"$CACHE.lock"
if ! flock -n 9; then
    log "another build is running; waiting for it"
    flock 9
fi
if check_dir "$CACHE" 2>/dev/null; then
    echo "$CACHE"
    exit 0
fi

START=$SECONDS
log "no usable DLLs in $CACHE; building them"
WORK=$(mktemp -d "${TMPDIR:-/var/tmp}/vk-openssl.XXXXXX")
chmod 755 "$WORK"
mkdir "$WORK/dl"
# apt-get source downloads as user _apt when it can write the target directory
id _apt >/dev/null 2>&1 && chown _apt "$WORK/dl"
cleanup() {
    if [[ ${VK_OPENSSL_KEEP_BUILD:-0} == 1 ]]; then
        log "build directory kept: $WORK"
    else
        rm -rf "$WORK"
    fi
}
trap cleanup EXIT

export DEBIAN_FRONTEND=noninteractive
APT_OPTS=(-y -q -o DPkg::Lock::Timeout=600)

apt_update() {
    local i
    for i in 1 2 3 4 5; do
        if apt-get -q -o DPkg::Lock::Timeout=600 update >&2; then return 0; fi
        log "apt-get update failed (attempt $i); retrying in 10s"
        sleep 10
    done
    die "apt-get update keeps failing"
}

# 1. deb-src entries (separate file, same URIs/Signed-By as the deb entries).
have_deb_src() {
    grep -rqsE '^[[:space:]]*(Types:.*deb-src|deb-src[[:space:]])' \
        /etc/apt/sources.list /etc/apt/sources.list.d/*.list \
        /etc/apt/sources.list.d/*.sources 2>/dev/null
}
write_src_list() {
    local main=/etc/apt/sources.list.d/debian.sources tmp
    tmp=$(mktemp)
    if [[ -f $main ]] && grep -qE '^Types:[[:space:]]*deb([[:space:]]|$)' "$main"; then
        # Copy every `Types: deb` stanza as a deb-src stanza, dropping comments.
        awk '
            function flush() {
                if (buf != "" && isdeb) { printf "%s%s", sep, buf; sep = "\n" }
                buf = ""; isdeb = 0
            }
            /^[[:space:]]*$/ { flush(); next }
            /^#/             { next }
            /^Types:/        { isdeb = ($0 ~ /[[:space:]]deb([[:space:]]|$)/); buf = buf "Types: deb-src\n"; next }
            /^Architectures:/{ next }
            { buf = buf $0 "\n" }
            END { flush() }' "$main" >"$tmp"
    fi
    if ! [[ -s $tmp ]]; then
        cat >"$tmp" <<'EOF'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
    fi
    if cmp -s "$tmp" "$SRC_LIST"; then
        rm -f "$tmp"; return 1            # unchanged
    fi
    install -m 644 "$tmp" "$SRC_LIST"; rm -f "$tmp"
    log "wrote $SRC_LIST"
}

if [[ -f $SRC_LIST ]] || ! have_deb_src; then
    write_src_list || true
fi
apt_update

# 2. Build tools (skip what is already there).
need_pkgs=()
command -v "${CROSS}gcc"     >/dev/null || need_pkgs+=(gcc-mingw-w64-i686-win32)
command -v "${CROSS}objdump" >/dev/null || need_pkgs+=(binutils-mingw-w64-i686)
command -v make              >/dev/null || need_pkgs+=(make)
command -v perl              >/dev/null || need_pkgs+=(perl)
command -v dpkg-source       >/dev/null || need_pkgs+=(dpkg-dev)
if ((${#need_pkgs[@]})); then
    log "installing: ${need_pkgs[*]}"
    apt-get install "${APT_OPTS[@]}" --no-install-recommends "${need_pkgs[@]}" >&2
fi

# Prefer the win32-threads compiler flavour: OpenSSL uses native Windows
# threads anyway, and this flavour's runtime never pulls in libwinpthread.
CC_NAME=gcc
command -v "${CROSS}gcc-win32" >/dev/null && CC_NAME=gcc-win32

# 3. Source package. The security suite's .dsc may be unavailable while the
#    main archive has an older one; try the default, then every listed version.
cd "$WORK/dl"
fetch_source() {   # fetch_source [=VERSION]
    rm -f ./*.dsc ./*.tar.* ./*.diff.gz
    apt-get source -q --download-only "openssl$1" >&2
}
if ! fetch_source ""; then
    log "default openssl source download failed; trying explicit versions"
    ok=0
    while read -r v; do
        [[ -n $v ]] || continue
        log "trying openssl=$v"
        if fetch_source "=$v"; then ok=1; break; fi
    done < <(apt-cache showsrc openssl | awk '/^Version:/ { print $2 }' | sort -urV)
    ((ok)) || die "could not download any openssl source version"
fi
DSC=$(ls ./openssl_*.dsc | head -n1)
SRC_VERSION=$(awk '/^Version:/ { print $2; exit }' "$DSC")
log "unpacking $DSC"
dpkg-source -q -x "$DSC" "$WORK/src" >&2
cd "$WORK/src"

UPSTREAM=$(sed -n 's/^\(MAJOR\|MINOR\|PATCH\)=//p' VERSION.dat | paste -sd.)
[[ $UPSTREAM == 3.* ]] || die "unexpected OpenSSL version $UPSTREAM in source package $SRC_VERSION"
sed -i 's/^SHLIB_VERSION=.*/SHLIB_VERSION=1.1/' VERSION.dat
grep -qx 'SHLIB_VERSION=1.1' VERSION.dat || die "could not set SHLIB_VERSION in VERSION.dat"

# 4. Configure and build. Deprecated API and the tls1/tls1_1 protocols stay
#    enabled (TLSv1_client_method & co. must exist). -static-libgcc keeps
#    libgcc_s_dw2-1.dll out of the import tables.
log "building OpenSSL $UPSTREAM (Debian $SRC_VERSION) with ${CROSS}${CC_NAME}; log: $WORK/build.log"
if ! {
    ./Configure mingw shared no-tests no-asm no-engine no-module \
        --cross-compile-prefix="$CROSS" CC="$CC_NAME" \
        LDFLAGS=-static-libgcc \
        --prefix=/opt/vorlanek-openssl --openssldir=/opt/vorlanek-openssl/ssl &&
    make -j"$(nproc)" build_libs
} >"$WORK/build.log" 2>&1; then
    tail -n 40 "$WORK/build.log" >&2
    die "OpenSSL build failed (see log above)"
fi

STAGE="$WORK/out"
mkdir -p "$STAGE"
for f in "$SSL_DLL" "$CRYPTO_DLL"; do
    [[ -f $f ]] || die "build did not produce $f (got: $(ls ./*.dll 2>/dev/null | tr '\n' ' '))"
    "${CROSS}strip" -o "$STAGE/$f" "$f"
done

# 5. Verify the freshly built DLLs.
check_dir "$STAGE" || die "built DLLs failed verification"
for f in "$SSL_DLL" "$CRYPTO_DLL"; do
    log "$f: $(stat -c %s "$STAGE/$f") bytes, imports: $(dll_imports "$STAGE/$f" | paste -sd' ')"
done

# Load test under Wine: both DLLs load, every name resolves, the library
# initialises and can create a TLS 1.2 client context.
wine_check() {
    local t="$WORK/winetest" out
    mkdir -p "$t"
    cp "$STAGE"/*.dll "$t/"
    {
        echo '#include <windows.h>'
        echo '#include <stdio.h>'
        echo 'static const char *ssl_names[] = {'
        printf '    "%s",\n' "${SSL_EXPORTS[@]}"
        echo '};'
        cat <<'EOF'
typedef int (*init_fn)(unsigned long long, const void *);
typedef const void *(*method_fn)(void);
typedef void *(*ctx_new_fn)(const void *);
typedef void (*ctx_free_fn)(void *);
typedef const char *(*version_fn)(int);
int main(void)
{
    HMODULE c = LoadLibraryA("libcrypto-1_1.dll");
    if (!c) { printf("VKFAIL load libcrypto: %lu\n", GetLastError()); return 1; }
    HMODULE s = LoadLibraryA("libssl-1_1.dll");
    if (!s) { printf("VKFAIL load libssl: %lu\n", GetLastError()); return 1; }
    int bad = 0;
    for (unsigned i = 0; i < sizeof ssl_names / sizeof *ssl_names; i++)
        if (!GetProcAddress(s, ssl_names[i])) { printf("VKFAIL missing %s\n", ssl_names[i]); bad = 1; }
    init_fn ic = (init_fn)GetProcAddress(c, "OPENSSL_init_crypto");
    if (!ic) { printf("VKFAIL missing OPENSSL_init_crypto\n"); return 1; }
    if (bad) return 1;
    if (ic(0, NULL) != 1) { printf("VKFAIL OPENSSL_init_crypto\n"); return 1; }
    if (((init_fn)GetProcAddress(s, "OPENSSL_init_ssl"))(0, NULL) != 1) { printf("VKFAIL OPENSSL_init_ssl\n"); return 1; }
    const void *m = ((method_fn)GetProcAddress(s, "TLSv1_2_client_method"))();
    void *ctx = m ? ((ctx_new_fn)GetProcAddress(s, "SSL_CTX_new"))(m) : NULL;
    if (!ctx) { printf("VKFAIL SSL_CTX_new(TLSv1_2_client_method())\n"); return 1; }
    ((ctx_free_fn)GetProcAddress(s, "SSL_CTX_free"))(ctx);
    version_fn v = (version_fn)GetProcAddress(c, "OpenSSL_version");
    printf("VKOK %s\n", v ? v(0) : "?");
    return 0;
}
EOF
    } >"$t/loadtest.c"
    "${CROSS}${CC_NAME}" -O1 -o "$t/loadtest.exe" "$t/loadtest.c" >&2 ||
        die "could not compile the Wine load test"
    out=$(cd "$t" && WINEPREFIX="$WORK/wineprefix" WINEDEBUG=-all \
          WINEDLLOVERRIDES="mscoree,mshtml=" timeout 300 wine loadtest.exe 2>/dev/null | tr -d '\r') || true
    if grep -q '^VKOK' <<<"$out"; then
        log "Wine load test passed: $(grep '^VKOK' <<<"$out" | cut -d' ' -f2-)"
    elif grep -q '^VKFAIL' <<<"$out"; then
        printf '%s\n' "$out" >&2
        die "Wine load test failed"
    else
        log "WARNING: Wine did not run the load test (no output); skipping it"
    fi
}
if [[ ${VK_OPENSSL_SKIP_WINE:-0} != 1 ]] && command -v wine >/dev/null; then
    wine_check
fi

cat >"$STAGE/BUILDINFO" <<EOF
OpenSSL $UPSTREAM from Debian source package openssl $SRC_VERSION,
built for 32-bit Windows (${CROSS}${CC_NAME}) with SHLIB_VERSION=1.1.
Configure: mingw shared no-tests no-asm no-engine no-module LDFLAGS=-static-libgcc
Built: $(date -u +%Y-%m-%dT%H:%M:%SZ)
EOF

# 6. Install into the cache (replace atomically-ish).
NEW="$CACHE.new.$$"
rm -rf "$NEW"
cp -a "$STAGE" "$NEW"
rm -rf "$CACHE.old"
[[ -e $CACHE ]] && mv "$CACHE" "$CACHE.old"
mv "$NEW" "$CACHE"
rm -rf "$CACHE.old"
check_dir "$CACHE" || die "cache $CACHE failed verification after install"

log "done in $((SECONDS - START))s"
echo "$CACHE"
